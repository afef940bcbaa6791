/*
 * Settles wheel spins, claw plays, sign-ins and task claims from the rules, the player's counters
 * and a roll passed in. Nothing is kept between calls, and only SignIn changes an argument. It
 * decides through ViewSignIn, so the week shown and the day accepted agree. The finders return
 * pointers into the caller's rules, which must outlive them.
 */
#include "server/rules/decisions.h"

#include <algorithm>

namespace server::rules {

int64_t WheelTotalWeight(const WheelRules& rules) {
  int64_t total = 0;
  for (const WheelSlot& s : rules.slots) total += std::max(0, s.weight);
  return total;
}

int WheelSlotForRoll(const WheelRules& rules, uint64_t roll) {
  const int64_t total = WheelTotalWeight(rules);
  if (total <= 0) return 0;
  auto left = static_cast<int64_t>(roll % static_cast<uint64_t>(total));
  for (std::size_t i = 0; i < rules.slots.size(); ++i) {
    // With weights 2, 0, 3 a roll of 7 wraps to 2; slot 0 leaves 0, slot 1 takes nothing, and slot
    // 2 goes negative and wins. A zero weight can therefore never win.
    left -= std::max(0, rules.slots[i].weight);
    if (left < 0) return static_cast<int>(i);
  }
  return static_cast<int>(rules.slots.size()) - 1;
}

int ClawCarForRoll(const ClawRules& rules, int best_level, uint64_t roll) {
  const int span = std::max(0, rules.max_levels_below - rules.min_levels_below) + 1;
  // With levels 6 to 9 the span is 4, so roll 5 gives 7 levels below: best car 20 yields 13, best
  // car 5 yields 0.
  const int below = rules.min_levels_below + static_cast<int>(roll % static_cast<uint64_t>(span));
  return std::clamp(best_level - below, 0, kMaxCarIndex);
}

namespace {

// The day of the week that can be signed today, given that today is not signed yet.
int NextDay(const SignInRules& rules, const SignInState& state, int64_t today) {
  // Must come first, so that kNever, the smallest int64_t, is not treated as a real day.
  if (state.position <= 0 || state.last_day == SignInState::kNever) return 1;
  const bool consecutive = state.last_day == today - 1;
  if (!consecutive && rules.reset_on_missed_day) return 1;
  return state.position >= kSignInDays ? 1 : state.position + 1;
}

}  // namespace

SignInWeek ViewSignIn(const SignInRules& rules, const SignInState& state, int64_t today) {
  SignInWeek week;
  if (state.position > 0 && state.last_day == today) {
    for (int d = 1; d <= kSignInDays; ++d)
      week.status[d - 1] = d <= state.position ? kSignDone : kSignLater;
    week.open_day = 0;
    return week;
  }
  week.open_day = NextDay(rules, state, today);
  for (int d = 1; d <= kSignInDays; ++d) {
    week.status[d - 1] = d < week.open_day    ? kSignDone
                         : d == week.open_day ? kSignOpen
                                              : kSignLater;
  }
  return week;
}

SignOutcome SignIn(const SignInRules& rules, SignInState& state, int64_t today, int day) {
  SignInWeek week = ViewSignIn(rules, state, today);
  if (week.open_day == 0) return SignOutcome::kAlreadySigned;
  if (day != week.open_day) return SignOutcome::kWrongDay;
  state.last_day = today;
  state.position = day;
  return SignOutcome::kSigned;
}

TaskStatus TaskStatusOf(const TaskRule& rule, int64_t count, bool received) {
  TaskStatus s;
  s.finished = count >= rule.target;
  // Clamping before the cast keeps a count beyond int's range from being cut off.
  s.task_num = static_cast<int>(std::clamp<int64_t>(count, 0, rule.target));
  s.received = received;
  return s;
}

const TaskRule* FindTask(const TaskRules& rules, int id, TaskKind kind) {
  const auto& list = kind == TaskKind::kDaily ? rules.daily : rules.game;
  for (const TaskRule& t : list) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

TaskClaimOutcome ClaimTask(const TaskRule* rule, int64_t count, bool received) {
  if (!rule) return TaskClaimOutcome::kUnknownTask;
  // Tested before progress, so a claimed task reports kAlreadyReceived even if its count is below
  // the target.
  if (received) return TaskClaimOutcome::kAlreadyReceived;
  if (count < rule->target) return TaskClaimOutcome::kNotFinished;
  return TaskClaimOutcome::kGranted;
}

const VideoOffer* FindVideoOffer(const VideoOfferRules& rules, int type) {
  for (const VideoOffer& o : rules.offers) {
    if (o.type == type) return &o;
  }
  return nullptr;
}

}  // namespace server::rules
