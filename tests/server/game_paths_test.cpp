// The game-state paths through the real HTTP stack: loading and saving the board and shop,
// level-ups, speed-ups, flying gifts, and the daily periods of the rules' time zone.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "protocol/network_url.h"
#include "server/core/players.h"
#include "tests/server/support/harness.h"

using nlohmann::json;
using server::testing::Player;
using server::testing::TestServer;
using server::testing::TestServerOptions;

namespace {

// 2026-01-01 16:00:00 UTC is midnight in Asia/Shanghai, the default zone of the rules.
constexpr std::int64_t kShanghaiMidnight = 1767225600 + 16 * 3600;

// The shop text the game writes: members in its order.
nlohmann::ordered_json Shop(int raised_level_of_index0 = 1) {
  // The ordered type keeps members in insertion order, so dump() gives a text that tests can
  // compare byte for byte; plain json would sort the keys by name.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < 88; ++i) {
    // Ids start at 1 and indexes at 0. The argument changes the first entry alone: Shop(3) has
    // level 3 at index 0 and level 1 at the other 87.
    list.push_back({{"id", i + 1},
                    {"index", i},
                    {"name", "Car " + std::to_string(i + 1)},
                    {"level", i == 0 ? raised_level_of_index0 : 1},
                    {"VideoTimes", 2}});
  }
  return list;
}

// A valid board: cars on spaces 0 and 3 and a box on space 5, so no space is taken twice. The two
// raw literals join into one text without a break.
const char* kBoard = R"({"listCars":[{"index":0,"parkingIndex":0},{"index":2,"parkingIndex":3}],)"
                     R"("listBoxes":[{"BoxIndex":2,"parkingIndex":5}]})";

// With its defaults this builds a save that the server accepts. Board and shop travel as JSON text
// inside the JSON body, so the shop is dumped first. Passing nullptr as the shop sends a JSON
// null, not the text "null".
json Save(const std::string& board = kBoard, const nlohmann::ordered_json& shop = Shop()) {
  // Coins and earnings are decimal text: the 30 digits here exceed a 64-bit integer, so converting
  // them to one on the way would lose the value.
  return {{"gameInfo", board},
          {"goodsInfo", shop.is_null() ? json(nullptr) : json(shop.dump())},
          {"useCarId", 3},
          {"coin", "123456789012345678901234567890"},
          {"earningsSpeed", "42"},
          {"speedCountDown", 100},
          {"boxNum", 2}};
}

// Turns an edit of the rules into server options. The lambda holds its own copy of edit, so the
// options stay usable after this function has returned.
TestServerOptions Rules(std::function<void(server::rules::RulesConfig&)> edit) {
  TestServerOptions o;
  o.configure = [edit](server::core::Config& c) { edit(c.rules); };
  return o;
}

}  // namespace

TEST(GamePaths, TheServerServesExactlyThePathTable) {
  TestServer server;
  const auto& routes = server.service().router().routes();
  // Two loops, one for each direction, make the two sets of paths equal. This one finds a served
  // path that the table lacks.
  for (const auto& [path, route] : routes) {
    EXPECT_TRUE(protocol::NetworkCommunicationURL::Find(path)) << path;
  }
  // The reverse direction finds a table entry that has no route.
  for (const auto& entry : protocol::NetworkCommunicationURL::All()) {
    EXPECT_TRUE(routes.contains(entry.path)) << entry.name;
  }
}

TEST(GamePaths, NewPlayerGameInfoHasTheStartingBoardShopAndNextReward) {
  TestServer server;
  Player p = server.StartUp();
  auto r = server.Call(p, "/velotrixGame/userGameInfo");
  ASSERT_EQ(r.code(), 1) << r.body;
  // The first number is what a plain claim pays, the second what doubling adds. The level-up test
  // shows it: "60#120" pays 60 + 120 = 180 when doubled.
  EXPECT_EQ(r.data()["nextReward"], "50#100");
  EXPECT_EQ(r.data()["boxReward"], 90);
  ASSERT_TRUE(r.data()["gameInfo"].is_string());
  EXPECT_EQ(r.data()["gameInfo"], R"({"listCars":[],"listBoxes":[]})");
  // The shop arrives as a string holding JSON, so it needs a second parse before its entries can
  // be read.
  json shop = json::parse(r.data()["goodsInfo"].get<std::string>());
  ASSERT_EQ(shop.size(), 88u);
  EXPECT_EQ(shop[87]["index"], 87);
  EXPECT_EQ(shop[0]["level"], 1);
}

