// Several server instances on one store: what one instance decides holds for the others
// (a claim answered once, daily limits, request allowances), an instance restarting under
// load loses no acknowledged request, and /healthz tells a balancer when the store is gone.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "server/core/clock.h"
#include "server/core/service.h"
#include "server/rules/progress.h"
#include "tests/server/support/harness.h"

using nlohmann::json;
using server::testing::Client;
using server::testing::Player;
using server::testing::TestServer;
using server::testing::TestServerOptions;

namespace server {
namespace {

// Two instances on one store, with the same configuration. Their GUID sequences are the same:
// a test takes every uuid from one of them.
struct Pair {
  explicit Pair(std::function<void(core::Config&)> configure = {})
      : a({.configure = configure}), b({.store_url = a.store_url(), .configure = configure}) {}
  TestServer a;
  TestServer b;
};

std::int64_t LedgerRowsOf(store::Store& store, const std::string& request_id) {
  return store::TransactValue(store, [&](store::Tx& tx) {
    return tx.QueryOne("SELECT COUNT(*) FROM ledger WHERE request_id = ?", {request_id})->Int(0);
  });
}

TEST(Instances, TheSameClaimSentToBothAtOnceIsPaidOnce) {
  Pair pair;
  const Player p = pair.a.StartUp();
  std::int64_t expected = 0;
  for (int level = 1; level <= 6; ++level) {
    const std::string uuid = pair.a.NewGuid();
    const json request = {{"carLevel", level}, {"uuid", uuid}, {"isDouble", false}};
    std::array<server::testing::HttpResult, 2> replies;
    std::latch go(2);
    std::vector<std::thread> senders;
    for (int i = 0; i < 2; ++i) {
      senders.emplace_back([&, i] {
        const Client client = (i == 0 ? pair.a : pair.b).client();
        go.arrive_and_wait();
        replies[i] = client.Call(p, "/velotrixGame/updateLevel", request);
      });
    }
    for (auto& t : senders) t.join();
    ASSERT_EQ(replies[0].code(), 1) << replies[0].body;
    // The later one is the replay of the first answer.
    EXPECT_EQ(replies[1].json, replies[0].json);
    expected += rules::LevelRewardFor(pair.a.config().rules.level_up, level).plain;
    EXPECT_EQ(LedgerRowsOf(pair.b.store(), uuid), 1) << "level " << level;
  }
  EXPECT_EQ(pair.a.Gold(p.uid), expected);
  EXPECT_EQ(pair.b.Gold(p.uid), expected);
}

TEST(Instances, DailyLimitsAndRequestAllowancesHoldAcrossInstances) {
  Pair pair([](core::Config& c) {
    c.rules.flying_gift.per_day = 3;
    c.server.rate_limit_burst = 12;
    c.server.rate_limit_per_minute = 1;
  });
  const Player p = pair.a.StartUp();
  // Eight gifts claimed at once, half on each instance: three are paid.
  std::atomic<int> paid{0}, refused{0};
  std::latch go(8);
  std::vector<std::thread> claims;
  for (int i = 0; i < 8; ++i) {
    const std::string uuid = pair.a.NewGuid();
    claims.emplace_back([&, i, uuid] {
      const Client client = (i % 2 ? pair.b : pair.a).client();
      go.arrive_and_wait();
      const int code = client.Call(p, "/velotrixReward/boxReward", {{"uuid", uuid}}).code();
      (code == 1 ? paid : refused)++;
    });
  }
  for (auto& t : claims) t.join();
  EXPECT_EQ(paid, 3);
  EXPECT_EQ(refused, 5);

  // The player's allowance of twelve requests is shared: eight are used, four are left, taken
  // alternately on the two instances; the next one is refused on either.
  for (int i = 0; i < 4; ++i) {
    TestServer& s = i % 2 ? pair.b : pair.a;
    EXPECT_EQ(s.Call(p, "/velotrixReward/boxReward", {{"uuid", pair.a.NewGuid()}}).code(), 0);
  }
  EXPECT_EQ(pair.a.Call(p, "/velotrixReward/boxReward", {{"uuid", pair.a.NewGuid()}}).status, 429);
  EXPECT_EQ(pair.b.Call(p, "/velotrixReward/boxReward", {{"uuid", pair.a.NewGuid()}}).status, 429);
}

TEST(Instances, ReadsCountAgainstTheSharedAllowanceToo) {
  Pair pair([](core::Config& c) {
    c.server.rate_limit_burst = 10;
    c.server.rate_limit_per_minute = 1;
  });
  const Player p = pair.a.StartUp();
  // Reads are counted in batches that each instance writes shortly after; flushed here so
  // that the test need not wait for them.
  for (TestServer* s : {&pair.a, &pair.b}) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s->Call(p, "/velotrixReward/userSpeedInfo").code(), 1);
    }
    s->service().FlushReadCharges();
  }
  EXPECT_EQ(pair.b.Call(p, "/velotrixReward/boxReward", {{"uuid", pair.a.NewGuid()}}).code(), 1);
  // The tenth request: the allowance is used up on the instance that served it at once, and
  // on the other one once the charge is written.
  EXPECT_EQ(pair.a.Call(p, "/velotrixReward/userSpeedInfo").code(), 1);
  EXPECT_EQ(pair.a.Call(p, "/velotrixReward/userSpeedInfo").status, 429);
  pair.a.service().FlushReadCharges();
  EXPECT_EQ(pair.b.Call(p, "/velotrixReward/userSpeedInfo").status, 429);
  EXPECT_EQ(pair.b.Call(p, "/velotrixReward/boxReward", {{"uuid", pair.a.NewGuid()}}).status, 429);
}

