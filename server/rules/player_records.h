// The per-player rows of the reward features: the sign-in week, the claimed tasks and the
// install attribution. Every function works inside the caller's transaction (store.h).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "server/rules/decisions.h"
#include "server/store/store.h"

namespace server::rules {

// The player's sign-in week (its initial state when the player never signed in).
SignInState LoadSignIn(store::Tx& tx, std::int64_t uid);
// Stores the week after a sign-in and counts the sign-in.
void SaveSignIn(store::Tx& tx, std::int64_t uid, const SignInState& state);

// True when the player claimed task `task_id` in `period` (a day for daily tasks, 0 for game
// tasks).
bool TaskClaimed(store::Tx& tx, std::int64_t uid, int task_id, std::int64_t period);
// The tasks the player claimed in `period` or for good (period 0), as (task id, period)
// pairs, in one read.
std::set<std::pair<int, std::int64_t>> TaskClaimsOf(store::Tx& tx, std::int64_t uid,
                                                    std::int64_t period);
// Records the claim of a task with its reward, at `now`, by the request `request_id`.
void RecordTaskClaim(store::Tx& tx, std::int64_t uid, int task_id, std::int64_t period, int reward,
                     std::int64_t now, const std::string& request_id);

// Records the install attribution of a player; only the first one is kept.
void RecordAttribution(store::Tx& tx, std::int64_t uid, const std::string& attribution,
                       std::int64_t now);

// Keeps what a reward request decided, keyed by its request id.
void RecordRewardOutcome(store::Tx& tx, std::int64_t uid, const std::string& request_id,
                         std::string_view kind, std::int64_t item, int reward_type,
                         std::int64_t amount, std::int64_t now);

}  // namespace server::rules
