// The PostgreSQL store's limit on this machine: a plain libpq client that runs, on the server's
// own tables, the transactions the server runs for the players' requests, with nothing else
// (no HTTP, no decryption, no JSON, no rules): SERIALIZABLE transactions of prepared
// statements, retried on a serialization failure, from many connections at once.
//
// Five shapes of transaction, with the server's statements. Each request takes its share of
// its allowance as the server does on PostgreSQL: a writing request in a loose transaction of
// its own before its work (READ COMMITTED, one statement that checks and takes), a read by
// reading its bucket inside the read (the server writes the reads' charges in small batches,
// which this leaves out):
//  - read (the game state, the speed-up information): a read on a snapshot (REPEATABLE READ,
//    read only): the bucket, the token check, the player, a daily counter;
//  - info (the other information requests): the token check, the player, a daily counter, in
//    one serialisable transaction;
//  - save: the token check, the player, the purchase events, the board and shop written;
//  - claim (wheel, level-up, sign-in, tasks, video offers, gifts, speed-ups, claw, cash-out):
//    the token check, the player, the replay lookup, the daily counter, the ledger (balance
//    read, balance written, ledger row), the counter written, the reward row, the task event,
//    the replay answer stored;
//  - start-up: the device, a new token, the active device, the player, a daily counter.
// The mix comes from a velotrix-load report (`--mix FILE`: its counts per request kind), so
// that the reference runs the same transactions in the same proportions as the players did.
// The players and tokens are those already in the database (a velotrix-load run made them).
//
// pg-reference --url postgresql://... [--connections 64] [--seconds 10] [--mix report.json]
//              [--addresses N] [--buckets on|off] [--json out.json]
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

enum Shape { kRead, kInfo, kSave, kClaim, kStartUp, kShapes };
constexpr const char* kShapeNames[kShapes] = {"read", "info", "save", "claim", "start-up"};

// velotrix-load's request kinds and the shape of the server's transaction for each.
Shape ShapeOf(const std::string& kind) {
  static const std::map<std::string, Shape> shapes = {
      {"start-up", kStartUp}, {"save", kSave},         {"level-up", kClaim},
      {"wheel spin", kClaim}, {"flying gift", kClaim}, {"speed-up", kClaim},
      {"sign-in", kClaim},    {"task reward", kClaim}, {"video reward", kClaim},
      {"claw play", kClaim},  {"cash-out", kClaim},    {"login", kClaim},
  };
  auto it = shapes.find(kind);
  return it == shapes.end() ? kRead : it->second;
}

struct Statement {
  const char* name;
  const char* sql;
};