TEST(GamePaths, SaveStoresTheGameAndANullShopKeepsTheStoredOne) {
  TestServer server;
  Player p = server.StartUp();
  // Level 3 differs from the starting shop's level 1, so reading it back proves that the save was
  // stored and not the default returned.
  auto saved = server.Call(p, "/velotrixGame/saveGameInfo", Save(kBoard, Shop(3)));
  ASSERT_EQ(saved.code(), 1) << saved.body;

  auto info = server.Call(p, "/velotrixGame/userGameInfo");
  EXPECT_EQ(info.data()["gameInfo"], kBoard);
  EXPECT_EQ(info.data()["goodsInfo"], Shop(3).dump());

  // Moving the clock gives the second save its own time, which lastSaveTime is checked against at
  // the end.
  server.clock().AdvanceSeconds(60);
  ASSERT_EQ(server.Call(p, "/velotrixGame/saveGameInfo", Save(kBoard, nullptr)).code(), 1);
  EXPECT_EQ(server.Call(p, "/velotrixGame/userGameInfo").data()["goodsInfo"], Shop(3).dump());

  // Starting up with the same device id returns the same player. The start-up data uses other
  // names than the save: coin comes back as coins, boxNum as luckyBox.
  Player again = server.StartUp(p.device_id);
  const json& u = again.user_info;
  EXPECT_EQ(u["coins"], "123456789012345678901234567890");
  EXPECT_EQ(u["earningsSpeeds"], "42");
  EXPECT_EQ(u["useCarId"], 3);
  EXPECT_EQ(u["SpeedCountDown"], 100);
  EXPECT_EQ(u["luckyBox"], 2);
  // The clock began at 1767225600, so the extra 60 seconds belong to the second save: a save with
  // a null shop still counts as a save.
  EXPECT_EQ(u["lastSaveTime"], 1767225600 + 60);
}

TEST(GamePaths, SavesThatBreakTheRulesAreRefusedAndStoreNothing) {
  TestServer server;
  Player p = server.StartUp();
  ASSERT_EQ(server.Call(p, "/velotrixGame/saveGameInfo", Save()).code(), 1);
  // The snapshot follows a valid save, so it holds the board of kBoard and not the starting state.
  // A refused request that stored its own board would show up as a difference.
  const json before = server.Call(p, "/velotrixGame/userGameInfo").data();

  auto short_shop = Shop();
  short_shop.erase(87);
  auto wrong_index = Shop();
  // Entry 4 now claims index 5, so index 5 appears twice and 4 is missing although the count is
  // still 88.
  wrong_index[4]["index"] = 5;
  auto bad_level = Shop();
  bad_level[0]["level"] = 0;
  struct Case {
    const char* name;
    json request;
  };
  // Replaces one member of an otherwise valid save, so a refusal can come from that member alone.
  auto with = [](const char* key, json value) {
    json s = Save(R"({"listCars":[],"listBoxes":[]})");
    s[key] = std::move(value);
    return s;
  };
  // The numbers sit just past the limits: space 12, car 88 in a shop of indexes 0 to 87, and level
  // 0. The shared space has a car in one list and a box in the other, so the rule spans both
  // lists.
  const Case cases[] = {
      {"space 12", Save(R"({"listCars":[{"index":0,"parkingIndex":12}]})")},
      {"car 88", Save(R"({"listCars":[{"index":88,"parkingIndex":0}]})")},
      {"two on a space",
       Save(
           R"({"listCars":[{"index":0,"parkingIndex":1}],"listBoxes":[{"BoxIndex":0,"parkingIndex":1}]})")},
      {"board not JSON", Save("{listCars")},
      {"board not a text", with("gameInfo", json::object())},
      {"87 shop entries", Save(kBoard, short_shop)},
      {"shop out of order", Save(kBoard, wrong_index)},
      {"shop level 0", Save(kBoard, bad_level)},
      {"signed coins", with("coin", "-5")},
      {"fractional coins", with("coin", "1.5")},
      {"coins as a number", with("coin", 5)},
      {"earnings not decimal", with("earningsSpeed", "12abc")},
      {"road space 12", with("useCarId", 12)},
      {"negative red boxes", with("boxNum", -1)},
      {"missing board",
       [] {
         // Erasing needs a copy that can be changed, so this lambda is called on the spot and its
         // result becomes the request.
         json s = Save();
         s.erase("gameInfo");
         return s;
       }()},
  };
  for (const Case& c : cases) {
    auto r = server.Call(p, "/velotrixGame/saveGameInfo", c.request);
    // A request that breaks the format gets HTTP 400, unlike a well-formed claim refused by the
    // game, which answers with code 0.
    EXPECT_EQ(r.status, 400) << c.name << ": " << r.body;
    EXPECT_FALSE(r.body.empty()) << c.name;
  }
  EXPECT_EQ(server.Call(p, "/velotrixGame/userGameInfo").data(), before);
}

