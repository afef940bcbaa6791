/*
 * Reads and writes the reward rows of a player through the caller's transaction. The sign-in week
 * is overwritten in place, while claims and reward outcomes are added as new rows. RecordTaskClaim
 * does not look for an earlier claim itself; TaskClaimed and TaskClaimsOf answer that.
 */
#include "server/rules/player_records.h"

namespace server::rules {

SignInState LoadSignIn(store::Tx& tx, std::int64_t uid) {
  SignInState state;
  if (auto row = tx.QueryOne("SELECT last_day, position FROM rules_sign_in WHERE uid = ?", {uid})) {
    state.last_day = row->Int(0);
    state.position = static_cast<int>(row->Int(1));
  }
  return state;
}

// The first save inserts a total of 1 and later ones add 1 to the stored total, so it must run
// once per sign-in.
void SaveSignIn(store::Tx& tx, std::int64_t uid, const SignInState& state) {
  tx.Exec(
      "INSERT INTO rules_sign_in (uid, last_day, position, total) VALUES (?, ?, ?, 1) "
      "ON CONFLICT (uid) DO UPDATE SET last_day = excluded.last_day, "
      "position = excluded.position, total = rules_sign_in.total + 1",
      {uid, state.last_day, std::int64_t{state.position}});
}

bool TaskClaimed(store::Tx& tx, std::int64_t uid, int task_id, std::int64_t period) {
  return tx
      .QueryOne("SELECT 1 FROM rules_task_claims WHERE uid = ? AND task_id = ? AND period = ?",
                {uid, std::int64_t{task_id}, period})
      .has_value();
}

std::set<std::pair<int, std::int64_t>> TaskClaimsOf(store::Tx& tx, std::int64_t uid,
                                                    std::int64_t period) {
  std::set<std::pair<int, std::int64_t>> out;
  // Period 0 is part of the same query, so claims made for good come along with those of the day;
  // the pair keeps them apart.
  for (const auto& row :
       tx.Query("SELECT task_id, period FROM rules_task_claims WHERE uid = ? AND period IN (?, 0)",
                {uid, period})) {
    out.emplace(static_cast<int>(row.Int(0)), row.Int(1));
  }
  return out;
}

void RecordTaskClaim(store::Tx& tx, std::int64_t uid, int task_id, std::int64_t period, int reward,
                     std::int64_t now, const std::string& request_id) {
  tx.Exec(
      "INSERT INTO rules_task_claims (uid, task_id, period, reward, time, request_id) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {uid, std::int64_t{task_id}, period, std::int64_t{reward}, now, request_id});
}

void RecordAttribution(store::Tx& tx, std::int64_t uid, const std::string& attribution,
                       std::int64_t now) {
  // A later attribution is dropped without an error, so the caller cannot tell from this call
  // whether it was stored.
  tx.Exec(
      "INSERT INTO rules_attributions (uid, attribution, time) VALUES (?, ?, ?) "
      "ON CONFLICT (uid) DO NOTHING",
      {uid, attribution, now});
}

void RecordRewardOutcome(store::Tx& tx, std::int64_t uid, const std::string& request_id,
                         std::string_view kind, std::int64_t item, int reward_type,
                         std::int64_t amount, std::int64_t now) {
  // ImplausibleLevelUp takes the latest time of the 'level_up' rows in this table as the previous
  // level-up, so `now` must be in seconds and that kind must keep its spelling.
  tx.Exec(
      "INSERT INTO rules_rewards (uid, request_id, kind, item, reward_type, amount, time) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {uid, request_id, std::string(kind), item, std::int64_t{reward_type}, amount, now});
}

}  // namespace server::rules