// The server's statements, with PostgreSQL's placeholders.
constexpr Statement kStatements[] = {
    {"token",
     "SELECT t.uid, t.device_id, t.created_at, a.device_id FROM tokens t "
     "LEFT JOIN active_devices a ON a.uid = t.uid WHERE t.token_hash = $1"},
    {"player", "SELECT * FROM players WHERE uid = $1"},
    {"daily", "SELECT day, used FROM rules_daily_use WHERE uid = $1 AND counter = $2"},
    {"daily_set",
     "INSERT INTO rules_daily_use (uid, counter, day, used) VALUES ($1, $2, $3, $4) "
     "ON CONFLICT (uid, counter) DO UPDATE SET day = excluded.day, used = excluded.used"},
    {"event", "SELECT day, today, total FROM rules_events WHERE uid = $1 AND event = $2"},
    {"event_set",
     "INSERT INTO rules_events (uid, event, day, today, total) VALUES ($1, $2, $3, $4, $5) "
     "ON CONFLICT (uid, event) DO UPDATE SET day = excluded.day, today = excluded.today, "
     "total = excluded.total"},
    {"save",
     "UPDATE players SET game_info = $1, goods_info = $2, use_car_id = $3, coins = $4, "
     "earnings_speeds = $5, speed_count_down = $6, lucky_box = $7, last_save_time = $8 "
     "WHERE uid = $9"},
    {"replay", "SELECT fingerprint, answer FROM request_replays WHERE uid = $1 AND uuid = $2"},
    {"replay_set",
     "INSERT INTO request_replays (uid, uuid, path, fingerprint, answer, created_at) "
     "VALUES ($1, $2, $3, $4, $5, $6)"},
    {"gold", "SELECT gold FROM players WHERE uid = $1"},
    {"gold_set", "UPDATE players SET gold = $1 WHERE uid = $2"},
    {"ledger",
     "INSERT INTO ledger (uid, delta, balance, reason, note, request_id, time) "
     "VALUES ($1, $2, $3, $4, $5, $6, $7)"},
    {"reward",
     "INSERT INTO rules_rewards (uid, request_id, kind, item, reward_type, amount, time) "
     "VALUES ($1, $2, $3, $4, $5, $6, $7)"},
    {"device", "SELECT uid FROM devices WHERE device_id = $1"},
    {"token_drop", "DELETE FROM tokens WHERE device_id = $1"},
    {"token_add",
     "INSERT INTO tokens (token_hash, uid, device_id, created_at) VALUES ($1, $2, $3, $4)"},
    {"active",
     "INSERT INTO active_devices (uid, device_id, since) VALUES ($1, $2, $3) "
     "ON CONFLICT (uid) DO UPDATE SET device_id = excluded.device_id, since = excluded.since"},
    {"bucket", "SELECT due_us FROM rate_buckets WHERE bucket = $1"},
    {"bucket_take",
     "INSERT INTO rate_buckets (bucket, due_us) VALUES ($1, $2) "
     "ON CONFLICT (bucket) DO UPDATE SET due_us = CASE "
     "WHEN rate_buckets.due_us > $3 THEN rate_buckets.due_us + $4 ELSE $5 END "
     "WHERE rate_buckets.due_us <= $6"},
    {"device_set",
     "INSERT INTO devices (device_id, uid, first_seen, last_seen) VALUES ($1, $2, $3, $4) "
     "ON CONFLICT (device_id) DO UPDATE SET uid = excluded.uid, last_seen = excluded.last_seen"},
};

struct PlayerRow {
  std::string uid, device, token_hash;
  std::string address;  // where its start-ups come from
};

class SerializationFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Connection {
 public:
  explicit Connection(const std::string& url) : c_(PQconnectdb(url.c_str())) {
    if (PQstatus(c_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c_));
    PQsetNoticeProcessor(
        c_, [](void*, const char*) {}, nullptr);
    for (const Statement& s : kStatements) {
      Check(PQprepare(c_, s.name, s.sql, 0, nullptr), s.name);
    }
  }
  ~Connection() { PQfinish(c_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Run(const char* sql) { Check(PQexec(c_, sql), sql); }

  // Ends a transaction that failed part-way (a failed COMMIT has ended it already).
  void Abandon() {
    if (PQtransactionStatus(c_) != PQTRANS_IDLE) PQclear(PQexec(c_, "ROLLBACK"));
  }

  // A prepared statement; the rows' first column, when there is one.
  std::vector<std::string> Do(const char* name, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    PGresult* r = PQexecPrepared(c_, name, static_cast<int>(values.size()), values.data(), nullptr,
                                 nullptr, 0);
    std::vector<std::string> first;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
      for (int i = 0; i < PQntuples(r); ++i) first.emplace_back(PQgetvalue(r, i, 0));
    }
    Check(r, name);
    return first;
  }

  std::vector<std::vector<std::string>> Rows(const char* sql) {
    PGresult* r = PQexec(c_, sql);
    std::vector<std::vector<std::string>> rows;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
      for (int i = 0; i < PQntuples(r); ++i) {
        std::vector<std::string> row;
        for (int j = 0; j < PQnfields(r); ++j) row.emplace_back(PQgetvalue(r, i, j));
        rows.push_back(std::move(row));
      }
    }
    Check(r, sql);
    return rows;
  }

 private:
  void Check(PGresult* r, const char* what) {
    const auto status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      PQclear(r);
      return;
    }
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const std::string code = state ? state : "";
    const std::string message = std::string(what) + ": " + PQresultErrorMessage(r);
    PQclear(r);
    if (code == "40001" || code == "40P01") throw SerializationFailure(message);
    throw std::runtime_error(message);
  }
  PGconn* c_;
};

