// The plausibility limits with their defaults, through the real server: level-ups that the
// saved board or the time since the previous one cannot explain, invitations between accounts
// that never played; and a real player's pace, which never meets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/players.h"
#include "server/rules/plausibility.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

using nlohmann::json;

TestServerOptions Defaults(std::function<void(rules::PlausibilityRules&)> edit = {}) {
  return {.configure = [edit](core::Config& c) {
    c.rules.plausibility = rules::PlausibilityRules{};
    if (edit) edit(c.rules.plausibility);
  }};
}

std::string Board(int best_car) {
  return R"({"listCars":[{"index":)" + std::to_string(best_car) +
         R"(,"parkingIndex":0}],"listBoxes":[]})";
}

json Save(const std::string& board) {
  return {{"gameInfo", board},    {"goodsInfo", nullptr}, {"useCarId", -1}, {"coin", "1000"},
          {"earningsSpeed", "0"}, {"speedCountDown", 0},  {"boxNum", 0}};
}

HttpResult LevelUp(TestServer& server, const Player& p, int level, bool doubled = true) {
  return server.Call(p, "/velotrixGame/updateLevel",
                     {{"carLevel", level}, {"isDouble", doubled}, {"uuid", server.NewGuid()}});
}

TEST(RulesPlausibilityTest, LevelUpsThatTheBoardOrTheClockCannotExplainAreRefused) {
  TestServer server(Defaults());
  const Player p = server.StartUp();
  // A fresh guest with an empty board claims every level, doubled, in about 7 seconds.
  int accepted = 0;
  for (int level = 1; level <= 87; ++level) {
    server.clock().AdvanceSeconds(level % 12 == 0 ? 1 : 0);
    auto reply = LevelUp(server, p, accepted + 1);
    if (reply.code() == 1)
      ++accepted;
    else
      EXPECT_FALSE(reply.msg().empty());
  }
  EXPECT_LE(accepted, 4);

  // The reasons, one by one: too soon after the previous one, and a board that is behind.
  TestServer fresh(Defaults());
  const Player q = fresh.StartUp();
  EXPECT_EQ(LevelUp(fresh, q, 1).msg(),
            "That level-up came too soon. Please try again in a moment.");
  fresh.clock().AdvanceSeconds(1);
  EXPECT_EQ(LevelUp(fresh, q, 1).code(), 1);
  for (int level = 2; level <= 4; ++level) {
    fresh.clock().AdvanceSeconds(60);
    EXPECT_EQ(LevelUp(fresh, q, level).code(), 1) << level;  // within the slack of the board
  }
  fresh.clock().AdvanceSeconds(60);
  auto behind = LevelUp(fresh, q, 5);
  EXPECT_EQ(behind.code(), 0);
  EXPECT_EQ(behind.msg(), "Your saved cars cannot reach this level yet. Please restart the game.");
  // A gift box counts with its car.
  ASSERT_EQ(fresh
                .Call(q, "/velotrixGame/saveGameInfo",
                      Save(R"({"listCars":[],"listBoxes":[{"BoxIndex":1,"parkingIndex":2}]})"))
                .code(),
            1);
  EXPECT_EQ(LevelUp(fresh, q, 5).code(), 1);
}

TEST(RulesPlausibilityTest, APlayersOwnPaceNeverMeetsTheLimits) {
  TestServer server(Defaults());
  const Player p = server.StartUp();
  // The game saves after every level-up; each new level takes at least a merge more than the
  // last (here: the level's number of seconds and two more, far quicker than the economy
  // allows), and a save is sometimes lost.
  server.clock().AdvanceSeconds(5);
  for (int level = 1; level <= 87; ++level) {
    auto reply = LevelUp(server, p, level, level % 2 == 0);
    ASSERT_EQ(reply.code(), 1) << level << ": " << reply.body;
    if (level % 7 != 0) {
      ASSERT_EQ(server.Call(p, "/velotrixGame/saveGameInfo", Save(Board(level))).code(), 1);
    }
    server.clock().AdvanceSeconds(level + 2);
  }
}

TEST(RulesPlausibilityTest, InvitationsPayOnlyOnceTheInviteeHasPlayed) {
  TestServer server(Defaults([](rules::PlausibilityRules& r) {
    r.board_levels_below = 0;
    r.level_up_base_ms = 0;
    r.level_up_ms_per_level = 0;
  }));
  const int required = rules::PlausibilityRules{}.invite_min_level;
  const Player a = server.StartUp();
  const Player b = server.StartUp();
  server.store().Transact([&](store::Tx& tx) {
    for (const Player* p : {&a, &b}) {
      core::Players(tx).SetAccount(p->uid, "acct-" + std::to_string(p->uid), "Tester", "", "1");
    }
  });
  const std::int64_t a_gold = server.Gold(a.uid), b_gold = server.Gold(b.uid);
  // Two fresh accounts enter each other's codes: accepted, but nobody is paid yet.
  for (const auto& [who, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    auto reply = server.Call(*who, "/userCenter/invite",
                             {{"inviteCode", other->user_info["inviteCode"]},
                              {"uuid", server.NewGuid()},
                              {"languageCode", 1}});
    ASSERT_EQ(reply.code(), 1) << reply.body;
    EXPECT_EQ(reply.data()["reward"], 0);
    EXPECT_NE(reply.msg().find("level " + std::to_string(required + 1)), std::string::npos)
        << reply.msg();
  }
  EXPECT_EQ(server.Gold(a.uid), a_gold);
  EXPECT_EQ(server.Gold(b.uid), b_gold);
  auto view = server.Call(b, "/userCenter/inviteView", {{"languageCode", 1}});
  EXPECT_EQ(view.data()["inviteInfo"]["inviteReward"], 0) << view.body;

  // A plays up to the required level: its invitation is paid then, to both sides, once.
  std::int64_t level_gold = 0;
  for (int level = 1; level <= required + 1; ++level) {
    const std::int64_t before = server.Gold(a.uid);
    ASSERT_EQ(LevelUp(server, a, level, false).code(), 1);
    const std::int64_t gained = server.Gold(a.uid) - before;
    level_gold += gained;
    const bool paid_now = server.Gold(b.uid) != b_gold;
    EXPECT_EQ(paid_now, level >= required) << level;
  }
  const auto& invite = server.config().rules.account.invite;
  EXPECT_EQ(server.Gold(b.uid), b_gold + invite.inviter_reward);
  EXPECT_EQ(server.Gold(a.uid), a_gold + level_gold);
  EXPECT_GE(level_gold, invite.invitee_reward);
}

}  // namespace
}  // namespace server::testing
