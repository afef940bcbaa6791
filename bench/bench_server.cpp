// Requests per second and latency (median, p99) of a save and of a reward claim (a wheel spin)
// over loopback, with 1 and 64 kept-alive connections, against the real server and its SQLite
// store. Arguments: connections, and whether the store syncs every commit to disk (full_sync).
// The requests are the game's own: a save carries an 11-car board and the player's full
// 88-entry shop, a claim a fresh uuid. `make bench-server` compares the server with nginx and
// raw SQLite.
#include <benchmark/benchmark.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "game/core/records.h"
#include "protocol/form.h"
#include "protocol/requests.h"
#include "server/core/clock.h"
#include "server/core/service.h"
#include "server/http/http_server.h"
#include "server/store/store.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using nlohmann::json;

// Worker threads send for this long. The rate is later divided by this nominal length, so a
// request begun just before the end counts in full although its answer comes after it.
constexpr auto kRunTime = std::chrono::seconds(1);

class Connection {
 public:
  // The stream is built from io_, and members are initialised in declaration order, so io_ has to
  // stay declared before stream_.
  explicit Connection(std::uint16_t port) : stream_(io_) {
    stream_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }
  // One form POST on the kept-alive connection; the answer body.
  std::string Post(const std::string& path, const std::string& token, const std::string& body) {
    // Version 11 is HTTP/1.1, where a connection stays open unless one side asks to close it; that
    // is what lets one stream_ serve call after call.
    bhttp::request<bhttp::string_body> req(bhttp::verb::post, path, 11);
    req.set(bhttp::field::host, "127.0.0.1");
    req.set(bhttp::field::content_type, "application/x-www-form-urlencoded");
    req.set("APP", "8");
    req.set("Token", token);
    req.set("languageCode", "1");
    req.set("appVersion", "1.0.0");
    req.body() = body;
    req.prepare_payload();
    bhttp::write(stream_, req);
    bhttp::response<bhttp::string_body> res;
    // The buffer is a member because a read may take in more bytes than the current answer holds,
    // and those have to be there for the next call. A failed write or read throws.
    bhttp::read(stream_, buffer_, res);
    return res.body();
  }

 private:
  asio::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
};

template <typename T>
std::string Form(const std::string& key, const T& request,
                 const protocol::FormFields& before = {}) {
  return protocol::EncodeForm(protocol::RequestForm(key, request, before));
}

// The number fills the last group as 12 hex digits: 1000000 gives
// 00000000-0000-4000-8000-0000000f4240. That is 36 characters and the terminating null, which fits
// the 40 bytes for values below 2^48.
std::string Guid(std::uint64_t n) {
  char text[40];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llx",
                static_cast<unsigned long long>(n));
  return text;
}

