/*
 * Checks the decisions made from the rules and the checks on the board and shop texts inside a
 * save. Draws are tested in two halves: exact results for given rolls, then random draws from a
 * generator with a fixed seed. Sign-in and task tests pass the day, the progress count and the
 * received flag as plain values, so no clock or store is involved. The save checks yield either a
 * compact text or an error, and the last tests feed that compact text back into the readers that
 * use it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "protocol/game_records.h"
#include "server/rules/decisions.h"
#include "server/rules/save_checks.h"

using namespace server::rules;

TEST(RulesWheel, RollsMapToSlotsByWeight) {
  WheelRules w;
  for (auto& s : w.slots) s.weight = 0;
  w.slots[0].weight = 3;
  w.slots[4].weight = 1;
  w.slots[7].weight = 2;
  ASSERT_EQ(WheelTotalWeight(w), 6);
  // Each slot owns as many consecutive rolls as its weight: slot 0 has rolls 0 to 2, slot 4 has
  // roll 3, slot 7 has rolls 4 and 5. A slot of weight zero owns none and is skipped.
  const int expected[] = {0, 0, 0, 4, 7, 7, 0};  // rolls 0..6; 6 wraps to 0
  for (int roll = 0; roll < 7; ++roll) {
    EXPECT_EQ(WheelSlotForRoll(w, roll), expected[roll]) << roll;
  }
}

TEST(RulesWheel, DrawsFollowTheWeightsAndNeverPickAZeroWeightSlot) {
  WheelRules w;
  w.slots[3].weight = 0;
  std::mt19937_64 gen(7);
  std::map<int, int> hits;
  const int n = 60000;
  for (int i = 0; i < n; ++i) ++hits[DrawWheelSlot(w, gen)];
  // count looks the slot up without adding an entry, which hits[3] would do.
  EXPECT_EQ(hits.count(3), 0u);
  const double total = static_cast<double>(WheelTotalWeight(w));
  for (const auto& [slot, count] : hits) {
    // With 60000 draws the standard deviation of a share is at most about 0.002, so a tolerance of
    // 0.01 leaves room for chance and still catches a wrong weight.
    EXPECT_NEAR(count / double(n), w.slots[slot].weight / total, 0.01) << slot;
  }
}

TEST(RulesClaw, CarIsAFewLevelsBelowTheBestAndNeverNegative) {
  ClawRules c;  // 6 to 9 levels below
  // Roll 0 gives the smallest distance, 20 - 6 = 14, and roll 3 the largest, 20 - 9 = 11. The
  // range holds four cars, so roll 4 starts over.
  EXPECT_EQ(ClawCarForRoll(c, 20, 0), 14);
  EXPECT_EQ(ClawCarForRoll(c, 20, 3), 11);
  EXPECT_EQ(ClawCarForRoll(c, 20, 4), 14);  // wraps into the range
  EXPECT_EQ(ClawCarForRoll(c, 9, 3), 0);
  // 2 - 6 would be negative and is raised to car 0.
  EXPECT_EQ(ClawCarForRoll(c, 2, 0), 0);
  std::mt19937_64 gen(1);
  for (int i = 0; i < 200; ++i) {
    int car = DrawClawCar(c, 40, gen);
    // From a best car of 40 the range is 40 - 9 = 31 to 40 - 6 = 34, both ends included.
    EXPECT_GE(car, 31);
    EXPECT_LE(car, 34);
  }
}

TEST(RulesSignIn, WeekWalksOnConsecutiveDaysAndRestartsAfterAGap) {
  SignInRules rules;
  SignInState s;
  const int64_t d0 = 20000;
  // Draws the week as seven digits: 0 for a day not open yet, 1 for the day that can be signed
  // now, 2 for a signed day. It captures the state and the rules by reference, so each call shows
  // the effect of the SignIn calls and rule changes before it.
  auto status = [&](int64_t today) {
    std::string out;
    for (int v : ViewSignIn(rules, s, today).status) out += char('0' + v);
    return out;
  };
  EXPECT_EQ(status(d0), "1000000");
  EXPECT_EQ(SignIn(rules, s, d0, 2), SignOutcome::kWrongDay);
  EXPECT_EQ(SignIn(rules, s, d0, 1), SignOutcome::kSigned);
  EXPECT_EQ(status(d0), "2000000");
  // Once today is signed, the answer is the same for any day number tried here, also for day 2,
  // which opens tomorrow.
  EXPECT_EQ(SignIn(rules, s, d0, 1), SignOutcome::kAlreadySigned);
  EXPECT_EQ(SignIn(rules, s, d0, 2), SignOutcome::kAlreadySigned);
  EXPECT_EQ(status(d0 + 1), "2100000");
  // Day d of the week is signed on date d0 + d - 1, so day 7 falls on d0 + 6.
  for (int d = 2; d <= 7; ++d) EXPECT_EQ(SignIn(rules, s, d0 + d - 1, d), SignOutcome::kSigned);
  EXPECT_EQ(status(d0 + 6), "2222222");
  EXPECT_EQ(status(d0 + 7), "1000000");  // a new week after day 7
  EXPECT_EQ(SignIn(rules, s, d0 + 7, 1), SignOutcome::kSigned);
  EXPECT_EQ(SignIn(rules, s, d0 + 8, 2), SignOutcome::kSigned);
  EXPECT_EQ(status(d0 + 10), "1000000");  // a missed day starts again
  // Two days of the new week are signed and d0 + 9 was missed. Without the reset the week goes on
  // at day 3. The signed days are still there, so the view above only showed a restart and did not
  // change the state.
  rules.reset_on_missed_day = false;
  EXPECT_EQ(status(d0 + 10), "2210000");
}

TEST(RulesTasks, StatusAndClaims) {
  TaskRules rules;
  const TaskRule* spin = FindTask(rules, 2, TaskKind::kDaily);
  ASSERT_NE(spin, nullptr);
  // A task is found by id and kind together: id 2 is a daily task and is not found among the game
  // tasks.
  EXPECT_EQ(FindTask(rules, 2, TaskKind::kGame), nullptr);
  EXPECT_EQ(FindTask(rules, 999, TaskKind::kDaily), nullptr);
  // Progress beyond the target counts as finished, but the number shown stops at the target.
  TaskStatus st = TaskStatusOf(*spin, spin->target + 5, false);
  EXPECT_TRUE(st.finished);
  EXPECT_EQ(st.task_num, spin->target);
  EXPECT_FALSE(TaskStatusOf(*spin, spin->target - 1, false).finished);
  struct Case {
    const TaskRule* rule;
    int64_t count;
    bool received;
    TaskClaimOutcome outcome;
  };
  // A claim is decided from the rule, the count and the received flag. The null rule stands for
  // what FindTask returns for an unknown id, and must give an outcome, not a crash.
  for (const Case& c : {Case{spin, spin->target, false, TaskClaimOutcome::kGranted},
                        Case{spin, spin->target - 1, false, TaskClaimOutcome::kNotFinished},
                        Case{spin, spin->target, true, TaskClaimOutcome::kAlreadyReceived},
                        Case{nullptr, 5, false, TaskClaimOutcome::kUnknownTask}}) {
    EXPECT_EQ(ClaimTask(c.rule, c.count, c.received), c.outcome);
  }
}

TEST(RulesSave, BoardTexts) {
  struct Case {
    const char* text;
    bool ok;
    // For an accepted text this is the entire compact form; for a refused one it is a fragment of
    // the error.
    const char* compact_or_error;
  };
  // Accepted texts are rewritten in one form: listCars first, index before parkingIndex, no
  // spaces, unknown keys such as "x" dropped, and a missing listBoxes written as an empty list.
  // Cars and boxes share the twelve parking spaces, so a car and a box both on space 2 are
  // refused.
  const Case cases[] = {
      {R"({"listCars":[{"index":0,"parkingIndex":0},{"index":2,"parkingIndex":3}],)"
       R"("listBoxes":[{"BoxIndex":2,"parkingIndex":5}]})",
       true,
       R"({"listCars":[{"index":0,"parkingIndex":0},{"index":2,"parkingIndex":3}],)"
       R"("listBoxes":[{"BoxIndex":2,"parkingIndex":5}]})"},
      {R"({ "listBoxes": [ ], "listCars": [ {"parkingIndex": 11, "index": 87, "x": 1} ] })", true,
       R"({"listCars":[{"index":87,"parkingIndex":11}],"listBoxes":[]})"},
      {R"({"listCars":[]})", true, R"({"listCars":[],"listBoxes":[]})"},
      {R"({"listCars":[{"index":88,"parkingIndex":0}]})", false, "outside 0 to 87"},
      {R"({"listCars":[{"index":-1,"parkingIndex":0}]})", false, "outside 0 to 87"},
      {R"({"listCars":[{"index":1,"parkingIndex":12}]})", false, "outside 0 to 11"},
      {R"({"listCars":[{"index":1,"parkingIndex":"2"}]})", false, "is not an integer"},
      {R"({"listCars":[{"index":1.5,"parkingIndex":2}]})", false, "is not an integer"},
      {R"({"listCars":[{"parkingIndex":2}]})", false, "has no \"index\""},
      {R"({"listCars":[{"index":1,"parkingIndex":2}],"listBoxes":[{"BoxIndex":1,"parkingIndex":2}]})",
       false, "parking space 2 holds more than one item"},
      {R"({"listCars":{}})", false, "is not an array"},
      {R"([1,2])", false, "not an object"},
      {R"({"listCars":[)", false, "not JSON"},
  };
  for (const Case& c : cases) {
    std::string compact, error;
    EXPECT_EQ(CheckBoardText(c.text, compact, error), c.ok) << c.text;
    const std::string& got = c.ok ? compact : error;
    if (c.ok) {
      EXPECT_EQ(got, c.compact_or_error);
    } else {
      EXPECT_NE(got.find(c.compact_or_error), std::string::npos) << c.text << ": " << got;
    }
  }
}

namespace {
// Builds a valid shop text of the given size; edit may change an entry after its fields are set
// and before it is added. An empty function tests as false, so no edit is needed. This JSON type
// sorts keys by name, so the text differs from the compact form, which puts id first.
std::string Shop(int size, const std::function<void(nlohmann::json&, int)>& edit = {}) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < size; ++i) {
    nlohmann::json e = {
        {"id", i + 1}, {"index", i}, {"name", "Car"}, {"level", 1}, {"VideoTimes", 1}};
    if (edit) edit(e, i);
    list.push_back(e);
  }
  return list.dump();
}
}  // namespace

TEST(RulesSave, ShopTexts) {
  std::string compact, error;
  std::vector<int> levels;
  ASSERT_TRUE(CheckShopText(Shop(88,
                                 [](nlohmann::json& e, int i) {
                                   // A null name is allowed and must stay null in the compact
                                   // text.
                                   if (i == 3) e["name"] = nullptr;
                                   if (i == 5) e["level"] = 4;
                                 }),
                            compact, levels, error))
      << error;
  EXPECT_EQ(levels.size(), 88u);
  // The levels come back by shop index, so the edited entry 5 is found at position 5.
  EXPECT_EQ(levels[5], 4);
  EXPECT_NE(compact.find(R"({"id":4,"index":3,"name":null,"level":1,"VideoTimes":1})"),
            std::string::npos);

  struct Case {
    std::string text;
    const char* error;
  };
  // Each shop has a single fault. The index of an entry must equal its position, so 11 at position
  // 10 is refused; the level must be at least 1, while VideoTimes may be 0 but not negative.
  const Case cases[] = {
      {Shop(87), "87 entries instead of 88"},
      {Shop(88,
            [](nlohmann::json& e, int i) {
              if (i == 10) e["index"] = 11;
            }),
       "shop entry 10"},
      {Shop(88,
            [](nlohmann::json& e, int i) {
              if (i == 0) e["level"] = 0;
            }),
       "\"level\""},
      {Shop(88,
            [](nlohmann::json& e, int i) {
              if (i == 0) e["VideoTimes"] = -1;
            }),
       "\"VideoTimes\""},
      {Shop(88,
            [](nlohmann::json& e, int i) {
              if (i == 0) e["name"] = 5;
            }),
       "\"name\""},
      {Shop(88,
            [](nlohmann::json& e, int i) {
              if (i == 0) e.erase("id");
            }),
       "has no \"id\""},
      {"{}", "not an array"},
      {"nope", "not JSON"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CheckShopText(c.text, compact, levels, error)) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(RulesSave, TheGamesTextsPassUnchangedAndReadBack) {
  protocol::SaveObject board;
  board.listCars = {{0, 0}, {87, 11}};
  board.listBoxes = {{3, 5}};
  const std::string boardText = protocol::WriteGameInfo(board);
  std::string compact, error;
  ASSERT_TRUE(CheckBoardText(boardText, compact, error)) << error;
  // Equal bytes mean that the checker's compact form is exactly what the protocol writer produces,
  // including key order and spacing.
  EXPECT_EQ(compact, boardText);

  std::vector<protocol::StoreCar> shop;
  for (int i = 0; i < 88; ++i) {
    std::optional<std::string> name;
    // Every second entry keeps an empty optional, so missing names make the round trip too.
    if (i % 2 == 0) name = "\u8f66 " + std::to_string(i);  // a Chinese name, sent unescaped
    shop.push_back({100 + i, i, name, 1 + i, i});
  }
  const std::string shopText = protocol::WriteGoodsInfo(shop);
  std::vector<int> levels;
  ASSERT_TRUE(CheckShopText(shopText, compact, levels, error)) << error;
  EXPECT_EQ(compact, shopText);
  const auto back = protocol::ReadGoodsInfo(compact);
  ASSERT_TRUE(back.value.has_value()) << back.error;
  EXPECT_EQ(*back.value, shop);

  // The one nesting limit holds for the texts inside a save as well.
  const std::string deep = R"({"listCars":)" +
                           std::string(protocol::json_fields::kMaxNesting, '[') +
                           std::string(protocol::json_fields::kMaxNesting, ']') + "}";
  // The surrounding object adds a level to the kMaxNesting arrays, so the text is one level too
  // deep. Its brackets balance, so the refusal comes from depth and not from syntax.
  EXPECT_FALSE(CheckBoardText(deep, compact, error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

TEST(RulesSave, DecimalTextsAndPurchases) {
  // Leading zeros are accepted, and so are numbers far beyond 64 bits, because the value is kept
  // as text.
  for (const char* ok : {"0", "1000", "00012", "123456789012345678901234567890"}) {
    EXPECT_TRUE(IsDecimalText(ok)) << ok;
  }
  for (const char* bad : {"", "-1", "+1", "1.5", " 1", "1e5", "12a"}) {
    EXPECT_FALSE(IsDecimalText(bad)) << bad;
  }
  // One digit more than kMaxDecimalDigits is refused, even though each character is a digit.
  EXPECT_FALSE(IsDecimalText(std::string(kMaxDecimalDigits + 1, '9')));
  // Only rises count: 1 to 3 adds two, 1 to 1 nothing, and the fall from 3 to 2 is not subtracted.
  // Without earlier levels there is nothing to compare and the result is 0.
  EXPECT_EQ(PurchasesBetween({1, 1, 3}, {3, 1, 2}), 2);
  EXPECT_EQ(PurchasesBetween({}, {5, 5}), 0);
  EXPECT_EQ(ShopLevels(Shop(88)).size(), 88u);
  EXPECT_TRUE(ShopLevels("null").empty());
  // The stored compact form is read without parsing; every other form the same as parsed.
  std::string compact, error;
  std::vector<int> levels;
  // The levels 1, 4, 7 and so on differ for each entry, so a shifted or skipped one shows. The
  // name of entry 5 contains text that looks like a level field, which a plain search for "level"
  // would take for one.
  const std::string shop = Shop(88, [](nlohmann::json& e, int i) {
    e["level"] = 3 * i + 1;
    if (i == 5) e["name"] = R"(a,"level":99,"b)";
  });
  ASSERT_TRUE(CheckShopText(shop, compact, levels, error)) << error;
  EXPECT_EQ(ShopLevels(compact), levels);
  // Indentation and sorted keys take this text out of the compact form, and the result must still
  // be the same.
  EXPECT_EQ(ShopLevels(nlohmann::json::parse(compact).dump(2)), levels);
  // A text cut in half gives no levels at all, not the part that could be read.
  EXPECT_TRUE(ShopLevels(compact.substr(0, compact.size() / 2)).empty());
}
