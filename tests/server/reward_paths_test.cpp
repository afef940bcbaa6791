// The reward paths through the real HTTP stack: wheel, sign-in, tasks, shop videos and the
// claw machine, with their limits, refusals, replays and daily resets.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "server/core/players.h"
#include "tests/server/support/harness.h"

using nlohmann::json;
using server::testing::Player;
using server::testing::TestServer;
using server::testing::TestServerOptions;

namespace {

constexpr std::int64_t kStart = 1767225600;  // 2026-01-01 08:00 in Shanghai
constexpr std::int64_t kDay = 24 * 3600;
// Not kStart + kDay: the clock starts at 08:00 local time, so the first day has 16 hours left.
constexpr std::int64_t kNextMidnight = kStart + 16 * 3600;  // 2026-01-02 00:00 in Shanghai

// Wraps an edit of the rules as server options. The edit is captured by value, because the options
// are used after this function has returned.
TestServerOptions Rules(std::function<void(server::rules::RulesConfig&)> edit) {
  TestServerOptions o;
  o.configure = [edit](server::core::Config& c) { edit(c.rules); };
  return o;
}

// Writes the level straight to the store in one transaction. Going through the level-up path would
// take one claim for each level and pay gold, which would upset the sums in the tests.
void SetLevel(TestServer& server, std::int64_t uid, int level) {
  server.store().Transact(
      [&](server::store::Tx& tx) { server::core::Players(tx).SetUserLevel(uid, level); });
}

}  // namespace

TEST(RewardPaths, WheelListsEightSlotsAndSpinsPayTheDrawnSlot) {
  // Three spins keep the loop short and make the fourth the first one over the limit.
  TestServer server(Rules([](auto& r) { r.wheel.spins_per_day = 3; }));
  Player p = server.StartUp();
  auto items = server.Call(p, "/roulette/item", {{"languageCode", 1}});
  ASSERT_EQ(items.code(), 1) << items.body;
  const json& info = items.data()["luckRoundInfo"];
  ASSERT_EQ(info["truntable"].size(), 8u);
  // Keeps the listed slots by id, so that each drawn item can be compared in full with what the
  // wheel showed.
  std::map<int, json> slots;
  for (const json& s : info["truntable"]) {
    for (const char* key : {"id", "rewardNum", "rewardType", "rewardName", "image"}) {
      EXPECT_TRUE(s.contains(key)) << key;
    }
    EXPECT_NE(s["image"].get<std::string>().find("/wheel/"), std::string::npos);
    slots[s["id"]] = s;
  }
  // The map is sorted by id, so its first and last keys give the range of ids.
  EXPECT_EQ(slots.begin()->first, 1);
  EXPECT_EQ(slots.rbegin()->first, 8);
  EXPECT_EQ(info["luckyCount"], 0);
  EXPECT_EQ(info["luckyRoundDiskCount"], 3);
  // Language 0 gives the Chinese names and 1 the English ones; the same slot is read in both.
  auto chinese = server.Call(p, "/roulette/item", {{"languageCode", 0}}, {{"languageCode", "0"}});
  EXPECT_EQ(chinese.data()["luckRoundInfo"]["truntable"][0]["rewardName"], "10金条");
  EXPECT_EQ(slots[1]["rewardName"], "10 Gold");

  std::int64_t gold = 0;
  for (int spin = 1; spin <= 3; ++spin) {
    // Kept for the retry below, which must repeat the uuid to count as the same spin.
    const std::string uuid = server.NewGuid();
    auto r = server.Call(p, "/roulette/getLuckyReward", {{"uuid", uuid}, {"languageCode", 1}});
    ASSERT_EQ(r.code(), 1) << r.body;
    const json& item = r.data()["item"];
    ASSERT_TRUE(slots.contains(item["id"]));
    EXPECT_EQ(item, slots[item["id"]]);  // the slot the wheel listed
    // luckyCount is the number of spins used today, counting up to the limit in
    // luckyRoundDiskCount. A retry does not raise it, or the next round would find a value one too
    // high.
    EXPECT_EQ(r.data()["luckyCount"], spin);
    EXPECT_FALSE(r.msg().empty());
    // The draw is random, so the expected balance is built from the items drawn. Types 2 and 3 pay
    // no gold; for example, 10 gold, then a type 2 item, then 50 gold leave 60.
    if (item["rewardType"] != 2 && item["rewardType"] != 3) gold += item["rewardNum"].get<int>();
    EXPECT_EQ(server.Gold(p.uid), gold);
    // A retried spin answers the same and pays nothing again.
    EXPECT_EQ(
        server.Call(p, "/roulette/getLuckyReward", {{"uuid", uuid}, {"languageCode", 1}}).json,
        r.json);
    EXPECT_EQ(server.Gold(p.uid), gold);
  }
  auto over =
      server.Call(p, "/roulette/getLuckyReward", {{"uuid", server.NewGuid()}, {"languageCode", 0}});
  EXPECT_EQ(over.code(), 0);
  EXPECT_FALSE(over.msg().empty());
  // The count starts again at local midnight, 16 hours after the test began.
  server.clock().SetSeconds(kNextMidnight);
  EXPECT_EQ(server.Call(p, "/roulette/item").data()["luckRoundInfo"]["luckyCount"], 0);
}