// Players level up as fast as they can, each request retried with its own uuid on the other
// instance until it is answered, as a balancer and the game do, while one instance restarts
// twice. Every level is paid exactly once.
TEST(Instances, AnInstanceRestartingUnderLoadLosesNoAcknowledgedRequest) {
  Pair pair([](core::Config& c) {
    c.server.rate_limit_burst = 100000;
    c.server.shutdown_grace_seconds = 30;
  });
  constexpr int kPlayers = 4;
  constexpr int kLevels = 30;
  std::vector<Player> players;
  for (int i = 0; i < kPlayers; ++i) players.push_back(pair.a.StartUp());
  std::array<std::atomic<std::uint16_t>, 2> ports{pair.a.port(), pair.b.port()};
  std::atomic<int> answered{0};
  std::vector<std::thread> load;
  for (int i = 0; i < kPlayers; ++i) {
    load.emplace_back([&, i] {
      int instance = i % 2;
      for (int level = 1; level <= kLevels; ++level) {
        const std::string uuid = pair.a.NewGuid();
        const json request = {{"carLevel", level}, {"uuid", uuid}, {"isDouble", false}};
        for (int attempt = 0; attempt < 1000; ++attempt) {
          const auto reply =
              Client(ports[instance]).Call(players[i], "/velotrixGame/updateLevel", request);
          if (reply.status == 200) {
            EXPECT_EQ(reply.code(), 1) << reply.body;
            ++answered;
            break;
          }
          instance = 1 - instance;
        }
        instance = (instance + 1) % 2;
      }
    });
  }
  for (int restart = 0; restart < 2; ++restart) {
    const int before = answered.load();
    // Waits (generously) for some progress, then restarts instance a in the middle of it.
    for (int i = 0; i < 2000 && answered.load() < before + 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pair.a.Restart();
    ports[0] = pair.a.port();
  }
  for (auto& t : load) t.join();
  EXPECT_EQ(answered, kPlayers * kLevels);
  std::int64_t per_player = 0;
  for (int level = 1; level <= kLevels; ++level) {
    per_player += rules::LevelRewardFor(pair.a.config().rules.level_up, level).plain;
  }
  for (const Player& p : players) {
    EXPECT_EQ(pair.b.Gold(p.uid), per_player);
    const auto rows = store::TransactValue(pair.b.store(), [&](store::Tx& tx) {
      return tx
          .QueryOne("SELECT COUNT(*) FROM ledger WHERE uid = ? AND reason = 'level_up'", {p.uid})
          ->Int(0);
    });
    EXPECT_EQ(rows, kLevels);
  }
}

// A store whose health the test sets: answering, failing, or not answering until released.
class GatedStore final : public store::Store {
 public:
  enum class Mode { kOk, kFail, kHang };
  explicit GatedStore(std::unique_ptr<store::Store> inner) : inner_(std::move(inner)) {}
  void Set(Mode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
    changed_.notify_all();
  }
  void Transact(const std::function<void(store::Tx&)>& work) override { inner_->Transact(work); }
  void Migrate(const std::vector<store::Migration>& m) override { inner_->Migrate(m); }
  std::vector<int> AppliedVersions() override { return inner_->AppliedVersions(); }
  std::string_view Kind() const override { return inner_->Kind(); }
  bool Healthy(std::string* error) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return mode_ != Mode::kHang; });
    if (mode_ == Mode::kFail) {
      if (error) *error = "connection refused";
      return false;
    }
    return inner_->Healthy(error);
  }

 private:
  std::unique_ptr<store::Store> inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Mode mode_ = Mode::kOk;
};

