// Every path against members of every wrong kind: the server answers each request with an
// answer or a one-line HTTP 400, never an internal error, and stays up.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Sends each registered route 12 requests whose members are drawn at random from a list of
// ill-fitting values, and accepts only status 200 or 400. One player makes all the calls, and a
// health check at the end shows that the server still answers.
TEST(CoreBadMembersTest, NoMemberOfAnyKindMakesAnInternalError) {
  TestServer server({.configure = [](core::Config& c) {
    // Both limits are raised so that this many calls from one player and address reach the routes
    // instead of the rate limiter.
    c.server.rate_limit_burst = 1'000'000;
    c.server.address_rate_limit_burst = 1'000'000;
  }});
  const Player p = server.StartUp();
  const std::vector<std::string> members = {
      "carLevel",      "isDouble",       "type",      "signDay",  "taskId",
      "taskType",      "rewardType",     "cardId",    "itemId",   "receiveAccounts",
      "inviteCode",    "gameInfo",       "goodsInfo", "useCarId", "coin",
      "earningsSpeed", "speedCountDown", "boxNum",    "userInfo", "languageCode"};
  const std::vector<json> values = {
      nullptr,
      true,
      -1,
      0,
      87,
      88,
      4294967296LL,
      1e300,
      -0.5,
      "",
      "x",
      "12",
      "-3",
      std::string(3000, '9'),
      json::array(),
      json::object(),
      json::array({1, "a"}),
      R"({"listCars":[{"index":0,"parkingIndex":0},{"index":1,"parkingIndex":0}],"listBoxes":[]})",
      R"([{"id":1}])",
      R"({"uid":1,"tpid":"1","tpToken":"a.b"})"};
  // A fixed seed repeats the same draws on each run, as long as the routes, members and values
  // stay the same.
  std::mt19937 random(11);
  for (const auto& [path, route] : server.service().router().routes()) {
    for (int round = 0; round < 12; ++round) {
      json request = {{"uuid", server.NewGuid()}};
      for (const std::string& m : members) {
        // About a third of the 20 members, some 7 per request, are set; the rest stay absent, so
        // missing members are tried too.
        if (random() % 3 == 0) request[m] = values[random() % values.size()];
      }
      auto reply = server.Call(p, path, request);
      EXPECT_TRUE(reply.status == 200 || reply.status == 400)
          << path << " " << request.dump() << " -> " << reply.status << " " << reply.body;
      if (reply.status == 400) {
        // The first newline must also be the last character: "bad\n" has size 4 and its newline at
        // 3.
        EXPECT_EQ(reply.body.find('\n'), reply.body.size() - 1) << path << ": one line";
      }
    }
  }
  EXPECT_EQ(server.Request("GET", "/healthz").status, 200);
}

}  // namespace
}  // namespace server::testing
