// The rules of the game economy that the server decides: what a new player starts with, the
// level-up rewards, flying gifts, speed-ups, the lucky wheel, the claw machine, the sign-in
// week, tasks, the shop's video offers, the minimum client version and the time zone whose
// midnight starts every daily period.
//
// Every member has the default a designer would ship with; an operator overrides any of them in
// the [rules] part of the server's TOML configuration file. Loading checks every value and
// reports the first problem with its place in the file.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vector>
#include "server/rules/plausibility.h"

#include <toml++/toml.h>

#include "protocol/game_records.h"
#include "server/rules/account_rules.h"
#include "server/rules/period.h"

namespace server::rules {

// The board's limits, shared with the game: car levels 0 to 87, 12 parking spaces.
using protocol::kCarCount;
using protocol::kMaxCarIndex;
using protocol::kParkingSpaces;

// One car on the starting board.
struct CarPlacement {
  int index = 0;
  int parking_index = 0;
  bool operator==(const CarPlacement&) const = default;
};

// What a guest gets on first sight. The defaults carry the first-run tutorial (two purchases,
// a merge, two more purchases, two merges) with coins to spare.
struct NewPlayerRules {
  std::string coins = "1000";       // decimal text
  int gold = 0;                     // credited through the ledger when the guest is created
  int user_level = 0;               // index of the highest car level unlocked
  std::vector<CarPlacement> board;  // cars on the board; empty by default
  int shop_level = 1;               // purchase level of every shop entry
  int shop_video_times = 2;         // free purchases by video per shop entry
  LocalText shop_name{"车型{n}", "Car {n}"};  // "{n}" becomes the level number (index + 1)
  bool view_exchange = true;  // the tutorial points at the personal centre after the first level-up
  bool operator==(const NewPlayerRules&) const = default;
};

// Gold for reaching a new car level; `plain` for the plain claim, `extra` added by the claim
// after a video.
struct LevelReward {
  int plain = 0;
  int extra = 0;
  bool operator==(const LevelReward&) const = default;
};

struct LevelRewardOverride {
  int level = 1;  // the car index reached, 1 to 87
  LevelReward reward;
  bool operator==(const LevelRewardOverride&) const = default;
};

// Reaching car index L pays plain = plain_base + plain_per_level × (L − 1) and
// extra = plain × extra_factor, unless an override names L.
struct LevelUpRules {
  int plain_base = 50;
  int plain_per_level = 10;
  int extra_factor = 2;
  std::vector<LevelRewardOverride> overrides;
  bool operator==(const LevelUpRules&) const = default;
};

struct FlyingGiftRules {
  int per_day = 10;         // flying gifts a player may collect per day
  int reward_seconds = 90;  // seconds of the board's total earnings one gift pays
  bool operator==(const FlyingGiftRules&) const = default;
};

struct SpeedUpRules {
  int per_day = 10;         // speed-ups per day, by video and by gold together
  int video_seconds = 300;  // seconds one speed-up by video adds
  int gold_seconds = 600;   // seconds one bought speed-up adds
  int gold_price = 20;      // gold price of one bought speed-up
  bool operator==(const SpeedUpRules&) const = default;
};

// The kinds of a wheel slot's reward, as the game reads "rewardType".
enum class WheelRewardType : int { kGold = 1, kRedBox = 2, kCoins = 3 };

struct WheelSlot {
  int id = 1;  // slot number as the game counts it, 1 to 8
  WheelRewardType reward_type = WheelRewardType::kGold;
  int reward_num = 0;  // gold, red boxes, or seconds of the board's total earnings as coins
  int weight = 1;      // relative chance of the slot
  LocalText name;
  std::string image;  // picture file below the server's picture directory
  bool operator==(const WheelSlot&) const = default;
};

inline constexpr int kWheelSlotCount = 8;

struct WheelRules {
  int spins_per_day = 20;
  std::vector<WheelSlot> slots;  // exactly eight, ids 1 to 8 in order
  WheelRules();
  bool operator==(const WheelRules&) const = default;
};

// The claw machine grants a car between max_levels_below and min_levels_below levels under the
// player's best car (never below index 0); it opens once the best car reaches unlock_level.
struct ClawRules {
  int gold_plays_per_day = 5;
  int video_plays_per_day = 5;
  int gold_price = 30;
  int min_levels_below = 6;
  int max_levels_below = 9;
  int unlock_level = 9;
  bool operator==(const ClawRules&) const = default;
};

inline constexpr int kSignInDays = 7;

struct SignInRules {
  std::vector<int> rewards{10, 20, 30, 40, 50, 60, 200};  // gold of days 1 to 7
  bool reset_on_missed_day = true;  // a missed day starts the week again at day 1
  bool operator==(const SignInRules&) const = default;
};

// What the server sees that counts towards tasks.
enum class TaskEvent : int {
  kSpin,
  kSpeedUp,
  kClawPlay,
  kFlyingGift,
  kVideoOffer,
  kSignIn,
  kLevelUp,
  kPurchase,
};

// The name of an event in the configuration file ("spin", "speed_up", ...), and back.
std::string_view TaskEventName(TaskEvent event);
bool TaskEventFromName(std::string_view name, TaskEvent& event);

// The group of a task, as "taskType" names it in a claim.
enum class TaskKind : int { kDaily = 1, kGame = 2 };

struct TaskRule {
  int id = 0;  // unique over both groups
  TaskEvent event = TaskEvent::kSpin;
  int target = 1;     // events needed
  int reward = 0;     // gold
  int jump_type = 0;  // the feature the task's button opens in the game
  LocalText title;
  std::string icon;  // picture file below the server's picture directory
  bool operator==(const TaskRule&) const = default;
};

struct TaskRules {
  std::vector<TaskRule> daily;  // progress starts again every day
  std::vector<TaskRule> game;   // progress over the player's whole life
  TaskRules();
  bool operator==(const TaskRules&) const = default;
};

struct VideoOffer {
  int type = 1;         // the offer's key, sent back with a claim
  int reward_type = 1;  // sent back with a claim; gold
  int videos_per_day = 5;
  int reward = 10;  // gold per video
  LocalText name;
  bool operator==(const VideoOffer&) const = default;
};

struct VideoOfferRules {
  std::vector<VideoOffer> offers;
  VideoOfferRules();
  bool operator==(const VideoOfferRules&) const = default;
};

struct ClientRules {
  std::string min_version = "1.0.0";  // dotted numbers; older clients get the update prompt
  std::string update_url = "https://velotrix.example/download";
  LocalText update_message{"发现新版本，请更新后继续游戏",
                           "A new version is available. Please update to keep playing."};
  bool operator==(const ClientRules&) const = default;
};

struct PeriodRules {
  std::string time_zone = "Asia/Shanghai";  // an IANA zone name, or "UTC"
  // The zone of time_zone, loaded when the configuration is read or built.
  std::shared_ptr<const TimeZone> zone;