TEST(RewardPaths, WheelDrawsFollowTheConfiguredWeights) {
  TestServer server(Rules([](auto& r) {
    // With the other weights at 0, the total weight is 1 and the draw is certain. Position 4 in
    // the list is the slot with id 5, because ids start at 1.
    for (auto& s : r.wheel.slots) s.weight = 0;
    r.wheel.slots[4].weight = 1;  // 50 gold
  }));
  Player p = server.StartUp();
  auto r = server.Call(p, "/roulette/getLuckyReward", {{"uuid", server.NewGuid()}});
  ASSERT_EQ(r.code(), 1);
  EXPECT_EQ(r.data()["item"]["id"], 5);
  EXPECT_EQ(server.Gold(p.uid), 50);
}

TEST(RewardPaths, SignInWalksTheWeekAndPaysEachDayOnce) {
  TestServer server;
  Player p = server.StartUp();
  // Joins the seven statuses into one text, a digit for each day: 0 is not open yet, 1 can be
  // signed now, 2 is signed. "2100000" means day 1 is done and day 2 is open.
  auto statuses = [&] {
    auto r = server.Call(p, "/velotrixReward/signView", {{"languageCode", 1}});
    EXPECT_EQ(r.code(), 1);
    std::string out;
    for (const json& d : r.data()["signList"]) out += std::to_string(d["signStatus"].get<int>());
    return out;
  };
  // Uses a new uuid each time, so signing the same day twice is a second claim and not a retry of
  // the first.
  auto sign = [&](int day) {
    return server.Call(p, "/velotrixReward/sign",
                       {{"signDay", day}, {"uuid", server.NewGuid()}, {"languageCode", 1}});
  };
  auto view = server.Call(p, "/velotrixReward/signView", {{"languageCode", 1}});
  ASSERT_EQ(view.data()["signList"].size(), 7u);
  const json& day1 = view.data()["signList"][0];
  for (const char* key : {"id", "uid", "signDay", "signReward", "signStatus", "signRewardType"}) {
    EXPECT_TRUE(day1.contains(key)) << key;
  }
  EXPECT_EQ(day1["signDay"], 1);
  EXPECT_EQ(day1["uid"], p.uid);
  EXPECT_EQ(statuses(), "1000000");

  // Code 2 is the refusal for a day that cannot be signed now, whether it is still to come or
  // already signed.
  EXPECT_EQ(sign(2).code(), 2);
  auto signed1 = sign(1);
  EXPECT_EQ(signed1.code(), 1);
  EXPECT_FALSE(signed1.msg().empty());
  EXPECT_EQ(server.Gold(p.uid), 10);
  EXPECT_EQ(sign(1).code(), 2);
  // Signing day 1 does not open day 2 at once; it opens at the next midnight.
  EXPECT_EQ(sign(2).code(), 2);
  EXPECT_EQ(statuses(), "2000000");
  // The week has seven days, so day 8 is a malformed request and gets 400 instead of code 2.
  EXPECT_EQ(sign(8).status, 400);

  server.clock().SetSeconds(kNextMidnight);
  EXPECT_EQ(statuses(), "2100000");
  EXPECT_EQ(sign(2).code(), 1);
  // Day 1 paid 10 and day 2 pays 20.
  EXPECT_EQ(server.Gold(p.uid), 30);

  // The last sign-in was on 2 January and it is now 4 January, so the 3rd was skipped and the week
  // begins again at day 1.
  server.clock().SetSeconds(kNextMidnight + 2 * kDay);  // a day missed
  EXPECT_EQ(statuses(), "1000000");
}