TEST(Instances, HealthzFailsWhenTheStoreFailsOrHangsAndWhileStopping) {
  core::Config config;
  config.server.log_level = "off";
  config.server.health_timeout_ms = 50;
  auto gated = std::make_unique<GatedStore>(store::OpenSqliteStore(":memory:"));
  GatedStore& gate = *gated;
  core::Service service(config, std::move(gated), std::make_shared<core::ManualClock>(0), 1);
  auto healthz = [&] { return service.Handle({.method = "GET", .target = "/healthz"}); };

  EXPECT_EQ(healthz().status, 200);
  gate.Set(GatedStore::Mode::kFail);
  auto failed = healthz();
  EXPECT_EQ(failed.status, 503);
  EXPECT_NE(failed.body.find("connection refused"), std::string::npos) << failed.body;

  // A store that does not answer: each check gives up after its time-out, and checks that
  // come meanwhile wait for the same probe instead of starting more.
  gate.Set(GatedStore::Mode::kHang);
  for (int i = 0; i < 3; ++i) {
    auto hung = healthz();
    EXPECT_EQ(hung.status, 503);
    EXPECT_NE(hung.body.find("no answer within 50 ms"), std::string::npos) << hung.body;
  }
  gate.Set(GatedStore::Mode::kOk);
  int status = 0;
  for (int i = 0; i < 200 && status != 200; ++i) status = healthz().status;
  EXPECT_EQ(status, 200);

  service.SetDraining(true);
  auto stopping = healthz();
  EXPECT_EQ(stopping.status, 503);
  EXPECT_NE(stopping.body.find("stopping"), std::string::npos);
}

// A unix-socket relay in front of the test cluster's socket, which the test can make drop every
// connection (the store is unreachable) or stop passing bytes (the store hangs).
class StoreRelay {
 public:
  enum class Mode { kPass, kHang, kDown };

  // `target` is the cluster's socket; the relay listens on DIR/.s.PGSQL.5432, so that a URL
  // with host=DIR reaches the cluster through it.
  StoreRelay(std::string target, const std::string& dir) : target_(std::move(target)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = Address(dir + "/.s.PGSQL.5432");
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        ::listen(listener_, 64)) {
      throw std::runtime_error("the relay cannot listen in " + dir);
    }
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~StoreRelay() {
    mode_ = Mode::kDown;
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    for (auto& t : pumps_) t.join();
  }
  void Set(Mode mode) { mode_ = mode; }

 private:
  static sockaddr_un Address(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    return a;
  }
  void Accept() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (mode_ == Mode::kDown) {
        ::close(client);
        continue;
      }
      const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address = Address(target_);
      if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        ::close(client);
        continue;
      }
      pumps_.emplace_back([this, client, server] { Pump(client, server); });
    }
  }
  // Passes bytes both ways until either side closes or the relay goes down.
  void Pump(int a, int b) {
    char buffer[65536];
    while (mode_ != Mode::kDown) {
      if (mode_ == Mode::kHang) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (::poll(p, 2, 20) <= 0) continue;
      bool closed = false;
      for (int i = 0; i < 2 && !closed; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          closed = true;
          break;
        }
        for (ssize_t sent = 0; sent < n;) {
          const ssize_t w = ::write(p[1 - i].fd, buffer + sent, static_cast<std::size_t>(n - sent));
          if (w <= 0) {
            closed = true;
            break;
          }
          sent += w;
        }
      }
      if (closed) break;
    }
    ::close(a);
    ::close(b);
  }

  std::string target_;
  int listener_ = -1;
  std::atomic<Mode> mode_{Mode::kPass};
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> pumps_;  // only the acceptor thread adds to it
};

TEST(Instances, HealthzFailsWhileThePostgresqlStoreIsUnreachableOrHangs) {
  auto url = server::testing::PostgresUrlForTest();
  if (!url) GTEST_SKIP() << "no PostgreSQL cluster configured";
  // The cluster's socket folder is the URL's host=; the store is opened through the relay.
  const auto host = url->find("host=");
  ASSERT_NE(host, std::string::npos) << *url;
  const auto end = url->find('&', host);
  const std::string cluster = url->substr(host + 5, end - host - 5);
  const std::string dir = server::testing::NewTempDir();
  StoreRelay relay(cluster + "/.s.PGSQL.5432", dir);
  const std::string relayed = url->substr(0, host + 5) + dir + url->substr(end);

  core::Config config;
  config.server.log_level = "off";
  config.server.health_timeout_ms = 200;
  core::Service service(config, store::OpenStore(relayed), std::make_shared<core::ManualClock>(),
                        1);
  auto healthz = [&] { return service.Handle({.method = "GET", .target = "/healthz"}); };
  auto until_healthy = [&] {
    int status = 0;
    for (int i = 0; i < 100 && status != 200; ++i) status = healthz().status;
    return status;
  };
  EXPECT_EQ(healthz().status, 200);

  relay.Set(StoreRelay::Mode::kDown);
  const auto down = healthz();
  EXPECT_EQ(down.status, 503);
  EXPECT_TRUE(down.body.starts_with("store unavailable: ")) << down.body;
  EXPECT_GT(down.body.size(), std::string("store unavailable: \n").size()) << down.body;
  relay.Set(StoreRelay::Mode::kPass);
  EXPECT_EQ(until_healthy(), 200);

  relay.Set(StoreRelay::Mode::kHang);
  const auto hung = healthz();
  EXPECT_EQ(hung.status, 503);
  EXPECT_NE(hung.body.find("no answer within 200 ms"), std::string::npos) << hung.body;
  relay.Set(StoreRelay::Mode::kPass);
  EXPECT_EQ(until_healthy(), 200);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace server