std::string RandomHex(std::mt19937_64& random, int digits) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < digits; ++i) s.push_back(hex[random() & 15]);
  return s;
}

std::string Guid(std::mt19937_64& random) {
  std::string g = RandomHex(random, 32);
  g[12] = '4';
  return g.substr(0, 8) + "-" + g.substr(8, 4) + "-" + g.substr(12, 4) + "-8" + g.substr(17, 3) +
         "-" + g.substr(20, 12);
}

// What the server stores for a save: a board of about 400 bytes and an 88-entry shop of 7 KB.
std::string Shop(std::mt19937_64& random) {
  std::string s = "[";
  for (int i = 0; i < 88; ++i) {
    if (i) s += ",";
    s += "{\"id\":" + std::to_string(i + 1) + ",\"index\":" + std::to_string(i) +
         ",\"name\":\"Car " + std::to_string(i + 1) +
         "\",\"level\":" + std::to_string(1 + random() % 40) + ",\"VideoTimes\":2}";
  }
  return s + "]";
}

std::string Board(std::mt19937_64& random) {
  std::string s = "{\"listCars\":[";
  for (int i = 0; i < 11; ++i) {
    if (i) s += ",";
    s += "{\"index\":" + std::to_string(random() % 30) + ",\"parkingIndex\":" + std::to_string(i) +
         "}";
  }
  return s + "],\"listBoxes\":[]}";
}

struct Figures {
  std::vector<float> latencies_ms[kShapes];
  std::uint64_t retries = 0, failures = 0;
  std::string first_failure;
};

// One transaction of `shape` for `p`, as the server runs it; true when it committed.
void Transaction(Connection& c, Shape shape, PlayerRow& p, std::mt19937_64& random,
                 std::int64_t now, std::int64_t day, bool buckets) {
  const std::string t = std::to_string(now), d = std::to_string(day);
  // The request's share of its player's allowance (of its address's, for a start-up), with
  // the benchmark's limits (a share of 60 microseconds, a burst of a million).
  const std::string bucket =
      shape == kStartUp ? "a" + p.address : "u" + p.uid + ":" + p.token_hash.substr(0, 16);
  const std::int64_t micros = now * 1000000, share = 60;
  auto take = [&] {
    if (!buckets) return;
    c.Run("BEGIN ISOLATION LEVEL READ COMMITTED; SET LOCAL synchronous_commit = off");
    c.Do("bucket_take",
         {bucket, std::to_string(micros + share), std::to_string(micros), std::to_string(share),
          std::to_string(micros + share), std::to_string(micros + share * 999999)});
    c.Run("COMMIT");
  };
  switch (shape) {
    case kRead:
      c.Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
      if (buckets) c.Do("bucket", {bucket});
      c.Do("token", {p.token_hash});
      c.Do("player", {p.uid});
      c.Do("daily", {p.uid, "speed_up"});
      c.Run("COMMIT");
      return;
    case kInfo:
      take();
      c.Run("BEGIN ISOLATION LEVEL SERIALIZABLE");
      c.Do("token", {p.token_hash});
      c.Do("player", {p.uid});
      c.Do("daily", {p.uid, "wheel"});
      c.Run("COMMIT");
      return;
    case kSave: {
      const std::string board = Board(random), shop = Shop(random);
      take();
      c.Run("BEGIN ISOLATION LEVEL SERIALIZABLE");
      c.Do("token", {p.token_hash});
      c.Do("player", {p.uid});
      c.Do("player", {p.uid});
      c.Do("event", {p.uid, "purchase"});
      c.Do("event_set", {p.uid, "purchase", d, "1", std::to_string(random() % 1000)});
      c.Do("save", {board, shop, "0", std::to_string(random()), "98765432100", "0", "0", t, p.uid});
      c.Run("COMMIT");
      return;
    }
    case kClaim: {
      const std::string uuid = Guid(random);
      take();
      c.Run("BEGIN ISOLATION LEVEL SERIALIZABLE");
      c.Do("token", {p.token_hash});
      c.Do("player", {p.uid});
      c.Do("replay", {p.uid, uuid});
      c.Do("player", {p.uid});
      c.Do("daily", {p.uid, "wheel"});
      const auto gold = c.Do("gold", {p.uid});
      const std::int64_t before = gold.empty() ? 0 : std::atoll(gold[0].c_str());
      const std::string after = std::to_string(before + 10);
      c.Do("gold_set", {after, p.uid});
      c.Do("ledger", {p.uid, "10", after, "wheel", "lucky wheel", uuid, t});
      c.Do("daily_set", {p.uid, "wheel", d, "1"});
      c.Do("reward", {p.uid, uuid, "wheel", "3", "1", "10", t});
      c.Do("event", {p.uid, "spin"});
      c.Do("event_set", {p.uid, "spin", d, "1", "1"});
      c.Do("replay_set", {p.uid, uuid, "/roulette/getLuckyReward", RandomHex(random, 64),
                          "{\"code\":1,\"msg\":\"You won 10 gold\",\"data\":{\"item\":{\"id\":3,"
                          "\"rewardNum\":10,\"rewardType\":1,\"rewardName\":\"10 gold\",\"image\":"
                          "\"http://127.0.0.1/p/w3.png\"},\"luckyCount\":1,"
                          "\"luckyRoundDiskCount\":20}}",
                          t});
      c.Run("COMMIT");
      return;
    }
    case kStartUp: {
      const std::string hash = RandomHex(random, 64);
      take();
      c.Run("BEGIN ISOLATION LEVEL SERIALIZABLE");
      c.Do("device", {p.device});
      c.Do("device_set", {p.device, p.uid, t, t});
      c.Do("token_drop", {p.device});
      c.Do("token_add", {hash, p.uid, p.device, t});
      c.Do("active", {p.uid, p.device, t});
      c.Do("player", {p.uid});
      c.Do("daily", {p.uid, "flying_gift"});
      c.Run("COMMIT");
      p.token_hash = hash;
      return;
    }
    case kShapes:
      return;
  }
}