  PeriodRules();
  bool operator==(const PeriodRules& other) const { return time_zone == other.time_zone; }
};

struct RulesConfig {
  NewPlayerRules new_player;
  LevelUpRules level_up;
  FlyingGiftRules flying_gift;
  SpeedUpRules speed_up;
  WheelRules wheel;
  ClawRules claw;
  SignInRules sign_in;
  TaskRules tasks;
  VideoOfferRules video_offers;
  ClientRules client;
  PeriodRules period;
  AccountRules account = DefaultAccountRules();  // cash-out, invitations, contacts, privacy
  PlausibilityRules plausibility;
  bool operator==(const RulesConfig&) const = default;
};

// A configuration that cannot be used; what() names the key and, when known, the place.
class RulesConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the [rules] table of a parsed configuration (other tables are left to their owners).
// Missing keys keep their defaults; unknown keys, wrong types and values out of range throw
// RulesConfigError. A missing [rules] table gives the defaults.
RulesConfig RulesConfigFromToml(const toml::table& root);

// Parses TOML text and reads its [rules] table. `source` names the text in errors.
RulesConfig LoadRulesConfig(std::string_view toml_text, std::string_view source = "config");

// Reads a TOML file and its [rules] table.
RulesConfig LoadRulesConfigFile(const std::string& path);

// Checks the relations between values that single keys cannot (eight wheel slots with ids 1 to 8
// and some weight, seven sign-in days, unique task ids, claw level range, known time zone, ...).
void ValidateRulesConfig(const RulesConfig& config);

// The [rules] part of a configuration file holding `config`, with a comment for every key;
// RulesToml(RulesConfig{}) is the default configuration.
std::string RulesToml(const RulesConfig& config);

// The gold for reaching car index `level` (1 to 87); zero outside that range.
LevelReward LevelRewardFor(const LevelUpRules& rules, int level);

// The "nextReward" text for a player whose best car is `user_level`: the reward of
// user_level + 1 as "plain#extra" ("0#0" once the last level is reached).
std::string NextRewardText(const LevelUpRules& rules, int user_level);

// The daily period (the zone's calendar day, in days since 1970-01-01) of an instant.
int64_t DayOf(const RulesConfig& config, int64_t utc_seconds);

// "isNewUser": 1 until the player's first level-up.
inline int IsNewUser(int user_level) {
  return user_level <= 0 ? 1 : 0;
}

// The starting shop text "goodsInfo": 88 entries in index order with the starting purchase
// level and free videos, named in the player's language.
std::string NewPlayerGoodsInfo(const NewPlayerRules& rules, int language_code);

// The starting board text "gameInfo".
std::string NewPlayerGameInfo(const NewPlayerRules& rules);

// Compares dotted version texts number by number ("1.10" > "1.9"; a missing part counts as 0).
// A text that is not dotted decimal numbers compares below every well-formed one.
int CompareVersions(std::string_view a, std::string_view b);

// True when the client's "appVersion" is below the configured minimum (an unreadable version
// counts as outdated).
bool ClientOutdated(const ClientRules& rules, std::string_view app_version);

}  // namespace server::rules