TEST(GamePaths, LevelUpPaysOnlyTheNextLevelOnce) {
  TestServer server;
  Player p = server.StartUp();
  // The uuid is kept because it identifies the claim: the retry below must send the same one to be
  // recognised.
  const std::string first = server.NewGuid();
  auto plain = server.Call(p, "/velotrixGame/updateLevel",
                           {{"carLevel", 1}, {"uuid", first}, {"isDouble", false}});
  ASSERT_EQ(plain.code(), 1) << plain.body;
  EXPECT_EQ(plain.data()["nextReward"], "60#120");
  EXPECT_EQ(plain.data()["boxReward"], 90);
  EXPECT_EQ(server.Gold(p.uid), 50);

  // The retry of the same claim answers the same and pays nothing more.
  auto replay = server.Call(p, "/velotrixGame/updateLevel",
                            {{"carLevel", 1}, {"uuid", first}, {"isDouble", false}});
  EXPECT_EQ(replay.json, plain.json);
  EXPECT_EQ(server.Gold(p.uid), 50);

  struct Case {
    int level;
    int code;
  };
  // Level 1 is already paid and level 3 skips level 2. Fresh uuids keep these from counting as
  // retries, so the level itself is the reason for refusal.
  for (const Case& c : {Case{1, 0}, Case{3, 0}}) {
    auto r = server.Call(p, "/velotrixGame/updateLevel",
                         {{"carLevel", c.level}, {"uuid", server.NewGuid()}, {"isDouble", true}});
    EXPECT_EQ(r.code(), c.code) << c.level;
    EXPECT_FALSE(r.msg().empty());
  }
  EXPECT_EQ(server
                .Call(p, "/velotrixGame/updateLevel",
                      {{"carLevel", 88}, {"uuid", server.NewGuid()}, {"isDouble", false}})
                .status,
            400);
  EXPECT_EQ(server.Gold(p.uid), 50);

  auto doubled = server.Call(p, "/velotrixGame/updateLevel",
                             {{"carLevel", 2}, {"uuid", server.NewGuid()}, {"isDouble", true}});
  ASSERT_EQ(doubled.code(), 1);
  EXPECT_EQ(doubled.data()["nextReward"], "70#140");
  // The plain claim of level 1 paid 50; the doubled claim of level 2 adds 60 + 120, giving 230.
  EXPECT_EQ(server.Gold(p.uid), 50 + 60 + 120);

  Player again = server.StartUp(p.device_id);
  EXPECT_EQ(again.user_info["userLevel"], 2);
  EXPECT_EQ(again.start_data["isNewUser"], 0);
}

