// The game server under the load real players put on it, beside two references measured in the
// same run on the same machine:
//  - the server (its release program, on a fresh SQLite store with the default settings: full
//    sync, log lines on, its own thread counts) loaded over loopback with the requests the game
//    sends: saves of an 11-car board with the full 88-entry shop (about 7 KB of JSON), wheel
//    claims with a fresh uuid each, and the light read of the speed-up information, from the
//    tokens of many players;
//  - nginx answering the same POST bytes with the server's answer bytes (`scripts/setup-bench`
//    installs it; without it a minimal built-in HTTP answerer stands in, and the table says so);
//  - a plain SQLite program writing rows of the same size with the same settings (WAL, same
//    synchronous mode): one 7 KB row update per transaction, eight per transaction, and one
//    small row insert per transaction (what a claim adds).
// Prints requests per second, median and p99 per request kind and connection count, the ratios
// to the references, and the server's peak memory.
//
// server-bench [--server PATH] [--seconds S] [--connections 1,16,64,256] [--players N]
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/load/game_requests.h"
#include "game/core/records.h"
#include "protocol/form.h"
#include "protocol/requests.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::string_view kKey = load::kDefaultAesKey;

struct Options {
  std::string server = "build/release/apps/velotrix-server";
  double seconds = 2.0;
  std::vector<int> connections = {1, 16, 64, 256};
  int players = 512;
};

