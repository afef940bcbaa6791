// velotrix-load's simulated players against the real server on its real store: every request
// answered as the game expects and no rule of the server broken (balances, repeated uuids).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
  o.connections = 4;  // shared connections: requests wait for a free one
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
