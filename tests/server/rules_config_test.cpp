/*
 * Checks the rules configuration from its TOML text to the values computed from it, and the zone
 * arithmetic that decides where a day begins. RulesToml and LoadRulesConfig are tested as a pair,
 * so that what one writes the other reads back as an equal RulesConfig. Texts that break a rule go
 * through LoadError, which turns the exception into a string that can be searched. The remaining
 * tests pass a rule struct, a time or a zone text straight to the function under test, so they
 * need no server and share no state.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/rules/config.h"
#include "server/rules/period.h"

using namespace server::rules;

namespace {

// An empty result means the text was accepted, so a case that expects an error then fails because
// its fragment is not found in "". An exception of another type is not caught here and fails the
// calling test.
std::string LoadError(const std::string& toml) {
  try {
    LoadRulesConfig(toml, "test.toml");
  } catch (const RulesConfigError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(RulesConfig, DefaultTomlReadsBackAsTheDefaults) {
  const std::string text = RulesToml(RulesConfig{});
  // The written text must carry explanatory comments too, not only keys and values.
  EXPECT_NE(text.find("# "), std::string::npos);
  EXPECT_EQ(LoadRulesConfig(text), RulesConfig{});
  // A key that is absent keeps its default, so an empty text is a valid configuration.
  EXPECT_EQ(LoadRulesConfig(""), RulesConfig{});
}

TEST(RulesConfig, ChangedValuesSurviveWritingAndReading) {
  RulesConfig c;
  c.new_player.coins = "5000";
  c.new_player.board = {{0, 0}, {1, 5}};
  c.level_up.overrides = {{3, {7, 9}}};
  // Quotes, backslashes and a line break have to be escaped by the writer, or the text would not
  // parse back to the same names.
  c.wheel.slots[2].name = {"引号\"与\\", "quote \" and \\ and\nnewline"};
  c.sign_in.rewards = {1, 2, 3, 4, 5, 6, 7};
  // An emptied list must read back as empty and not be replaced by the default list.
  c.tasks.game.clear();
  c.video_offers.offers.clear();
  c.period.time_zone = "Europe/Berlin";
  EXPECT_EQ(LoadRulesConfig(RulesToml(c)), c);
}

TEST(RulesConfig, OtherTablesAreLeftAlone) {
  // The [server] table must be passed over and not reported as an unknown key, since the rules can
  // share a text with other settings. In a table that is read, keys left out keep their defaults,
  // as gold_price shows.
  auto c = LoadRulesConfig("[server]\nlisten = \"x\"\n[rules.speed_up]\nper_day = 3\n");
  EXPECT_EQ(c.speed_up.per_day, 3);
  EXPECT_EQ(c.speed_up.gold_price, SpeedUpRules{}.gold_price);
}

TEST(RulesConfig, BadValuesAreRefusedWithTheirKey) {
  struct Case {
    const char* toml;
    const char* expected;
  };
  // Each expected text is a fragment of the message, mostly the full key path. Some cases clash
  // with a default: min_levels_below = 10 exceeds the default upper bound of 9, and task id 101
  // appears once in the text, so its second use comes from a default task. A wheel or sign-in list
  // of the wrong length is refused and not filled up.
  const Case cases[] = {
      {"[rules.speed_up]\nper_dya = 3\n", "rules.speed_up.per_dya: unknown key"},
      {"[rules.speed_up]\nper_day = -1\n", "rules.speed_up.per_day: expected an integer"},
      {"[rules.speed_up]\nper_day = \"3\"\n", "rules.speed_up.per_day"},
      {"[rules.new_player]\ncoins = \"-5\"\n", "rules.new_player.coins"},
      {"[rules.new_player]\ncoins = 5\n", "rules.new_player.coins"},
      {"[[rules.new_player.board]]\nindex = 0\nparking_index = 1\n"
       "[[rules.new_player.board]]\nindex = 2\nparking_index = 1\n",
       "two cars on parking space 1"},
      {"[[rules.wheel.slots]]\nid = 1\n", "expected exactly 8 slots"},
      {"[rules.sign_in]\nrewards = [1, 2]\n", "expected exactly 7 days"},
      {"[[rules.tasks.daily]]\nid = 5\nevent = \"dance\"\n", "unknown event \"dance\""},
      {"[[rules.tasks.daily]]\nid = 101\n", "task id 101 is used twice"},
      {"[rules.claw]\nmin_levels_below = 10\n", "min_levels_below is above"},
      {"[rules.period]\ntime_zone = \"Mars/Olympus\"\n", "unknown time zone"},
      {"[rules.period]\ntime_zone = \"../../etc/passwd\"\n", "not a time zone name"},
      {"[rules.client]\nmin_version = \"one\"\n", "rules.client.min_version"},
      {"[rules\n", "test.toml:1:"},
      {"[rules.account]\nbogus = 1\n", "rules.account"},
  };
  for (const Case& c : cases) {
    std::string error = LoadError(c.toml);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.toml << " gave: " << error;
  }
  // The message also gives the position: per_day stands on the second line of this text.
  EXPECT_NE(LoadError("[rules.speed_up]\nper_day = -1\n").find("line 2"), std::string::npos);
}

TEST(RulesConfig, LevelRewardsAndNextRewardText) {
  LevelUpRules r;
  r.plain_base = 50;
  r.plain_per_level = 10;
  r.extra_factor = 2;
  r.overrides = {{4, {1, 2}}};
  // The plain reward is the base plus one step for each level above 1: level 3 gives 50 + 2 * 10 =
  // 70, and the extra reward is 70 * 2 = 140. The override for level 4 replaces both numbers,
  // which would otherwise be 80 and 160.
  EXPECT_EQ(LevelRewardFor(r, 1), (LevelReward{50, 100}));
  EXPECT_EQ(LevelRewardFor(r, 3), (LevelReward{70, 140}));
  EXPECT_EQ(LevelRewardFor(r, 4), (LevelReward{1, 2}));
  // Levels outside 1 to 87 get an empty reward and no error.
  EXPECT_EQ(LevelRewardFor(r, 0), LevelReward{});
  EXPECT_EQ(LevelRewardFor(r, 88), LevelReward{});
  // The argument is the level already reached, so 0 yields the reward of level 1. At kMaxCarIndex
  // no further level exists and both numbers are zero.
  EXPECT_EQ(NextRewardText(r, 0), "50#100");
  EXPECT_EQ(NextRewardText(r, kMaxCarIndex), "0#0");
  EXPECT_EQ(IsNewUser(0), 1);
  EXPECT_EQ(IsNewUser(1), 0);
}

TEST(RulesConfig, NewPlayerShopAndBoard) {
  NewPlayerRules r;
  // The ordered parser keeps the keys as written, so the dump below also checks their order.
  auto shop = nlohmann::ordered_json::parse(NewPlayerGoodsInfo(r, 1));
  ASSERT_EQ(shop.size(), 88u);
  for (int i = 0; i < 88; ++i) {
    EXPECT_EQ(shop[i]["index"], i);
    EXPECT_EQ(shop[i]["level"], r.shop_level);
    EXPECT_EQ(shop[i]["VideoTimes"], r.shop_video_times);
  }
  EXPECT_EQ(shop[0].dump(), R"({"id":1,"index":0,"name":"Car 1","level":1,"VideoTimes":2})");
  // The second argument selects the language of the names. The number in a name is one above the
  // index, so index 87 reads 88.
  EXPECT_EQ(nlohmann::json::parse(NewPlayerGoodsInfo(r, 0))[87]["name"], "车型88");
  EXPECT_EQ(NewPlayerGameInfo(r), R"({"listCars":[],"listBoxes":[]})");
  // The cars are given out of order and must come out by ascending index.
  r.board = {{2, 3}, {0, 0}};
  EXPECT_EQ(NewPlayerGameInfo(r),
            R"({"listCars":[{"index":0,"parkingIndex":0},{"index":2,"parkingIndex":3}],)"
            R"("listBoxes":[]})");
}

TEST(RulesConfig, ClientVersions) {
  ClientRules r;
  r.min_version = "1.2";
  struct Case {
    const char* version;
    bool outdated;
  };
  // Versions compare part by part as numbers: 1.10 is newer than 1.2 although it sorts earlier as
  // text, and a missing part counts as zero, so 1.2.0 equals 1.2. A text that is no version counts
  // as outdated.
  for (const Case& c : {Case{"1.1.9", true}, Case{"1.2", false}, Case{"1.2.0", false},
                        Case{"1.10", false}, Case{"0.9", true}, Case{"", true}, Case{"abc", true},
                        Case{"1.-2", true}, Case{"2", false}}) {
    EXPECT_EQ(ClientOutdated(r, c.version), c.outdated) << c.version;
  }
}

TEST(Period, DaysFollowTheZonesMidnight) {
  auto shanghai = TimeZone::Load("Asia/Shanghai");
  ASSERT_TRUE(shanghai);
  // 2026-03-01 15:59:59 UTC is 23:59:59 in Shanghai; one second later the next day starts.
  const int64_t t = DaysFromCivil(2026, 3, 1) * 86400 + 15 * 3600 + 59 * 60 + 59;
  EXPECT_EQ(shanghai->OffsetAt(t), 8 * 3600);
  EXPECT_EQ(shanghai->DayOf(t), DaysFromCivil(2026, 3, 1));
  EXPECT_EQ(shanghai->DayOf(t + 1), DaysFromCivil(2026, 3, 2));
  // The same instant is 16:00 in UTC, so there the day has not changed yet.
  EXPECT_EQ(TimeZone::Utc().DayOf(t + 1), DaysFromCivil(2026, 3, 1));
}

TEST(Period, DaylightSavingChangesAreFollowedFromFilesAndRules) {
  auto berlin = TimeZone::Load("Europe/Berlin");
  ASSERT_TRUE(berlin);
  // POSIX rules count offsets westward, so CET-1 is one hour ahead of UTC. M3.5.0 means the last
  // Sunday of March, at 02:00 local time when no hour is given; the /3 in October is 03:00 summer
  // time. Both are 01:00 UTC.
  auto rule = TimeZone::FromPosixRule("CET-1CEST,M3.5.0,M10.5.0/3");
  ASSERT_TRUE(rule);
  // In the southern hemisphere summer time starts in October and ends in April, so its span
  // crosses the new year and the start lies after the end within one calendar year.
  auto sydney = TimeZone::FromPosixRule("AEST-10AEDT,M10.1.0,M4.1.0/3");
  ASSERT_TRUE(sydney);
  auto at = [](int64_t y, unsigned m, unsigned d, int64_t h) {
    return DaysFromCivil(y, m, d) * 86400 + h * 3600;
  };
  struct Case {
    int64_t utc;
    int64_t berlin;
  };
  // Summer time starts on the last Sunday of March at 01:00 UTC, ends on the last Sunday of
  // October at 01:00 UTC; 2090 lies beyond every listed transition of the zone file.
  for (const Case& c : {Case{at(2026, 3, 29, 0), 3600}, Case{at(2026, 3, 29, 1), 7200},
                        Case{at(2026, 10, 25, 0), 7200}, Case{at(2026, 10, 25, 1), 3600},
                        Case{at(2090, 7, 1, 12), 7200}, Case{at(2090, 12, 1, 12), 3600},
                        Case{at(1990, 7, 1, 12), 7200}}) {
    EXPECT_EQ(berlin->OffsetAt(c.utc), c.berlin) << c.utc;
    // A rule string describes one yearly pattern and no history, so the 1990 case is checked
    // against the named zone alone.
    if (c.utc > at(2000, 1, 1, 0)) {
      EXPECT_EQ(rule->OffsetAt(c.utc), c.berlin) << c.utc;
    }
  }
  EXPECT_EQ(sydney->OffsetAt(at(2026, 1, 15, 0)), 11 * 3600);
  EXPECT_EQ(sydney->OffsetAt(at(2026, 7, 15, 0)), 10 * 3600);
  // 20:00 UTC on 31 December is already 07:00 on 1 January in Sydney, so the offset must hold
  // across the change of year.
  EXPECT_EQ(sydney->OffsetAt(at(2026, 12, 31, 20)), 11 * 3600);
}

TEST(Period, MalformedZoneDataIsRefused) {
  std::string error;
  // The text begins like a zone file but has no usable header after that.
  EXPECT_FALSE(TimeZone::FromTzif("x", "TZif2 garbage", &error));
  EXPECT_FALSE(error.empty());
  // The faults are an empty rule, a zone name under three letters, month 13, a start of summer
  // time without an end, and an offset out of range.
  for (const char* rule : {"", "C-1", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.5.0", "CET+99"}) {
    EXPECT_FALSE(TimeZone::FromPosixRule(rule)) << rule;
  }
  // A zone is named relative to the zone directory, so absolute paths and names that climb out of
  // it are refused.
  EXPECT_FALSE(TimeZone::Load("/etc/localtime"));
  EXPECT_FALSE(TimeZone::Load("Asia/../../etc"));
}
