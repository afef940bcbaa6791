// Acknowledged changes survive a killed server: the real program is started as a child
// process, a client streams saves and level-up grants at it, the server is killed with
// SIGKILL in the middle, started again on the same store, and every acknowledged change must
// be there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "server/core/settings.h"
#include "server/rules/config.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;

// The program beside this test's build folder.
fs::path ServerProgram() {
  // The link names this test's own binary, so the result does not depend on the working directory:
  // a test at /b/tests/x gives /b/apps/velotrix-server.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return self.parent_path().parent_path() / "apps" / "velotrix-server";
}

// Owns one server process and the read end of its output pipe. The constructor blocks until the
// server reports its port or its output ends; a port() of 0 means it never came up, so tests check
// that first.
class Child {
 public:
  Child(const fs::path& program, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The copy on standard output stays open across execv, so both original descriptors can be
      // closed. Standard error is still the test's own.
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      // execv takes a null-terminated array of mutable pointers. `path` and `copy` own the
      // characters and must stay alive until the call.
      std::vector<char*> argv;
      std::string path = program.string();
      argv.push_back(path.data());
      std::vector<std::string> copy = args;
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and buffered output the child
      // inherited from the test process.
      _exit(127);
    }
    // The parent must give up its write end, or the read loop below would never see end of file
    // when the server dies before printing its port.
    close(out[1]);
    // The program prints "listening on HOST:PORT" once it accepts connections.
    FILE* stream = fdopen(out[0], "r");
    char line[256];
    while (stream && std::fgets(line, sizeof line, stream)) {
      std::string text = line;
      if (text.starts_with("listening on ")) {
        port_ = static_cast<std::uint16_t>(std::stoi(text.substr(text.rfind(':') + 1)));
        break;
      }
    }
    // Kept open while the server lives: with no reader left, anything it printed later would raise
    // SIGPIPE in it.
    stream_ = stream;
  }
  ~Child() {
    // Does nothing when a test has already reaped the process, because Kill sets pid_ to 0.
    Kill(SIGKILL);
    if (stream_) std::fclose(stream_);
  }
  std::uint16_t port() const { return port_; }
  // Sends `signal` and returns at once.
  void Signal(int signal) {
    // kill() with pid 0 would signal the test's whole process group, and -1 every process it may
    // signal.
    if (pid_ > 0) ::kill(pid_, signal);
  }
  // Sends `signal` and reaps the process; its exit status (or -signal).
  int Kill(int signal) {
    if (pid_ <= 0) return 0;
    ::kill(pid_, signal);
    int status = 0;
    // Blocks until the process is gone, so after Kill returns a new server can be started on the
    // same store.
    waitpid(pid_, &status, 0);
    // The system may reuse a reaped pid, so it must not be signalled again.
    pid_ = 0;
    // A normal exit gives 0 to 255 and a death by signal a negative number, so SIGKILL gives -9
    // and the two cannot be confused.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

 private:
  pid_t pid_ = 0;
  std::uint16_t port_ = 0;
  FILE* stream_ = nullptr;
};

// Runs the program to its end; its exit status and what it printed.
std::pair<int, std::string> RunToEnd(const fs::path& program, const std::string& args) {
  // The command goes through a shell, which splits `args` at spaces and merges error output into
  // the text returned.
  FILE* pipe = popen((program.string() + " " + args + " 2>&1").c_str(), "r");
  std::string out;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CoreDurabilityTest, TheProgramsCommandLine) {
  const fs::path program = ServerProgram();
  if (!fs::exists(program)) GTEST_SKIP() << "build the velotrix-server program first";
  auto [status, text] = RunToEnd(program, "--print-default-config");
  EXPECT_EQ(status, 0);
  // The printed text must parse as a configuration and agree with the defaults built into the
  // struct.
  EXPECT_EQ(core::LoadConfig(text).server, core::ServerSettings{});
  EXPECT_NE(text.find("[rules"), std::string::npos);

  std::random_device rd;
  const fs::path db = fs::temp_directory_path() / ("velotrix-cli-" + std::to_string(rd()));
  const std::string store = " --store sqlite:" + db.string();
  EXPECT_EQ(RunToEnd(program, "--listen nowhere" + store).first, 2);
  EXPECT_EQ(RunToEnd(program, "--config /nonexistent/server.toml" + store).first, 1);
  EXPECT_EQ(RunToEnd(program, "admin player 1" + store).first, 1);
  EXPECT_EQ(RunToEnd(program, "admin grant 1" + store).first, 2);
  auto help = RunToEnd(program, "admin --help");
  EXPECT_EQ(help.first, 0);
  EXPECT_NE(help.second.find("refuse ID --reason TEXT"), std::string::npos);
  // With an error code, remove does not throw. The -wal and -shm names are SQLite's side files,
  // which may not exist.
  std::error_code ec;
  fs::remove(db, ec);
  fs::remove(db.string() + "-wal", ec);
  fs::remove(db.string() + "-shm", ec);
}