TEST(RewardPaths, TasksCountWhatTheServerSeesAndPayOncePerPeriod) {
  TestServer server;
  Player p = server.StartUp();
  auto tasks = [&] {
    auto r = server.Call(p, "/velotrixGame/TaskCenter/dailyTaskView");
    EXPECT_EQ(r.code(), 1) << r.body;
    return r.data();
  };
  // Returns a copy of the task, or a null value when the id is not in the list. Members of that
  // null read as null, so a missing task fails the comparison at the call.
  auto find = [](const json& list, int id) {
    for (const json& t : list) {
      if (t["taskId"] == id) return t;
    }
    return json();
  };
  // Type 1 claims from the daily list and type 2 from the game list. Each claim has its own uuid,
  // so a repeated one is judged by the task's state and not answered as a retry.
  auto claim = [&](int id, int type) {
    return server.Call(p, "/velotrixGame/TaskCenter/taskReward",
                       {{"uuid", server.NewGuid()}, {"taskId", id}, {"taskType", type}});
  };

  json view = tasks();
  json sign_task = find(view["dailyTaskList"], 1);  // sign in once today, 10 gold
  for (const char* key : {"taskId", "taskTitle", "jumpType", "rewardIcon", "rewardNum", "finished",
                          "received", "taskCount", "taskNum"}) {
    EXPECT_TRUE(sign_task.contains(key)) << key;
  }
  EXPECT_EQ(sign_task["finished"], 0);
  EXPECT_EQ(claim(1, 1).code(), 0);  // not finished

  // The task is finished by signing in through the reward path: the server counts the event
  // itself, and the client reports nothing about the task.
  ASSERT_EQ(
      server.Call(p, "/velotrixReward/sign", {{"signDay", 1}, {"uuid", server.NewGuid()}}).code(),
      1);
  // Read after the sign-in, which pays gold too, so that the difference below is the task's reward
  // alone.
  const std::int64_t gold = server.Gold(p.uid);
  sign_task = find(tasks()["dailyTaskList"], 1);
  EXPECT_EQ(sign_task["finished"], 1);
  EXPECT_EQ(sign_task["taskNum"], 1);
  EXPECT_EQ(claim(1, 2).code(), 0);  // not a game task
  EXPECT_EQ(claim(999, 1).code(), 0);
  auto paid = claim(1, 1);
  EXPECT_EQ(paid.code(), 1);
  EXPECT_FALSE(paid.msg().empty());
  EXPECT_EQ(server.Gold(p.uid), gold + 10);
  EXPECT_EQ(claim(1, 1).code(), 0);  // already received
  EXPECT_EQ(find(tasks()["dailyTaskList"], 1)["received"], 1);
  EXPECT_EQ(server.Gold(p.uid), gold + 10);

  // Purchases are read from the shop's purchase levels that saves carry.
  json shop = json::parse(
      server.Call(p, "/velotrixGame/userGameInfo").data()["goodsInfo"].get<std::string>());
  // Starting from the shop the server returned, the levels rise by 12 and 8. That counts as 20
  // purchases, which finishes the daily task of 20 and brings the game task to 20 of 100.
  shop[0]["level"] = shop[0]["level"].get<int>() + 12;
  shop[1]["level"] = shop[1]["level"].get<int>() + 8;
  ASSERT_EQ(server
                .Call(p, "/velotrixGame/saveGameInfo",
                      {{"gameInfo", R"({"listCars":[],"listBoxes":[]})"},
                       {"goodsInfo", shop.dump()},
                       {"useCarId", -1},
                       {"coin", "0"},
                       {"earningsSpeed", "0"},
                       {"speedCountDown", 0},
                       {"boxNum", 0}})
                .code(),
            1);
  view = tasks();
  EXPECT_EQ(find(view["dailyTaskList"], 7)["finished"], 1);   // buy 20 cars today
  EXPECT_EQ(find(view["gameTaskList"], 103)["taskNum"], 20);  // buy 100 cars in all
  EXPECT_EQ(claim(7, 1).code(), 1);

  // A new day: daily tasks start again, game tasks keep their progress.
  server.clock().SetSeconds(kNextMidnight);
  // The same sign-in task is now unfinished and unclaimed, while the 20 purchases of the game task
  // remain.
  view = tasks();
  EXPECT_EQ(find(view["dailyTaskList"], 1)["finished"], 0);
  EXPECT_EQ(find(view["dailyTaskList"], 1)["received"], 0);
  EXPECT_EQ(find(view["gameTaskList"], 103)["taskNum"], 20);
}

