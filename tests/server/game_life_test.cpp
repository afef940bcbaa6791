// One whole game life against the server through the real HTTP stack and codec, with the
// requests the game sends in the order it sends them: start-up, the tutorial's save, level-ups,
// speed-ups, a flying gift, the wheel, the sign-in, a task claim, the claw machine, a shop
// video, the login, a cash-out and its review, an invitation and the contact page. The gold
// the answers announce must be the gold the ledger holds at every step.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "server/admin/admin.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

using nlohmann::json;

// The game's shop text with `bought` purchases of the first car.
std::string Shop(const json& shop, int bought) {
  json list = json::parse(shop.get<std::string>());
  list[0]["level"] = list[0]["level"].get<int>() + bought;
  return list.dump();
}

json Save(const std::string& board, const std::string& shop) {
  return {{"gameInfo", board},    {"goodsInfo", shop},   {"useCarId", 0}, {"coin", "880"},
          {"earningsSpeed", "6"}, {"speedCountDown", 0}, {"boxNum", 0}};
}

int Admin(TestServer& server, const std::vector<std::string>& words, std::string* out = nullptr) {
  std::ostringstream o, e;
  const int status =
      admin::RunAdminCommand(words, server.store(), server.clock().NowSeconds(), o, e);
  if (out) *out = o.str();
  EXPECT_EQ(status, 0) << e.str();
  return status;
}

// The game's login: the provider's sign-in, its proof inside "userInfo", then the start-up again,
// which brings the new token.
Player LogIn(TestServer& server, const Player& player, const std::string& name) {
  auto signin = server.Request("POST", "/idp/signin",
                               json{{"name", name}, {"password", "long enough"}}.dump(), {},
                               "application/json");
  EXPECT_EQ(signin.status, 200) << signin.body;
  const std::string proof = signin.json.value("access_token", "");
  const json me = server
                      .Request("GET", "/idp/me?fields=id,name,picture", "",
                               {{"Authorization", "Bearer " + proof}})
                      .json;
  const json inner = {{"uid", player.uid},    {"tpid", me["id"]},
                      {"tpname", me["name"]}, {"tpIcon", me["picture"]["data"]["url"]},
                      {"tptype", "1"},        {"tpToken", proof}};
  auto login =
      server.Call(player, "/comm/login", {{"userInfo", inner.dump()}, {"languageCode", 1}});
  EXPECT_EQ(login.code(), 1) << login.body;
  EXPECT_EQ(login.data()["loginUser"]["uid"], player.uid);
  Player again = server.StartUp(player.device_id);
  EXPECT_EQ(again.user_info["loginState"], 1);
  EXPECT_NE(again.token, player.token);
  return again;
}