// Binding to port 0 makes the kernel pick an unused port. The acceptor closes on return so that a
// child process can bind that port itself; nothing reserves it in between.
std::uint16_t FreePort() {
  asio::io_context io;
  asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

using load::Guid;
using load::PostBytes;

template <typename T>
std::string Form(const T& request, const protocol::FormFields& before = {}) {
  return load::Form(kKey, request, before);
}

// One blocking request, for setting up players.
std::string PostOnce(std::uint16_t port, const std::string& bytes) {
  // Each call opens its own connection and blocks until the answer is read, so the context is
  // never run. A network error throws and ends up in main's catch; the HTTP status is not looked
  // at, the body is returned either way.
  asio::io_context io;
  beast::tcp_stream s(io);
  s.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  asio::write(s, asio::buffer(bytes));
  beast::flat_buffer b;
  bhttp::response<bhttp::string_body> res;
  bhttp::read(s, b, res);
  return res.body();
}

// One player made by start-up in main. The save and speed-up requests are built once, before any
// measuring, so the client threads only copy their bytes during a run.
struct Player {
  int uid = 0;
  std::string token;
  std::vector<std::string> saves;  // request bytes, cycled
  std::string speed_info;          // request bytes
};

// What one kind of request sends on a connection: the bytes of the next request.
using NextRequest = std::function<std::string(std::size_t connection, std::uint64_t n)>;

// The figures of one Load call. A failure is an answer that lacks the expected marker; it still
// counts in the rate and the latencies. With no answers at all the figures stay 0.
struct Result {
  double per_second = 0, median_ms = 0, p99_ms = 0;
  std::uint64_t failures = 0;
};

// `connections` kept-alive connections, each sending its next request as soon as the answer
// to the previous one arrived, for `seconds`; a few client threads drive them.
Result Load(std::uint16_t port, int connections, double seconds, const NextRequest& next,
            const std::string& ok_marker) {
  const int threads = std::min(connections, 4);
  // One context per client thread, each run by exactly one thread, so the handlers of a connection
  // never overlap and its fields need no lock. With 16 connections there are 4 threads, and
  // connection 5 belongs to context 5 % 4 = 1.
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (int i = 0; i < threads; ++i) ios.push_back(std::make_unique<asio::io_context>());
  // Holds what a pending operation points at: out must stay unchanged until the write ends, buffer
  // and res until the read ends. The buffer is kept from answer to answer because a read may leave
  // bytes in it.
  struct Conn {
    explicit Conn(asio::io_context& io) : stream(io) {}
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::string out;
    bhttp::response<bhttp::string_body> res;
    Clock::time_point start;
    std::vector<double> latencies;
    std::uint64_t failures = 0;
    std::size_t index = 0;
  };
  // Pointers, so that a Conn keeps its address while the vector grows; the handlers refer to it.
  // Declared after ios, so the streams are destroyed before the contexts they use.
  std::vector<std::unique_ptr<Conn>> conns;
  // Numbers the requests of this call across its connections, from 1 up; atomic because the client
  // threads draw from it at the same time.
  std::atomic<std::uint64_t> sequence{0};
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
  for (int i = 0; i < connections; ++i) {
    auto c = std::make_unique<Conn>(*ios[static_cast<std::size_t>(i % threads)]);
    c->index = static_cast<std::size_t>(i);
    c->stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // Without this, Nagle's algorithm could hold back the tail of a request until earlier bytes
    // are acknowledged, and that wait would show up as server latency.
    c->stream.socket().set_option(asio::ip::tcp::no_delay(true));
    // Room for 65,536 samples, so that a connection does not reallocate while it is being timed
    // until it has had that many answers.
    c->latencies.reserve(1 << 16);
    conns.push_back(std::move(c));
  }
  // Writes a request, reads its answer and calls itself from the read's handler, so a connection
  // has one request under way at a time. Past the deadline it starts nothing new, but an answer
  // already awaited is still read and counted; a context then runs out of work and its run()
  // returns. It is a std::function because a lambda cannot otherwise name itself, and it has to
  // outlive the client threads, which the joins below ensure.
  std::function<void(Conn&)> send = [&](Conn& c) {
    if (Clock::now() >= until) return;
    // The request is built before the clock is read, so encoding a wheel claim is not part of its
    // latency, though it does take the client thread's time.
    c.out = next(c.index, ++sequence);
    // Beast reads into a message that should be empty, so the previous answer's headers and body
    // are dropped first.
    c.res = {};
    c.start = Clock::now();
    asio::async_write(c.stream, asio::buffer(c.out), [&](beast::error_code ec, std::size_t) {
      if (ec) return;
      bhttp::async_read(c.stream, c.buffer, c.res, [&](beast::error_code ec2, std::size_t) {
        if (ec2) return;
        c.latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - c.start).count());
        // Searched after the latency is taken, so the check does not add to this sample.
        if (c.res.body().find(ok_marker) == std::string::npos) ++c.failures;
        send(c);
      });
    });
  };
  // The first requests are started before any thread runs, so each context already has work; run()
  // on a context without work would return at once.
  for (auto& c : conns) send(*c);
  std::vector<std::thread> pool;
  const auto began = Clock::now();
  for (auto& io : ios) pool.emplace_back([&io] { io->run(); });
  // After the joins no handler is left, and this thread can read the connections' samples without
  // a lock.
  for (auto& t : pool) t.join();
  // Real time up to the last answer, which can come after the deadline. Dividing by it rather than
  // by the requested seconds keeps late answers from raising the rate.
  const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
  std::vector<double> all;
  Result r;
  for (auto& c : conns) {
    all.insert(all.end(), c->latencies.begin(), c->latencies.end());
    r.failures += c->failures;
  }
  std::sort(all.begin(), all.end());
  r.per_second = static_cast<double>(all.size()) / elapsed;
  if (!all.empty()) {
    // On sorted samples, the upper middle one: of 4 samples, index 2. For p99, 1000 samples give
    // index 990, and 50 samples give 50 * 99 / 100 = 49, the slowest.
    r.median_ms = all[all.size() / 2];
    r.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return r;
}

// --- the game server -----------------------------------------------------------------------

struct Process {
  // -1 means there is no child. Stop must not pass it on, because kill with pid -1 signals every
  // process the user is allowed to signal; a failed fork leaves the same value here.
  pid_t pid = -1;
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      // Waits until the child has really gone, so that it no longer uses the processor or its
      // files when the next measurement begins, and leaves no zombie.
      waitpid(pid, &status, 0);
      pid = -1;
    }
  }
  // Stops the child when an exception unwinds main's try block. After an explicit Stop the pid is
  // -1 and this does nothing.
  ~Process() { Stop(); }
};

// Tries to connect up to 500 times with 20 ms between tries, so about 10 seconds in all. A child
// that exits at once is noticed only when the tries run out.
bool WaitForPort(std::uint16_t port) {
  for (int i = 0; i < 500; ++i) {
    try {
      asio::io_context io;
      asio::ip::tcp::socket s(io);
      s.connect({asio::ip::make_address("127.0.0.1"), port});
      return true;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return false;
}

// Starts argv[0], which must be a path since execv does not search PATH, with its output going to
// the file `out`. The parent gets a pid even if the program cannot be executed; callers find that
// out through WaitForPort. Both calls in main come while no client threads are running, which
// keeps the work between fork and exec free of locks held by another thread.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(out.c_str(), "a", stderr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit leaves without running the parent's exit handlers or
    // flushing its copied stdio buffers a second time.
    _exit(127);
  }
  return pid;
}

