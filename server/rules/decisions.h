// The decisions of the reward features as pure functions of the rules, the player's counters
// and a random draw, so that every outcome can be checked without a server.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "server/rules/config.h"

namespace server::rules {

// A daily counter: the count stored for `stored_day`, which is zero on any other day.
inline int CountToday(int64_t stored_day, int stored_count, int64_t today) {
  return stored_day == today ? stored_count : 0;
}

// The sum of the wheel's weights.
int64_t WheelTotalWeight(const WheelRules& rules);

// The slot (index into rules.slots) that a roll in [0, total weight) lands on: each slot owns a
// run of rolls as long as its weight, in slot order. Rolls outside the range are wrapped.
int WheelSlotForRoll(const WheelRules& rules, uint64_t roll);

// One spin with a random generator (any standard uniform random bit generator).
template <typename Generator>
int DrawWheelSlot(const WheelRules& rules, Generator& generator) {
  std::uniform_int_distribution<uint64_t> pick(0,
                                               static_cast<uint64_t>(WheelTotalWeight(rules)) - 1);
  return WheelSlotForRoll(rules, pick(generator));
}

// The car index the claw machine grants to a player whose best car is `best_level`: the
// player's best minus a number of levels from min_levels_below to max_levels_below chosen by
// `roll` (wrapped into that range), never below index 0.
int ClawCarForRoll(const ClawRules& rules, int best_level, uint64_t roll);

template <typename Generator>
int DrawClawCar(const ClawRules& rules, int best_level, Generator& generator) {
  std::uniform_int_distribution<uint64_t> pick(
      0, static_cast<uint64_t>(rules.max_levels_below - rules.min_levels_below));
  return ClawCarForRoll(rules, best_level, pick(generator));
}

// The player's sign-in record: the day of the last sign-in (in days of the zone) and which day
// of the week (1 to 7) it was; position 0 means never signed.
struct SignInState {
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::min();
  int64_t last_day = kNever;
  int position = 0;
};

// "signStatus" values.
inline constexpr int kSignDone = 2;
inline constexpr int kSignOpen = 1;
inline constexpr int kSignLater = 0;

struct SignInWeek {
  std::array<int, kSignInDays> status{};  // per day 1 to 7
  int open_day = 0;  // the day that can be signed today, 0 when today is signed already
};

// The week as the player sees it `today`. Signing on consecutive days walks through days 1 to 7;
// after day 7 the next day starts a new week at day 1; a missed day starts again at day 1
// (or continues the week when the rules keep it).
SignInWeek ViewSignIn(const SignInRules& rules, const SignInState& state, int64_t today);

enum class SignOutcome { kSigned, kAlreadySigned, kWrongDay };

// Signs `day` today when it is the open day; updates `state` only then.
SignOutcome SignIn(const SignInRules& rules, SignInState& state, int64_t today, int day);

// A task's progress as the list shows it.
struct TaskStatus {
  int task_num = 0;  // progress shown, at most the target
  bool finished = false;
  bool received = false;
};
TaskStatus TaskStatusOf(const TaskRule& rule, int64_t count, bool received);

// The task with `id` in the group `kind`, or null.
const TaskRule* FindTask(const TaskRules& rules, int id, TaskKind kind);

enum class TaskClaimOutcome { kGranted, kUnknownTask, kNotFinished, kAlreadyReceived };
TaskClaimOutcome ClaimTask(const TaskRule* rule, int64_t count, bool received);

// The video offer of `type`, or null.
const VideoOffer* FindVideoOffer(const VideoOfferRules& rules, int type);

}  // namespace server::rules