double At(std::vector<float>& v, double q) {
  if (v.empty()) return 0;
  return v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * q))];
}

}  // namespace

int main(int argc, char** argv) {
  std::string url, mix_file, json_file;
  int connections = 64;
  int addresses = 0;    // velotrix-load's --source-addresses
  bool buckets = true;  // false: without the allowances' bucket rows, to see what they cost
  double seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--buckets") {
      buckets = v != "off";
    } else if (a == "--url") {
      url = v;
    } else if (a == "--connections") {
      connections = std::stoi(v);
    } else if (a == "--seconds") {
      seconds = std::stod(v);
    } else if (a == "--addresses") {
      addresses = std::stoi(v);
    } else if (a == "--mix") {
      mix_file = v;
    } else if (a == "--json") {
      json_file = v;
    } else {
      std::fprintf(stderr, "pg-reference: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (url.empty() || connections < 1 || seconds <= 0) {
    std::fprintf(stderr,
                 "usage: pg-reference --url postgresql://... [--connections N] [--seconds S] "
                 "[--mix velotrix-load.json] [--addresses N] [--buckets on|off] [--json FILE]\n");
    return 2;
  }
  try {
    // The mix: the players' requests per shape (else an even one).
    double weights[kShapes] = {1, 1, 1, 1, 1};
    if (!mix_file.empty()) {
      std::ifstream in(mix_file);
      const json report = json::parse(in);
      std::fill(std::begin(weights), std::end(weights), 0.0);
      for (const json& k : report.at("kinds")) {
        weights[ShapeOf(k.at("request").get<std::string>())] += k.at("count").get<double>();
      }
    }
    std::vector<PlayerRow> players;
    {
      Connection c(url);
      for (const auto& row :
           c.Rows("SELECT t.uid, t.device_id, t.token_hash FROM tokens t "
                  "JOIN active_devices a ON a.uid = t.uid AND a.device_id = t.device_id")) {
        players.push_back({row[0], row[1], row[2], "127.0.0.1"});
      }
    }
    if (players.empty()) throw std::runtime_error("no players in the database");
    std::shuffle(players.begin(), players.end(), std::mt19937_64(1));
    if (addresses > 0) {
      for (std::size_t i = 0; i < players.size(); ++i) {
        const unsigned n = static_cast<unsigned>(i % static_cast<std::size_t>(addresses)) + 256;
        players[i].address = "127.0." + std::to_string(n >> 8) + "." + std::to_string(n & 255);
      }
    }
    // Each connection acts for its own players, as the server's requests of one player follow
    // each other.
    std::vector<std::vector<PlayerRow>> own(static_cast<std::size_t>(connections));
    for (std::size_t i = 0; i < players.size(); ++i) own[i % own.size()].push_back(players[i]);

    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t day = now / 86400;
    std::vector<Figures> figures(static_cast<std::size_t>(connections));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < connections; ++i) {
      threads.emplace_back([&, i] {
        Figures& f = figures[static_cast<std::size_t>(i)];
        auto& mine = own[static_cast<std::size_t>(i)];
        if (mine.empty()) return;
        try {
          Connection c(url);
          // Fresh tokens and uuids each run: the database keeps those of earlier runs.
          std::mt19937_64 random((std::uint64_t{std::random_device{}()} << 32) ^
                                 static_cast<std::uint64_t>(i));
          std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
          while (!stop.load(std::memory_order_relaxed)) {
            const Shape shape = static_cast<Shape>(pick(random));
            PlayerRow& p = mine[random() % mine.size()];
            const auto start = Clock::now();
            for (int attempt = 0;; ++attempt) {
              try {
                // The share is taken once: a retried transaction is not charged again.
                Transaction(c, shape, p, random, now, day, buckets && attempt == 0);
                break;
              } catch (const SerializationFailure&) {
                c.Abandon();
                if (attempt == 10) {
                  ++f.failures;
                  break;
                }
                ++f.retries;
              }
            }
            f.latencies_ms[shape].push_back(
                std::chrono::duration<float, std::milli>(Clock::now() - start).count());
          }
        } catch (const std::exception& e) {
          ++f.failures;
          f.first_failure = e.what();
        }
      });
    }
    const auto began = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();

    std::vector<float> all, per[kShapes];
    std::uint64_t retries = 0, failures = 0;
    std::string first_failure;
    for (auto& f : figures) {
      for (int s = 0; s < kShapes; ++s) {
        per[s].insert(per[s].end(), f.latencies_ms[s].begin(), f.latencies_ms[s].end());
      }
      retries += f.retries;
      failures += f.failures;
      if (first_failure.empty()) first_failure = f.first_failure;
    }
    json out = {{"connections", connections},
                {"seconds", elapsed},
                {"players", players.size()},
                {"retries", retries},
                {"failures", failures}};
    std::printf("pg-reference: %d connections, %zu players, %.1f s\n", connections, players.size(),
                elapsed);
    for (int s = 0; s < kShapes; ++s) {
      std::sort(per[s].begin(), per[s].end());
      all.insert(all.end(), per[s].begin(), per[s].end());
      out["shapes"][kShapeNames[s]] = {
          {"count", per[s].size()}, {"p50_ms", At(per[s], 0.5)}, {"p99_ms", At(per[s], 0.99)}};
      std::printf("  %-8s %8zu transactions, p50 %.2f ms, p99 %.2f ms\n", kShapeNames[s],
                  per[s].size(), At(per[s], 0.5), At(per[s], 0.99));
    }
    std::sort(all.begin(), all.end());
    const double rate = static_cast<double>(all.size()) / elapsed;
    out["transactions_per_second"] = rate;
    out["p50_ms"] = At(all, 0.5);
    out["p99_ms"] = At(all, 0.99);
    std::printf(
        "  all      %.0f transactions per second, p50 %.2f ms, p99 %.2f ms, %llu retries, "
        "%llu failed\n",
        rate, At(all, 0.5), At(all, 0.99), static_cast<unsigned long long>(retries),
        static_cast<unsigned long long>(failures));
    if (!first_failure.empty()) std::printf("  first failure: %s\n", first_failure.c_str());
    if (!json_file.empty()) std::ofstream(json_file) << out.dump(2) << "\n";
    return failures == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pg-reference: %s\n", e.what());
    return 1;
  }
}