TEST(CoreDurabilityTest, AcknowledgedSavesAndGrantsSurviveSigkill) {
  const fs::path program = ServerProgram();
  if (!fs::exists(program)) GTEST_SKIP() << "build the velotrix-server program first";
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("velotrix-kill-" + std::to_string(rd()));
  fs::create_directories(dir);
  {
    // The inner block closes the file, and so flushes it, before the server reads it.
    std::ofstream config(dir / "server.toml");
    config << "[server]\nlog_level = \"warn\"\n[security]\nrate_limit_burst = 100000\n"
              "rate_limit_per_minute = 1000000\n"
              // Level-ups here come back to back, far faster than anyone plays.
              "[rules.plausibility]\nboard_levels_below = 0\nlevel_up_base_ms = 0\n"
              "level_up_ms_per_level = 0\n";
  }
  // The kind of store this run uses: a SQLite file in `dir`, or a schema of the test cluster.
  const std::vector<std::string> args = {"--listen", "127.0.0.1:0",
                                         "--store",  StoreUrlForTest(dir.string()),
                                         "--config", (dir / "server.toml").string()};
  const rules::RulesConfig rules;  // the program runs with the default rules

  std::string device;
  // The last_ and acked_ values were confirmed by an answer; the inflight_ ones were sent but
  // perhaps not answered. The stream thread writes them without a lock, so the test reads them
  // only after join().
  std::string last_coins, inflight_coins;
  int last_level = 0;
  std::int64_t acked_gold = 0, inflight_gold = 0;
  {
    Child server(program, args);
    ASSERT_NE(server.port(), 0);
    const Client client(server.port());
    device = "6f1c2d3e-0000-4000-8000-00000000abcd";
    const Player player = client.StartUp(device);
    ASSERT_GT(player.uid, 0);
    acked_gold = player.user_info["bullion"].get<std::int64_t>();
    std::atomic<int> acknowledged{0};
    std::atomic<bool> stop{false}, done{false};
    std::thread stream([&] {
      // The destructor raises the flag on every way out of the lambda, including the return inside
      // a failed ASSERT, so the waiting loop below cannot hang.
      struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = true; }
      } mark{done};
      for (int i = 1; !stop && i <= 80; ++i) {
        // Recorded before the call, so a save cut off by the kill can still be recognised in the
        // store. Round 1 sends "1001".
        inflight_coins = std::to_string(1000 + i);
        auto save = client.Call(player, "/velotrixGame/saveGameInfo",
                                {{"gameInfo", R"({"listCars":[{"index":0,"parkingIndex":0}],)"
                                              R"("listBoxes":[]})"},
                                 {"goodsInfo", nullptr},
                                 {"useCarId", -1},
                                 {"coin", inflight_coins},
                                 {"earningsSpeed", "3"},
                                 {"speedCountDown", 0},
                                 {"boxNum", 0}});
        // A call cut off by the kill ends the stream here and is not counted as acknowledged.
        if (save.status != 200) break;
        ASSERT_EQ(save.code(), 1) << save.body;
        last_coins = inflight_coins;
        ++acknowledged;
        inflight_gold = rules::LevelRewardFor(rules.level_up, i).plain;
        auto level = client.Call(
            player, "/velotrixGame/updateLevel",
            {{"carLevel", i},
             {"uuid", "00000000-0000-4000-8000-" + std::string(8, '0') + std::to_string(1000 + i)},
             {"isDouble", false}});
        if (level.status != 200) break;
        ASSERT_EQ(level.code(), 1) << level.body;
        last_level = i;
        acked_gold += inflight_gold;
        // Cleared once counted: if the kill then hits the next save, the gold must match
        // acked_gold exactly.
        inflight_gold = 0;
        ++acknowledged;
      }
    });
    while (acknowledged < 60 && !done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A result of -SIGKILL also shows that the server was still running and had not exited by
    // itself.
    EXPECT_EQ(server.Kill(SIGKILL), -SIGKILL);
    stop = true;
    stream.join();
  }
  // Each round gives two acknowledgements, so 60 of them mean 30 levels. A stream that broke off
  // early would leave too little to prove anything.
  ASSERT_GE(last_level, 20);

  // The same arguments lead to the same store, but port 0 lets the system pick a new port, so a
  // new client is needed.
  Child again(program, args);
  ASSERT_NE(again.port(), 0);
  const Player after = Client(again.port()).StartUp(device);
  ASSERT_GT(after.uid, 0);
  const int level = after.user_info["userLevel"];
  const std::int64_t gold = after.user_info["bullion"];
  const std::string coins = after.user_info["coins"];
  // Every acknowledged change is there; the one in flight at the kill may be too.
  EXPECT_TRUE(level == last_level || level == last_level + 1) << level << " vs " << last_level;
  // With 500 acknowledged and 20 in flight, 500 and 520 pass; 480 would be a lost grant and 540
  // one paid twice.
  EXPECT_TRUE(gold == acked_gold || gold == acked_gold + inflight_gold) << gold;
  EXPECT_TRUE(coins == last_coins || coins == inflight_coins) << coins << " vs " << last_coins;
  EXPECT_EQ(again.Kill(SIGTERM), 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// SIGTERM first takes the instance out of a balancer's rotation (/healthz "stopping") while it
// still serves; a second signal ends that drain early and the program stops cleanly.
TEST(CoreDurabilityTest, SigtermDrainsWhileServingThenStops) {
  const fs::path program = ServerProgram();
  if (!fs::exists(program)) GTEST_SKIP() << "build the velotrix-server program first";
  const fs::path dir = NewTempDir();
  {
    std::ofstream config(dir / "server.toml");
    // An hour's drain far outlasts the test, so a clean exit at the end must come from the second
    // signal.
    config << "[server]\nlog_level = \"warn\"\nshutdown_drain_seconds = 3600\n";
  }
  Child server(program, {"--listen", "127.0.0.1:0", "--store", StoreUrlForTest(dir.string()),
                         "--config", (dir / "server.toml").string()});
  ASSERT_NE(server.port(), 0);
  const Client client(server.port());
  EXPECT_EQ(client.Request("GET", "/healthz").status, 200);
  // Signal rather than Kill, which would wait for the process to end.
  server.Signal(SIGTERM);
  HttpResult health;
  // The signal is handled some time after it is sent, so the test polls: 2000 tries with 10 ms
  // pauses allow about 20 seconds.
  for (int i = 0; i < 2000 && health.status != 503; ++i) {
    health = client.Request("GET", "/healthz");
    if (health.status != 503) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(health.status, 503);
  EXPECT_NE(health.body.find("stopping"), std::string::npos) << health.body;
  // Starting up an unknown device creates a player, so this shows that real work, not just the
  // health check, is still served.
  EXPECT_GT(client.StartUp("6f1c2d3e-0000-4000-8000-00000000d4a1").uid, 0);
  EXPECT_EQ(server.Kill(SIGTERM), 0);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(CoreDurabilityTest, TheStoreCopyCommand) {
  const fs::path program = ServerProgram();
  if (!fs::exists(program)) GTEST_SKIP() << "build the velotrix-server program first";
  const fs::path dir = NewTempDir();
  const std::string source = (dir / "source.sqlite").string();
  {
    // The block ends this server before the copy, so nothing else has the source open. Its single
    // start-up is the one player counted below.
    TestServer filled({.db_path = source});
    filled.StartUp();
  }
  const std::string copy =
      "store copy --from sqlite:" + source + " --to sqlite:" + (dir / "target.sqlite").string();
  auto done = RunToEnd(program, copy);
  EXPECT_EQ(done.first, 0) << done.second;
  EXPECT_NE(done.second.find("checked 1 players' gold"), std::string::npos) << done.second;
  // The same command again finds the first copy in the target and must refuse to write over it.
  auto again = RunToEnd(program, copy);
  EXPECT_EQ(again.first, 1);
  EXPECT_NE(again.second.find("the target is not empty"), std::string::npos) << again.second;
  auto missing = RunToEnd(program, "store copy --from sqlite:" + (dir / "none.sqlite").string() +
                                       " --to sqlite:" + (dir / "other.sqlite").string());
  EXPECT_EQ(missing.first, 1);
  // Opening a SQLite file can create it, so a mistyped source must fail without leaving an empty
  // store behind.
  EXPECT_FALSE(fs::exists(dir / "none.sqlite"));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace server::testing