// Reads the high-water mark of resident memory from /proc, so the process must still be there:
// call it before Stop. Returns -1 when the entry or the line is missing.
long PeakKilobytes(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    // Six characters skip "VmHWM:"; atol passes over the blanks after it and stops before the
    // unit, kB.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// --- the HTTP reference --------------------------------------------------------------------

// nginx on `port` answering every POST with `answer` (JSON), or false when nginx is missing.
bool StartNginx(const fs::path& dir, std::uint16_t port, const std::string& answer, Process& p) {
  std::string nginx;
  // There is no break, so if both paths exist the second is used.
  for (const char* c : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
    if (fs::exists(c)) nginx = c;
  }
  if (nginx.empty()) return false;
  fs::create_directories(dir / "nginx");
  // nginx cannot escape '$' in a literal answer; the answers here never hold one.
  if (answer.find('$') != std::string::npos || answer.find('\'') != std::string::npos) return false;
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  std::ofstream conf(dir / "nginx" / "nginx.conf");
  // With "daemon off" nginx stays in the spawned process, so the pid kept in `p` is the master's
  // and Stop reaches it. The high keepalive_requests matters because Load does not reconnect: a
  // connection closed by nginx would send nothing more. The 64k body buffer keeps a save of about
  // 7 KB in memory instead of a temporary file.
  conf << "daemon off;\nmaster_process on;\nworker_processes " << workers << ";\n"
       << "pid " << (dir / "nginx" / "nginx.pid").string() << ";\n"
       << "error_log " << (dir / "nginx" / "error.log").string() << ";\n"
       << "events { worker_connections 4096; }\n"
       << "http {\n  access_log off;\n  keepalive_requests 1000000;\n"
       << "  client_body_temp_path " << (dir / "nginx").string() << ";\n"
       << "  client_body_buffer_size 64k;\n"
       << "  server {\n    listen 127.0.0.1:" << port << ";\n"
       << "    location / {\n      default_type application/json;\n"
       << "      return 200 '" << answer << "';\n    }\n  }\n}\n";
  // Flushes the configuration to disk before nginx is started to read it.
  conf.close();
  p.pid =
      Spawn({nginx, "-p", (dir / "nginx").string(), "-c", (dir / "nginx" / "nginx.conf").string()},
            (dir / "nginx" / "out.log").string());
  // False here means nginx was started but did not listen in time; `p` then still owns the child
  // and stops it when destroyed.
  return WaitForPort(port);
}

// --- raw SQLite ----------------------------------------------------------------------------

struct SqliteResult {
  double one_update = 0, eight_updates = 0, one_insert = 0;  // transactions' rows per second
};

void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // The text is allocated by SQLite and may be null, so it is copied before it is freed and the
    // copy goes into the exception.
    std::string m = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error(std::string(sql) + ": " + m);
  }
}

