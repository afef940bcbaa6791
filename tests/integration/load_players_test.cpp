// velotrix-load's simulated players against the real server on its real store: every request
// answered as the game expects and no rule of the server broken (balances, repeated uuids).
#include <gtest/gtest.h>

// Boost 1.74's asio needs <utility> before it.
#include <utility>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/load/simulation.h"
#include "server/core/settings.h"
#include "tests/server/support/harness.h"

namespace {

using server::testing::TestServer;

TEST(LoadPlayers, PlayAgainstTheServerWithoutErrorsOrBrokenRules) {
  TestServer server({.configure = [](server::core::Config& c) {
    // Every simulated player comes from 127.0.0.1, and plays fast.
    c.server.max_connections_per_address = 10000;
    c.server.address_rate_limit_per_minute = 1000000;
    c.server.address_rate_limit_burst = 1000000;
    c.server.rate_limit_per_minute = 1000000;
    c.server.rate_limit_burst = 1000000;
    c.server.idp_registrations_per_hour = 1000000;
    // Enough starting gold for cash-outs and bought speed-ups and claw plays.
    c.rules.new_player.gold = 6000;
  }});

  load::Options o;
  o.port = server.port();
  o.players = 12;
  o.duration_seconds = 4;
  o.ramp_seconds = 0.5;
  o.pace = 0.01;
  o.replay_share = 0.3;  // many repeated uuids
  o.account_share = 0.5;
  o.connections = 4;       // shared connections: requests wait for a free one
  o.source_addresses = 3;  // from 127.0.1.0, 127.0.1.1 and 127.0.1.2
  o.threads = 2;
  o.seed = 3;
  const load::Report r = load::Run(o);

  EXPECT_EQ(r.errors, 0u) << load::TableText(r);
  EXPECT_EQ(r.RuleBreaks(), 0u) << load::TableText(r);
  EXPECT_EQ(r.players_started, 12);
  auto kind = [&](const std::string& name) {
    auto it = std::find_if(r.kinds.begin(), r.kinds.end(),
                           [&](const load::KindReport& k) { return k.name == name; });
    return it == r.kinds.end() ? std::uint64_t{0} : it->requests;
  };
  EXPECT_GE(kind("start-up"), 12u);
  EXPECT_GT(r.balance_checks, 0u);

  // The report's JSON names what the table shows.
  const auto j = load::ToJson(r);
  EXPECT_EQ(j["requests"], r.requests);
  EXPECT_EQ(j["errors"], 0);
  EXPECT_TRUE(j["rule_breaks"].empty());
}

// A stand-in server that breaks the rules on purpose: a start-up balance below zero, a wallet
// that disagrees with what the answers paid, and a wheel spin answered differently when its
// uuid comes again. Every other path answers code 1 with no data.
class RuleBreakingServer {
 public:
  RuleBreakingServer() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~RuleBreakingServer() {
    stopping_ = true;
    // A connection of its own wakes the accept that waits.
    boost::system::error_code ec;
    boost::asio::ip::tcp::socket wake(io_);
    wake.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
    wake.close(ec);
    for (auto& t : connections_) t.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  void Serve() {
    while (!stopping_) {
      boost::asio::ip::tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stopping_) return;
      connections_.emplace_back([this, s = std::move(socket)]() mutable { Answer(s); });
    }
  }
  void Answer(boost::asio::ip::tcp::socket& socket) {
    namespace http = boost::beast::http;
    boost::beast::flat_buffer buffer;
    boost::system::error_code ec;
    while (!stopping_) {
      http::request<http::string_body> request;
      http::read(socket, buffer, request, ec);
      if (ec) return;
      const std::string path(request.target());
      std::string body = R"({"code":1,"msg":"","data":{}})";
      if (path == "/comm/appstart") {
        body = R"({"code":1,"msg":"","data":{"isNewUser":1,"boxNum":0,"userInfo":{"uid":)" +
               std::to_string(++uids_) +
               R"(,"token":"t","userLevel":0,"loginState":0,"bullion":-5}}})";
      } else if (path == "/userCenter/MyWallet") {
        body = R"({"code":1,"msg":"","data":{"userBullion":999}})";
      } else if (path == "/roulette/item") {
        body =
            R"({"code":1,"msg":"","data":{"luckRoundInfo":{"luckyCount":0,"luckyRoundDiskCount":1000}}})";
      } else if (path == "/roulette/getLuckyReward") {
        body =
            R"({"code":1,"msg":"spin )" + std::to_string(++spins_) +
            R"(","data":{"item":{"id":1,"rewardType":1,"rewardNum":10},"luckyCount":1,"luckyRoundDiskCount":1000}})";
      }
      http::response<http::string_body> response{http::status::ok, request.version()};
      response.set(http::field::content_type, "application/json");
      response.keep_alive(true);
      response.body() = body;
      response.prepare_payload();
      http::write(socket, response, ec);
      if (ec) return;
    }
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> uids_{0}, spins_{0};
  std::thread thread_;
  std::vector<std::thread> connections_;
};

TEST(LoadPlayers, AnswersThatBreakTheRulesAreReported) {
  RuleBreakingServer server;
  load::Options o;
  o.port = server.port();
  o.players = 2;
  o.duration_seconds = 2;
  o.ramp_seconds = 0;
  o.pace = 0;
  o.replay_share = 1;
  o.account_share = 0;
  o.threads = 1;
  const load::Report r = load::Run(o);
  EXPECT_GT(r.rule_breaks.count("negative balance"), 0u) << load::TableText(r);
  EXPECT_GT(r.rule_breaks.count("repeated uuid answered differently"), 0u) << load::TableText(r);
  EXPECT_GT(r.rule_breaks.count("balance differs from the gold paid") +
                r.rule_breaks.count("reward paid twice for one uuid"),
            0u)
      << load::TableText(r);
  EXPECT_FALSE(load::ToJson(r)["rule_break_examples"].empty());
}

TEST(LoadPlayers, ServerAddresses) {
  std::string host;
  std::uint16_t port = 0;
  EXPECT_TRUE(load::ParseServerAddress("http://127.0.0.1:8640", host, port));
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, 8640);
  EXPECT_TRUE(load::ParseServerAddress("localhost:80/", host, port));
  EXPECT_EQ(host, "localhost");
  for (const char* bad : {"https://x:1", "http://x", "http://x:0", "http://x:99999", "x:1a"}) {
    EXPECT_FALSE(load::ParseServerAddress(bad, host, port)) << bad;
  }
}

}  // namespace