TEST(GamePaths, SpeedUpsAreLimitedPerDayAndBoughtWithGold) {
  // A limit of two lets one video and one purchase use up the day, and the price of 20 leaves a
  // visible rest from a grant of 25.
  TestServer server(Rules([](auto& r) {
    r.speed_up.per_day = 2;
    r.speed_up.gold_price = 20;
  }));
  Player p = server.StartUp();
  auto info = server.Call(p, "/velotrixReward/userSpeedInfo");
  ASSERT_EQ(info.code(), 1);
  EXPECT_EQ(
      info.data()["speedInfo"],
      json(
          {{"coin", 20}, {"allCount", 2}, {"useCount", 0}, {"coinTime", 600}, {"videoTime", 300}}));

  // Type 1 is the video and type 2 the purchase. The lambda refers to p, so once p is replaced
  // below, later calls use the new token.
  auto use = [&](int type) {
    return server.Call(p, "/velotrixReward/userSpeed",
                       {{"uuid", server.NewGuid()}, {"type", type}});
  };
  // A refused purchase uses none of the allowance: both successes that follow still fit into the
  // limit of 2.
  EXPECT_EQ(use(2).code(), 0);  // no gold yet
  EXPECT_EQ(use(1).code(), 1);
  server.Grant(p.uid, 25);
  EXPECT_EQ(use(2).code(), 1);
  EXPECT_EQ(server.Gold(p.uid), 5);
  EXPECT_EQ(use(1).code(), 0);  // the day's allowance is used
  EXPECT_EQ(server.Call(p, "/velotrixReward/userSpeedInfo").data()["speedInfo"]["useCount"], 2);
  p = server.StartUp(p.device_id);  // a new start-up issues a new token
  // The two durations add up: 300 from the video and 600 from the purchase.
  EXPECT_EQ(p.user_info["SpeedCountDown"], 900);

  // The last second before midnight still belongs to the old day; the next second opens a new
  // period with a count of 0.
  server.clock().SetSeconds(kShanghaiMidnight - 1);
  EXPECT_EQ(use(1).code(), 0);
  server.clock().SetSeconds(kShanghaiMidnight);
  EXPECT_EQ(server.Call(p, "/velotrixReward/userSpeedInfo").data()["speedInfo"]["useCount"], 0);
  EXPECT_EQ(use(1).code(), 1);
}

TEST(GamePaths, FlyingGiftsAreCountedPerDayOfTheZone) {
  TestServer server(Rules([](auto& r) {
    r.flying_gift.per_day = 2;
    // The clock starts at midnight UTC, so this zone puts the reset 24 hours after the start,
    // where the default zone would put it after 16.
    r.period.time_zone = "UTC";
  }));
  Player p = server.StartUp();
  // At start-up boxNum is the number of gifts still open today: 2 before the claims and 0 after
  // both are taken.
  EXPECT_EQ(p.start_data["boxNum"], 2);
  auto box_info = server.Call(p, "/velotrixReward/boxInfo", {{"uuid", server.NewGuid()}});
  ASSERT_EQ(box_info.code(), 1);
  EXPECT_EQ(box_info.data()["boxReward"], 90);

  // Each claim carries a new uuid, so it counts as another gift and not as a retry.
  auto claim = [&] {
    return server.Call(p, "/velotrixReward/boxReward", {{"uuid", server.NewGuid()}}).code();
  };
  EXPECT_EQ(claim(), 1);
  EXPECT_EQ(claim(), 1);
  EXPECT_EQ(claim(), 0);
  p = server.StartUp(p.device_id);
  EXPECT_EQ(p.start_data["boxNum"], 0);
  // UTC here: Shanghai's midnight changes nothing, UTC's does.
  server.clock().SetSeconds(kShanghaiMidnight);
  EXPECT_EQ(claim(), 0);
  server.clock().SetSeconds(1767225600 + 24 * 3600);
  EXPECT_EQ(claim(), 1);
}

TEST(GamePaths, AreaAndAttribution) {
  TestServer server;
  // This request is sent before a player exists, so the area path must answer without one.
  auto area = server.Post("/ios/area", json::object());
  EXPECT_EQ(area.code(), 1) << area.body;
  Player p = server.StartUp();
  EXPECT_EQ(
      server.Call(p, "/userCenter/appsflyerInstall", {{"inviteCode", "media_source=x"}}).code(), 1);
  // A null invite code is accepted, while a number or a text of 3000 characters is a bad request.
  EXPECT_EQ(server.Call(p, "/userCenter/appsflyerInstall", {{"inviteCode", nullptr}}).code(), 1);
  EXPECT_EQ(server.Call(p, "/userCenter/appsflyerInstall", {{"inviteCode", 5}}).status, 400);
  EXPECT_EQ(server.Call(p, "/userCenter/appsflyerInstall", {{"inviteCode", std::string(3000, 'x')}})
                .status,
            400);
}
