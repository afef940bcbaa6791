// What the server counts per player: daily use of the limited features (spins, speed-ups,
// flying gifts, claw plays, shop videos) and the events that tasks count, per day and over the
// player's life. Every function works inside the caller's transaction.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "server/rules/config.h"
#include "server/store/store.h"

namespace server::rules {

// Names of the daily use counters.
inline constexpr std::string_view kWheelCounter = "wheel";
inline constexpr std::string_view kSpeedUpCounter = "speed_up";
inline constexpr std::string_view kFlyingGiftCounter = "flying_gift";
inline constexpr std::string_view kClawGoldCounter = "claw_gold";
inline constexpr std::string_view kClawVideoCounter = "claw_video";
// One counter per shop video offer type.
std::string VideoOfferCounter(int type);

// Uses of `counter` today (zero after the zone's midnight).
int DailyUsed(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, std::string_view counter,
              std::int64_t now);

// Adds one use today and returns the uses today after it.
int AddDailyUse(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, std::string_view counter,
                std::int64_t now);

// Flying gifts the player may still collect today ("boxNum" of the start-up answer).
int FlyingGiftsLeft(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, std::int64_t now);

// How often an event happened today and over the player's life.
struct EventCount {
  std::int64_t today = 0;
  std::int64_t total = 0;
};
EventCount EventCountOf(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, TaskEvent event,
                        std::int64_t now);
// Every event count of the player at `now`, by the event's name, in one read (an event that
// never happened is absent).
std::map<std::string, EventCount, std::less<>> EventCountsOf(store::Tx& tx,
                                                             const RulesConfig& rules,
                                                             std::int64_t uid, std::int64_t now);

// Counts `count` (> 0; other values are ignored) occurrences of `event` towards the player's
// daily and game tasks.
void RecordTaskProgress(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, TaskEvent event,
                        std::int64_t count, std::int64_t now);

}  // namespace server::rules