TEST(RewardPaths, ShopVideoOffersPayGoldUpToTheirDailyCount) {
  TestServer server(Rules([](auto& r) {
    // One offer: two videos a day at 10 gold each, named in Chinese and English. The view below
    // returns the same 2 and 10 as videoNum and reward.
    r.video_offers.offers = {{1, 1, 2, 10, {"金条", "Gold"}}};
  }));
  Player p = server.StartUp();
  auto view = server.Call(p, "/velotrixReward/gameVideoView");
  ASSERT_EQ(view.code(), 1);
  EXPECT_EQ(view.data()["shopVideoInfo"],
            json::parse(R"([{"videoNum":2,"videoCount":0,"reward":10,"type":1,"rewardType":1,)"
                        R"("rewardName":"Gold"}])"));
  auto claim = [&](int reward_type, int type) {
    return server.Call(p, "/velotrixReward/gameVideoReward",
                       {{"rewardType", reward_type}, {"type", type}, {"uuid", server.NewGuid()}});
  };
  // Neither pair matches the offer. The refusals do not use up the daily count, since two claims
  // still succeed afterwards.
  EXPECT_EQ(claim(2, 1).code(), 0);
  EXPECT_EQ(claim(1, 9).code(), 0);
  auto ok = claim(1, 1);
  EXPECT_EQ(ok.code(), 1);
  EXPECT_FALSE(ok.msg().empty());
  EXPECT_EQ(claim(1, 1).code(), 1);
  EXPECT_EQ(claim(1, 1).code(), 0);
  // Two paid videos of 10 each; the refused third adds nothing.
  EXPECT_EQ(server.Gold(p.uid), 20);
  EXPECT_EQ(
      server.Call(p, "/velotrixReward/gameVideoView").data()["shopVideoInfo"][0]["videoCount"], 2);
}

TEST(RewardPaths, ClawMachineGrantsACarBelowTheBestWithinItsPlays) {
  // One gold play and two video plays have separate limits, so each can be used up on its own.
  TestServer server(Rules([](auto& r) {
    r.claw.gold_plays_per_day = 1;
    r.claw.video_plays_per_day = 2;
    r.claw.gold_price = 30;
    r.claw.unlock_level = 14;
  }));
  Player p = server.StartUp();
  auto view = server.Call(p, "/velotrixReward/grabCarView");
  ASSERT_EQ(view.code(), 1);
  EXPECT_EQ(view.data()["GrabCarInfo"], json({{"coin", 30},
                                              {"allGoldCount", 1},
                                              {"useGoldCount", 0},
                                              {"allVideoCount", 2},
                                              {"useVideoCount", 0}}));
  auto play = [&](int type) {
    return server.Call(p, "/velotrixReward/grabReward",
                       {{"uuid", server.NewGuid()}, {"type", type}});
  };
  // A new player is below the unlock level. The message names level 15 for the configured 14, so
  // the level shown to players is one higher than the stored number.
  const auto locked = play(1);
  EXPECT_EQ(locked.code(), 0);
  EXPECT_EQ(locked.msg(), "The claw machine opens with a level 15 car.");

  SetLevel(server, p.uid, 20);
  // The cars are drawn at random and may repeat, so they are collected and checked against a
  // range, not counted.
  std::set<int> cars;
  for (int i = 0; i < 2; ++i) {
    auto r = play(1);
    ASSERT_EQ(r.code(), 1) << r.body;
    cars.insert(r.data()["rewardCar"].get<int>());
  }
  EXPECT_EQ(play(1).code(), 0);  // video plays used
  EXPECT_EQ(play(2).code(), 0);  // no gold
  // The video plays are used up by now, yet the gold play still works: 40 - 30 leaves 10.
  server.Grant(p.uid, 40);
  auto bought = play(2);
  ASSERT_EQ(bought.code(), 1);
  cars.insert(bought.data()["rewardCar"].get<int>());
  EXPECT_EQ(server.Gold(p.uid), 10);
  EXPECT_EQ(play(2).code(), 0);  // gold plays used
  EXPECT_EQ(server.Gold(p.uid), 10);
  // For a best level of 20, each granted car must lie between 11 and 14, well below the player's
  // own best.
  for (int car : cars) {
    EXPECT_GE(car, 11);
    EXPECT_LE(car, 14);
  }
  // Types 1 and 2 are the two ways to play; another type is a malformed request, not a refusal
  // with code 0.
  EXPECT_EQ(play(3).status, 400);
  view = server.Call(p, "/velotrixReward/grabCarView");
  // The counts equal the successful plays, one for gold and two by video, so the refused attempts
  // were not counted.
  EXPECT_EQ(view.data()["GrabCarInfo"]["useGoldCount"], 1);
  EXPECT_EQ(view.data()["GrabCarInfo"]["useVideoCount"], 2);
}