TEST(GameLife, AWholeLifeAgainstTheServer) {
  TestServer server;
  const std::string device = "5a0c7e21-3b4d-4f6a-8c9e-0a1b2c3d4e5f";

  // Loading scene: start-up, game state, speed-up, claw machine and tasks.
  Player p = server.StartUp(device);
  EXPECT_EQ(p.start_data["isNewUser"], 1);
  EXPECT_GT(p.start_data["boxNum"].get<int>(), 0);
  EXPECT_EQ(p.user_info["loginState"], 0);
  std::int64_t gold = p.user_info["bullion"];
  auto info = server.Call(p, "/velotrixGame/userGameInfo");
  ASSERT_EQ(info.code(), 1) << info.body;
  const json shop = info.data()["goodsInfo"];
  ASSERT_EQ(json::parse(shop.get<std::string>()).size(), 88u);
  ASSERT_EQ(server.Call(p, "/velotrixReward/userSpeedInfo").code(), 1);
  ASSERT_EQ(server.Call(p, "/velotrixReward/grabCarView").code(), 1);
  ASSERT_EQ(server.Call(p, "/velotrixGame/TaskCenter/dailyTaskView").code(), 1);

  // The tutorial: purchases, merges, then a save and the first level-ups (one doubled).
  const std::string board = R"({"listCars":[{"index":1,"parkingIndex":0}],"listBoxes":[]})";
  ASSERT_EQ(server.Call(p, "/velotrixGame/saveGameInfo", Save(board, Shop(shop, 4))).code(), 1);
  for (int level = 1; level <= 10; ++level) {
    const bool doubled = level == 1;
    auto up = server.Call(p, "/velotrixGame/updateLevel",
                          {{"carLevel", level}, {"uuid", server.NewGuid()}, {"isDouble", doubled}});
    ASSERT_EQ(up.code(), 1) << level << ": " << up.body;
    EXPECT_NE(up.data()["nextReward"].get<std::string>().find('#'), std::string::npos);
    // The reward announced for this level is what the ledger gains.
    const std::string announced = info.data()["nextReward"];
    const std::int64_t plain = std::stoll(announced.substr(0, announced.find('#')));
    const std::int64_t extra = std::stoll(announced.substr(announced.find('#') + 1));
    gold += plain + (doubled ? extra : 0);
    EXPECT_EQ(server.Gold(p.uid), gold) << level;
    info = up;
  }
  p = server.StartUp(device);
  EXPECT_EQ(p.start_data["isNewUser"], 0);
  EXPECT_EQ(p.user_info["userLevel"], 10);

  // Speed-ups by video and by gold.
  const json speed = server.Call(p, "/velotrixReward/userSpeedInfo").data()["speedInfo"];
  ASSERT_EQ(
      server.Call(p, "/velotrixReward/userSpeed", {{"uuid", server.NewGuid()}, {"type", 1}}).code(),
      1);
  ASSERT_EQ(
      server.Call(p, "/velotrixReward/userSpeed", {{"uuid", server.NewGuid()}, {"type", 2}}).code(),
      1);
  gold -= speed["coin"].get<std::int64_t>();
  EXPECT_EQ(server.Gold(p.uid), gold);

  // A flying gift.
  ASSERT_EQ(server.Call(p, "/velotrixReward/boxInfo", {{"uuid", server.NewGuid()}}).code(), 1);
  ASSERT_EQ(server.Call(p, "/velotrixReward/boxReward", {{"uuid", server.NewGuid()}}).code(), 1);

  // The wheel: gold slots are credited, coins and red boxes are the game's.
  ASSERT_EQ(server.Call(p, "/roulette/item", {{"languageCode", 1}}).code(), 1);
  auto spin =
      server.Call(p, "/roulette/getLuckyReward", {{"uuid", server.NewGuid()}, {"languageCode", 1}});
  ASSERT_EQ(spin.code(), 1) << spin.body;
  const int type = spin.data()["item"]["rewardType"];
  if (type != 2 && type != 3) gold += spin.data()["item"]["rewardNum"].get<std::int64_t>();
  EXPECT_EQ(spin.data()["luckyCount"], 1);
  EXPECT_EQ(server.Gold(p.uid), gold);

  // The sign-in of the first day.
  auto week = server.Call(p, "/velotrixReward/signView", {{"languageCode", 1}});
  ASSERT_EQ(week.code(), 1);
  const json day1 = week.data()["signList"][0];
  EXPECT_EQ(day1["signStatus"], 1);
  ASSERT_EQ(server
                .Call(p, "/velotrixReward/sign",
                      {{"signDay", 1}, {"uuid", server.NewGuid()}, {"languageCode", 1}})
                .code(),
            1);
  gold += day1["signReward"].get<std::int64_t>();
  EXPECT_EQ(server.Gold(p.uid), gold);
  EXPECT_EQ(server.Call(p, "/velotrixReward/signView", {{"languageCode", 1}})
                .data()["signList"][0]["signStatus"],
            2);

  // The claw machine, by video and by gold.
  const json claw = server.Call(p, "/velotrixReward/grabCarView").data()["GrabCarInfo"];
  for (int play : {1, 2}) {
    auto grab =
        server.Call(p, "/velotrixReward/grabReward", {{"uuid", server.NewGuid()}, {"type", play}});
    ASSERT_EQ(grab.code(), 1) << grab.body;
    const int car = grab.data()["rewardCar"];
    EXPECT_TRUE(car >= 0 && car < 10) << car;
  }
  gold -= claw["coin"].get<std::int64_t>();
  EXPECT_EQ(server.Gold(p.uid), gold);

  // A shop video.
  const json offer = server.Call(p, "/velotrixReward/gameVideoView").data()["shopVideoInfo"][0];
  ASSERT_EQ(server
                .Call(p, "/velotrixReward/gameVideoReward",
                      {{"rewardType", offer["rewardType"]},
                       {"type", offer["type"]},
                       {"uuid", server.NewGuid()}})
                .code(),
            1);
  gold += offer["reward"].get<std::int64_t>();
  EXPECT_EQ(server.Gold(p.uid), gold);

  // Every finished task is claimed once; the list then shows it received.
  auto tasks = server.Call(p, "/velotrixGame/TaskCenter/dailyTaskView");
  std::set<int> claimed;
  for (const char* list : {"dailyTaskList", "gameTaskList"}) {
    for (const json& task : tasks.data()[list]) {
      if (task["finished"] != 1 || task["received"] != 0) continue;
      auto claim = server.Call(p, "/velotrixGame/TaskCenter/taskReward",
                               {{"uuid", server.NewGuid()},
                                {"taskId", task["taskId"]},
                                {"taskType", std::string(list) == "dailyTaskList" ? 1 : 2}});
      ASSERT_EQ(claim.code(), 1) << claim.body;
      gold += task["rewardNum"].get<std::int64_t>();
      claimed.insert(task["taskId"].get<int>());
    }
  }
  // The default tasks this life finished: the sign-in, two speed-ups, a claw play, level 10.
  EXPECT_EQ(claimed, (std::set<int>{1, 4, 5, 101}));
  EXPECT_EQ(server
                .Call(p, "/velotrixGame/TaskCenter/taskReward",
                      {{"uuid", server.NewGuid()}, {"taskId", 1}, {"taskType", 1}})
                .code(),
            0);
  EXPECT_EQ(server.Gold(p.uid), gold);

  // A cash-out needs a login first.
  auto platforms = server.Call(p, "/userCenter/exchangeView", {{"languageCode", 1}});
  ASSERT_EQ(platforms.code(), 1);
  json paypal;
  for (const json& card : platforms.data()["allCards"]) {
    if (card["id"] == 2) paypal = card;
  }
  ASSERT_FALSE(paypal.is_null());
  const json item = paypal["cardItems"][1];
  const json cashout = {{"receiveAccounts", "player@example.com"},
                        {"cardId", paypal["cardId"]},
                        {"itemId", item["id"]},
                        {"languageCode", 1}};
  json request = cashout;
  request["uuid"] = server.NewGuid();
  EXPECT_EQ(server.Call(p, "/userCenter/exchange", request).code(), 3);

  // The login.
  p = LogIn(server, p, "racer");

  // Not enough gold yet (code 2); an operator grants some, and the request goes under review.
  request["uuid"] = server.NewGuid();
  EXPECT_EQ(server.Call(p, "/userCenter/exchange", request).code(), 2);
  const std::int64_t price = item["point"];
  Admin(server, {"grant", std::to_string(p.uid), std::to_string(2 * price), "--reason", "event"});
  gold += 2 * price;
  request["uuid"] = server.NewGuid();
  auto asked = server.Call(p, "/userCenter/exchange", request);
  ASSERT_EQ(asked.code(), 1) << asked.body;
  gold -= price;
  EXPECT_EQ(server.Gold(p.uid), gold);
  auto records = server.Call(p, "/userCenter/exchangeLog", {{"languageCode", 1}});
  ASSERT_EQ(records.code(), 1);
  ASSERT_EQ(records.data()["exchangeLog"].size(), 1u);
  EXPECT_EQ(records.data()["exchangeLog"][0]["exchangeStatus"], 0);
  const std::string id = std::to_string(records.data()["exchangeLog"][0]["gameType"].get<int>());

  // The operator sees it, approves it; nothing is paid twice and nothing comes back.
  std::string listed;
  Admin(server, {"cashouts"}, &listed);
  EXPECT_NE(listed.find("player@example.com"), std::string::npos) << listed;
  Admin(server, {"approve", id});
  records = server.Call(p, "/userCenter/exchangeLog", {{"languageCode", 1}});
  EXPECT_EQ(records.data()["exchangeLog"][0]["exchangeStatus"], 1);
  EXPECT_EQ(server.Gold(p.uid), gold);

  // The wallet and the balance history read the same ledger.
  auto wallet = server.Call(p, "/userCenter/MyWallet");
  ASSERT_EQ(wallet.code(), 1);
  EXPECT_EQ(wallet.data()["userBullion"], gold);
  auto history = server.Call(p, "/userCenter/cashLogHistory", {{"languageCode", 1}});
  ASSERT_EQ(history.code(), 1);
  EXPECT_EQ(history.data()["cashList"][0]["rewardName"], "-" + std::to_string(price));

  // A friend enters this player's code: both sides are rewarded once.
  auto invite = server.Call(p, "/userCenter/inviteView", {{"languageCode", 1}});
  ASSERT_EQ(invite.code(), 1);
  const std::string code = invite.data()["inviteInfo"]["inviteCode"];
  const Player friend_ = LogIn(server, server.StartUp(), "friend");
  const std::int64_t inviter_before = server.Gold(p.uid);
  auto entered =
      server.Call(friend_, "/userCenter/invite",
                  {{"inviteCode", code}, {"uuid", server.NewGuid()}, {"languageCode", 1}});
  ASSERT_EQ(entered.code(), 1) << entered.body;
  EXPECT_EQ(server.Gold(p.uid),
            inviter_before + server.config().rules.account.invite.inviter_reward);
  EXPECT_EQ(server.Gold(friend_.uid), entered.data()["reward"].get<std::int64_t>());

  // The contact page and its privacy page.
  auto contacts = server.Post("/userCenter/contactUs", {{"languageCode", 1}});
  ASSERT_EQ(contacts.code(), 1);
  EXPECT_EQ(server.Request("GET", contacts.data()["privacyPolicyUrl"].get<std::string>()).status,
            200);
}

}  // namespace
}  // namespace server::testing