void Run(benchmark::State& state, bool claim) {
  const int connections = static_cast<int>(state.range(0));
  const bool full_sync = state.range(1) != 0;
  std::random_device rd;
  const auto dir =
      std::filesystem::temp_directory_path() / ("velotrix-bench-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  {
    // The inner block ends the server and the store before the folder is removed below, so the
    // database file is closed by then.
    server::core::Config config;
    config.server.log_level = "off";
    // The limits are raised far above what a run sends, since the clients share one address and,
    // with one connection, a single player makes all the spins.
    config.server.rate_limit_burst = 1'000'000;
    config.server.rate_limit_per_minute = 1'000'000;
    config.rules.wheel.spins_per_day = 100'000;
    server::store::SqliteOptions sqlite;
    sqlite.full_sync = full_sync;
    server::core::Service service(
        config, server::store::OpenSqliteStore((dir / "store.sqlite").string(), sqlite),
        std::make_shared<server::core::SystemClock>(), 1);
    server::http::HttpServer http(service, service.config().server);
    // Port 0 lets the system pick a free port; the value returned is the one the clients connect
    // to.
    const std::uint16_t port = http.Start("127.0.0.1", 0);
    const std::string key = service.config().server.aes_key;

    struct Client {
      std::int64_t uid = 0;
      std::string token;
      std::vector<game::StoreCar> shop;
      std::vector<double> latencies;
    };
    std::vector<Client> clients(static_cast<std::size_t>(connections));
    for (int i = 0; i < connections; ++i) {
      // This connection serves the set-up of one player and closes at the end of the pass. The
      // measured threads open their own.
      Connection c(port);
      auto answer =
          json::parse(c.Post("/comm/appstart", "",
                             Form(key, protocol::LanguageRequest{1},
                                  {{"device", json{{"deviceId", Guid(1000000 + i)}}.dump()}})));
      Client& client = clients[static_cast<std::size_t>(i)];
      client.uid = answer["data"]["userInfo"]["uid"];
      client.token = answer["data"]["userInfo"]["token"];
      const json info = json::parse(
          c.Post("/velotrixGame/userGameInfo", client.token,
                 Form(key, protocol::GetUserGameInfoRequest{static_cast<int>(client.uid)})));
      client.shop = game::ReadGoodsInfoValue(info["data"]["goodsInfo"])
                        .value.value_or(std::vector<game::StoreCar>{});
    }

    // Shared by the threads, so each request gets a number of its own, from which the claim's uuid
    // or the save's varying content is derived.
    std::atomic<std::uint64_t> sequence{0};
    std::atomic<std::uint64_t> failures{0};
    for (auto _ : state) {
      std::vector<std::thread> threads;
      const auto until = std::chrono::steady_clock::now() + kRunTime;
      for (auto& client : clients) {
        // A thread writes only to its own client's latencies, so they need no lock. The clients
        // vector must not grow while threads hold references into it.
        threads.emplace_back([&, until] {
          Connection c(port);
          while (std::chrono::steady_clock::now() < until) {
            const std::uint64_t n = ++sequence;
            std::string path, body;
            if (claim) {
              path = "/roulette/getLuckyReward";
              body = Form(
                  key, protocol::UidUuidLanguageRequest{static_cast<int>(client.uid), Guid(n), 1});
            } else {
              path = "/velotrixGame/saveGameInfo";
              game::SaveObject board;
              for (int s = 0; s < 11; ++s) {
                // The cars shift with the request number: for n = 5 the spaces 0 to 10 hold 5 to
                // 11 and then 0 to 3.
                board.listCars.push_back({static_cast<int>((n + s) % 12), s});
              }
              std::vector<game::StoreCar> shop = client.shop;
              // Adding 0, 1 or 2 to the levels makes the shop differ between consecutive saves
              // while its size stays the same.
              for (auto& e : shop) e.level += static_cast<int>(n % 3);
              protocol::SaveGameInfoRequest save;
              save.uid = static_cast<int>(client.uid);
              save.gameInfo = game::WriteGameInfo(board);
              save.goodsInfo = game::WriteGoodsInfo(shop);
              save.useCarId = 0;
              save.coin = std::to_string(100000 + n);
              save.earningsSpeed = "42";
              body = Form(key, save);
            }
            // The clock starts after the form is encoded, so the client's own encryption is
            // outside the latency. It still takes time from the loop and so lowers the request
            // rate.
            const auto start = std::chrono::steady_clock::now();
            const std::string answer = c.Post(path, client.token, body);
            client.latencies.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
            if (answer.find("\"code\":1") == std::string::npos) ++failures;
          }
        });
      }
      // The latencies are read below without a lock, which is sound only once the threads have
      // ended.
      for (auto& t : threads) t.join();
    }
    std::vector<double> all;
    for (auto& c : clients) all.insert(all.end(), c.latencies.begin(), c.latencies.end());
    std::sort(all.begin(), all.end());
    const double seconds =
        std::chrono::duration<double>(kRunTime).count() * static_cast<double>(state.iterations());
    state.counters["req_per_s"] = static_cast<double>(all.size()) / seconds;
    state.counters["median_us"] = all.empty() ? 0 : all[all.size() / 2];
    // Integer arithmetic picks the sample: with 200 latencies the index is 198, the second
    // largest. With no samples the figure is 0.
    state.counters["p99_us"] =
        all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    state.counters["failures"] = static_cast<double>(failures.load());
    http.Stop();
  }
  // The error_code overload keeps a failed clean-up from throwing after the figures are in.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void BM_Save(benchmark::State& state) {
  Run(state, false);
}
void BM_RewardClaim(benchmark::State& state) {
  Run(state, true);
}

// The product gives four runs: 1 and 64 connections, each with full_sync 1 and 0. One iteration is
// enough because it already lasts the whole run time, and real time is used because the work
// happens on other threads.
BENCHMARK(BM_Save)
    ->ArgsProduct({{1, 64}, {1, 0}})
    ->ArgNames({"connections", "full_sync"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewardClaim)
    ->ArgsProduct({{1, 64}, {1, 0}})
    ->ArgNames({"connections", "full_sync"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