// Measures three write patterns, each for `seconds`, on one connection and one thread. The file
// must be new: the tables are created without IF NOT EXISTS, and Exec throws if they are already
// there.
SqliteResult RawSqlite(const fs::path& file, double seconds, std::size_t row_bytes,
                       bool full_sync) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  Exec(db, "PRAGMA journal_mode=WAL");
  Exec(db, full_sync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  Exec(db, "PRAGMA journal_size_limit=67108864");
  Exec(db, "CREATE TABLE rows(id INTEGER PRIMARY KEY, data TEXT NOT NULL)");
  Exec(db, "CREATE TABLE claims(uuid TEXT PRIMARY KEY, uid INTEGER, answer TEXT)");
  const int kRows = 512;
  std::string data(row_bytes, 'x');
  sqlite3_stmt *ins = nullptr, *upd = nullptr, *begin = nullptr, *commit = nullptr,
               *claim = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO rows(id, data) VALUES(?, ?)", -1, &ins, nullptr);
  sqlite3_prepare_v2(db, "UPDATE rows SET data = ? WHERE id = ?", -1, &upd, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO claims(uuid, uid, answer) VALUES(?, ?, ?)", -1, &claim,
                     nullptr);
  // IMMEDIATE takes the write lock at BEGIN instead of at the first write.
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  // The reset makes a statement ready to be bound and stepped again; for the row statements it
  // also ends their use of the bound text before the next change to it.
  auto step = [](sqlite3_stmt* s) {
    sqlite3_step(s);
    sqlite3_reset(s);
  };
  // The 512 rows go in as one transaction, so filling the table costs one commit. Their ids are 0
  // to 511, the same range n % kRows gives, so each update finds its row.
  step(begin);
  for (int i = 0; i < kRows; ++i) {
    sqlite3_bind_int(ins, 1, i);
    sqlite3_bind_text(ins, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    step(ins);
  }
  step(commit);
  // Never reset between the runs, so no two inserts get their uuid from the same number.
  std::uint64_t n = 0;
  auto run = [&](int per_transaction, bool insert) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
    const auto began = Clock::now();
    std::uint64_t rows = 0;
    std::string answer(160, 'a');
    // The clock is read between transactions, so one that has begun is finished and its rows are
    // counted. With eight per transaction, rows is always a multiple of 8.
    while (Clock::now() < until) {
      step(begin);
      for (int k = 0; k < per_transaction; ++k, ++n, ++rows) {
        if (insert) {
          const std::string uuid = Guid(n);
          // TRANSIENT makes SQLite copy the text, since uuid is gone after this block while the
          // binding stays on the statement. The longer-lived data and answer are bound STATIC,
          // without a copy.
          sqlite3_bind_text(claim, 1, uuid.data(), static_cast<int>(uuid.size()), SQLITE_TRANSIENT);
          sqlite3_bind_int64(claim, 2, static_cast<sqlite3_int64>(n % kRows));
          sqlite3_bind_text(claim, 3, answer.data(), static_cast<int>(answer.size()),
                            SQLITE_STATIC);
          step(claim);
        } else {
          // Changes one byte, so that successive updates do not write identical text. With 7168
          // bytes, n = 7169 sets byte 1 to 'a' + 19, a 't'.
          data[n % data.size()] = static_cast<char>('a' + n % 26);
          sqlite3_bind_text(upd, 1, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
          sqlite3_bind_int64(upd, 2, static_cast<sqlite3_int64>(n % kRows));
          step(upd);
        }
      }
      step(commit);
    }
    // Rows, not transactions, per second: a transaction of eight updates adds 8.
    return static_cast<double>(rows) / std::chrono::duration<double>(Clock::now() - began).count();
  };
  SqliteResult r;
  r.one_update = run(1, false);
  r.eight_updates = run(8, false);
  r.one_insert = run(1, true);
  // Statements must be finalized before the close; sqlite3_close refuses with SQLITE_BUSY while
  // one is left.
  for (auto* s : {ins, upd, begin, commit, claim}) sqlite3_finalize(s);
  sqlite3_close(db);
  return r;
}

// "1,16" gives {1, 16}. A piece that does not begin with a number, such as the empty one in
// "1,,16", makes std::stoi throw.
std::vector<int> ParseList(const std::string& text) {
  std::vector<int> out;
  std::stringstream s(text);
  std::string piece;
  while (std::getline(s, piece, ',')) out.push_back(std::stoi(piece));
  return out;
}

// Returns a string by value, so that c_str() on the result stays valid until the end of the printf
// call it is used in.
std::string Fixed(double v, int digits) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--server")
      o.server = v;
    else if (a == "--seconds")
      o.seconds = std::stod(v);
    else if (a == "--connections")
      o.connections = ParseList(v);
    else if (a == "--players")
      o.players = std::stoi(v);
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  // The pid in the name keeps runs at the same time apart. Everything the run writes goes below
  // this directory, which is removed at the end.
  const fs::path dir =
      fs::temp_directory_path() / ("velotrix-server-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int status = 0;
  try {
    // The server: defaults except the per-player limits (many requests per player here).
    const std::uint16_t port = FreePort();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // server is spawned.
    std::ofstream(dir / "bench.toml")
        << "[server]\nmax_connections_per_address = 100000\n"
        << "[security]\nrate_limit_per_minute = 1000000\nrate_limit_burst = 1000000\n"
        << "address_rate_limit_per_minute = 1000000\naddress_rate_limit_burst = 1000000\n"
        << "[rules.wheel]\nspins_per_day = 100000\n";
    // Declared inside the try block, so an exception stops the server before the directory with
    // its store is removed.
    Process server;
    server.pid = Spawn(
        {o.server, "--listen", "127.0.0.1:" + std::to_string(port), "--store",
         "sqlite:" + (dir / "store.sqlite").string(), "--config", (dir / "bench.toml").string()},
        (dir / "server.log").string());
    if (!WaitForPort(port)) {
      // The log is copied into the message because the directory holding it is deleted before main
      // returns.
      std::ifstream log(dir / "server.log");
      std::stringstream text;
      text << log.rdbuf();
      throw std::runtime_error("the server did not start: " + o.server + "\n" + text.str());
    }

    // Players: start-up on their own device, their game state (shop) read once.
    std::vector<Player> players(static_cast<std::size_t>(o.players));
    // A fixed seed, so that each run draws the same sequence for its boards and levels.
    std::mt19937 rng(7);
    for (int i = 0; i < o.players; ++i) {
      Player& p = players[static_cast<std::size_t>(i)];
      // The numbers for the devices start at 900,000,000, far from those of the wheel claims,
      // which count from 1.
      const json start = json::parse(PostOnce(
          port,
          PostBytes("/comm/appstart", "",
                    load::AppStartForm(kKey, Guid(900000000ull + static_cast<unsigned>(i))))));
      p.uid = start["data"]["userInfo"]["uid"];
      p.token = start["data"]["userInfo"]["token"];
      const json info =
          json::parse(PostOnce(port, PostBytes("/velotrixGame/userGameInfo", p.token,
                                               Form(protocol::GetUserGameInfoRequest{p.uid}))));
      auto shop = game::ReadGoodsInfoValue(info["data"]["goodsInfo"]);
      // The value is tested first because it is empty when the shop could not be read; only then
      // is its size looked at.
      if (!shop.value || shop.value->size() != 88) {
        throw std::runtime_error("no 88-entry shop in the game state: " + info.dump());
      }
      // Four different saves per player, so repeated saves do not all carry the same bytes.
      // Variant v raises each shop level by v to v + 2; variant 3, for example, by 3 to 5.
      for (int v = 0; v < 4; ++v) {
        game::SaveObject board;
        for (int s = 0; s < 11; ++s) {
          board.listCars.push_back({static_cast<int>(rng() % 12), s});
        }
        std::vector<game::StoreCar> list = *shop.value;
        for (auto& e : list) e.level += v + static_cast<int>(rng() % 3);
        protocol::SaveGameInfoRequest save =
            load::SaveOf(p.uid, board, list, "1234567890123456789" + std::to_string(rng() % 1000),
                         "98765432100");
        save.useCarId = 3;
        save.boxNum = 1;
        p.saves.push_back(PostBytes("/velotrixGame/saveGameInfo", p.token, Form(save)));
      }
      p.speed_info = PostBytes("/velotrixReward/userSpeedInfo", p.token,
                               Form(protocol::GetUserSpeedInfoRequest{p.uid}));
    }
    // Kept now because the server is stopped by the time nginx needs an answer to give.
    const std::string speed_answer = PostOnce(port, players[0].speed_info);

    // Each connection acts for its own players in turn (tokens of many players).
    auto player_of = [&](std::size_t c, std::uint64_t n) -> Player& {
      // Steps through the players 131 at a time. 131 shares no factor with the default 512, so 512
      // successive numbers would reach each player once: for connection 0, n = 1 gives player 131
      // and n = 4 gives 524 % 512 = 12.
      return players[(c + static_cast<std::size_t>(n) * 131) % players.size()];
    };
    // The makers are called from several client threads at once. They only read the players, which
    // do not change after set-up, so no lock is needed.
    std::map<std::string, NextRequest> kinds;
    kinds["save"] = [&](std::size_t c, std::uint64_t n) {
      const Player& p = player_of(c, n);
      return p.saves[n % p.saves.size()];
    };
    kinds["wheel claim"] = [&](std::size_t c, std::uint64_t n) {
      const Player& p = player_of(c, n);
      return PostBytes("/roulette/getLuckyReward", p.token,
                       Form(protocol::UidUuidLanguageRequest{p.uid, Guid(n), 1}));
    };
    kinds["speed-up info"] = [&](std::size_t c, std::uint64_t n) {
      return player_of(c, n).speed_info;
    };
    // Fixes the order of running and of printing; the map would go by alphabet.
    const std::vector<std::string> order = {"save", "wheel claim", "speed-up info"};
    std::map<std::pair<std::string, int>, Result> server_results;
    long peak_kb = 0;
    for (const auto& kind : order) {
      for (int c : o.connections) {
        server_results[{kind, c}] = Load(port, c, o.seconds, kinds[kind], "\"code\":1");
      }
    }
    // Taken while the server still runs. As a high-water mark it covers the set-up and all the
    // loads before it, not one kind of request.
    peak_kb = PeakKilobytes(server.pid);
    // Stopped before the references are measured, so that it does not compete with them for
    // processor and disk.
    server.Stop();

    // The HTTP reference: the same request bytes, the server's answer bytes.
    Process nginx;
    const std::uint16_t nport = FreePort();
    const bool have_nginx = StartNginx(dir, nport, speed_answer, nginx);
    std::map<std::pair<std::string, int>, Result> ref_results;
    if (have_nginx) {
      // The wheel claim has no nginx run, since the table compares it with SQLite inserts. The
      // save is also compared with SQLite there, so its nginx figures appear only in the list
      // below the table.
      for (const std::string kind : {"save", "speed-up info"}) {
        for (int c : o.connections) {
          ref_results[{kind, c}] = Load(nport, c, o.seconds, kinds[kind], "\"code\":1");
        }
      }
      nginx.Stop();
    }
    const SqliteResult full = RawSqlite(dir / "raw-full.sqlite", o.seconds, 7 * 1024, true);

    std::printf("machine: %u hardware threads, load average at the end ",
                std::thread::hardware_concurrency());
    {
      std::ifstream la("/proc/loadavg");
      std::string l;
      std::getline(la, l);
      std::printf("%s\n", l.c_str());
    }
    std::printf("save request: %zu bytes on the wire\n\n", players[0].saves[0].size());
    std::printf(
        "| request | connections | server req/s | median | p99 | failures | reference req/s | "
        "ratio |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const auto& kind : order) {
      for (int c : o.connections) {
        const Result& r = server_results[{kind, c}];
        std::string ref_name;
        // Stays 0 for the speed-up row when there is no nginx, and the ratio is then printed as
        // "-" instead of dividing by zero.
        double ref = 0;
        if (kind == "save") {
          ref_name = "SQLite 8 rows/tx";
          ref = full.eight_updates;
        } else if (kind == "wheel claim") {
          ref_name = "SQLite 1 insert/tx";
          ref = full.one_insert;
        } else if (have_nginx) {
          ref_name = "nginx";
          ref = ref_results[{kind, c}].per_second;
        }
        std::printf("| %s | %d | %s | %s ms | %s ms | %llu | %s %s | %s |\n", kind.c_str(), c,
                    Fixed(r.per_second, 0).c_str(), Fixed(r.median_ms, 2).c_str(),
                    Fixed(r.p99_ms, 2).c_str(), static_cast<unsigned long long>(r.failures),
                    ref_name.c_str(), Fixed(ref, 0).c_str(),
                    ref > 0 ? Fixed(r.per_second / ref, 2).c_str() : "-");
      }
    }
    std::printf("\nreferences measured in this run:\n");
    if (have_nginx) {
      for (const std::string kind : {"save", "speed-up info"}) {
        for (int c : o.connections) {
          const Result& r = ref_results[{kind, c}];
          std::printf(
              "  nginx, the %s request bytes, %d connections: %s req/s, median %s ms, p99 %s ms\n",
              kind.c_str(), c, Fixed(r.per_second, 0).c_str(), Fixed(r.median_ms, 2).c_str(),
              Fixed(r.p99_ms, 2).c_str());
        }
      }
    } else {
      std::printf("  nginx: not installed (scripts/setup-bench installs it)\n");
    }
    std::printf(
        "  raw SQLite, WAL, synchronous=FULL, 7 KB rows: %s updates/s one per transaction, "
        "%s eight per transaction; %s small inserts/s one per transaction\n",
        Fixed(full.one_update, 0).c_str(), Fixed(full.eight_updates, 0).c_str(),
        Fixed(full.one_insert, 0).c_str());
    std::printf("  server peak memory (VmHWM): %.1f MB\n", static_cast<double>(peak_kb) / 1024.0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "server-bench: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  // The error_code form does not throw, so a failed clean-up leaves the exit status as it was.
  fs::remove_all(dir, ec);
  return status;
}
