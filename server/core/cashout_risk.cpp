/*
 * Builds a one-line text of facts that help judge a cash-out and stores it beside the request.
 * RecordCashoutRisk calls RiskSummary once and saves the result; CashoutRisk reads that saved text
 * back, so it shows the state at recording time and doesn't follow later changes. The text reports
 * figures and gives no score or verdict.
 */
#include "server/core/cashout_risk.h"

#include <algorithm>
#include <cstdio>

namespace server::core {

namespace {

store::Value I(std::int64_t v) {
  return v;
}

// "3d 4h", "2h 5m", "5m 3s", "12s".
std::string Span(std::int64_t seconds) {
  // A negative span, from times out of order, counts as 0 and prints "0s".
  seconds = std::max<std::int64_t>(0, seconds);
  const std::int64_t d = seconds / 86400, h = seconds / 3600 % 24, m = seconds / 60 % 60,
                     s = seconds % 60;
  // Only two units are shown and the rest is dropped: 273900 seconds is 3 days, 4 hours and 5
  // minutes and prints "3d 4h".
  if (d > 0) return std::to_string(d) + "d " + std::to_string(h) + "h";
  if (h > 0) return std::to_string(h) + "h " + std::to_string(m) + "m";
  if (m > 0) return std::to_string(m) + "m " + std::to_string(s) + "s";
  return std::to_string(s) + "s";
}

}  // namespace

std::string RiskSummary(store::Tx& tx, std::int64_t uid, std::int64_t now,
                        std::int64_t exclude_cashout) {
  std::string out;
  const auto player =
      tx.QueryOne("SELECT created_at, user_level FROM players WHERE uid = ?", {I(uid)});
  if (!player) return "no such player";
  const std::int64_t created = player->Int(0);
  out += "first start " + Span(now - created) + " ago";

  // Level-ups: how many, the shortest gap between two, and the average gap.
  const auto times = tx.Query(
      "SELECT time FROM rules_rewards WHERE uid = ? AND kind = 'level_up' ORDER BY time", {I(uid)});
  out += "; " + std::to_string(times.size()) + " level-ups";
  if (!times.empty()) {
    // The first gap runs from the account's creation to the first level-up. INT64_MAX is replaced
    // in the first pass, which is sure to happen because the list isn't empty.
    std::int64_t previous = created, shortest = INT64_MAX;
    for (const auto& row : times) {
      shortest = std::min(shortest, row.Int(0) - previous);
      previous = row.Int(0);
    }
    // The gaps add up to the last time minus the creation time, so no running sum is needed.
    // Created at 1000 with level-ups at 1060, 1090 and 1300, the gaps are 60, 30 and 210: shortest
    // "30s", average 300 / 3 = 100, shown as "1m 40s".
    out += " (shortest gap " + Span(shortest) + ", average " +
           Span((previous - created) / static_cast<std::int64_t>(times.size())) + ")";
  }

  const auto devices = tx.QueryOne("SELECT COUNT(*) FROM devices WHERE uid = ?", {I(uid)});
  out += "; " + std::to_string(devices ? devices->Int(0) : 0) + " device(s)";

  // Invitation links, both ways; a pair that invited each other stands out.
  if (const auto by =
          tx.QueryOne("SELECT inviter_uid FROM invitations WHERE invitee_uid = ?", {I(uid)})) {
    const std::int64_t inviter = by->Int(0);
    // Swaps the roles: if player 9 invited player 7, this looks for a row in which 7 invited 9.
    const bool mutual =
        tx.QueryOne("SELECT 1 FROM invitations WHERE invitee_uid = ? AND inviter_uid = ?",
                    {I(inviter), I(uid)})
            .has_value();
    out += "; invited by " + std::to_string(inviter) + (mutual ? " (who this player invited)" : "");
  }
  const auto invited =
      tx.QueryOne("SELECT COUNT(*) FROM invitations WHERE inviter_uid = ?", {I(uid)});
  out += "; invited " + std::to_string(invited ? invited->Int(0) : 0);

  // Earlier cash-outs: refused ones (status 2) and all of them.
  const auto earlier = tx.QueryOne(
      "SELECT COUNT(*), COALESCE(SUM(CASE WHEN status = 2 THEN 1 ELSE 0 END), 0) "
      "FROM cashout_requests WHERE uid = ? AND id <> ?",
      {I(uid), I(exclude_cashout)});
  if (earlier) {
    out += "; " + std::to_string(earlier->Int(1)) + " of " + std::to_string(earlier->Int(0)) +
           " cash-out(s) refused so far";
  }
  return out;
}

void RecordCashoutRisk(store::Tx& tx, std::int64_t cashout_id, std::int64_t uid, std::int64_t now) {
  tx.Exec("INSERT INTO cashout_risk (cashout_id, summary) VALUES (?, ?)",
          {I(cashout_id), RiskSummary(tx, uid, now, cashout_id)});
}

std::string CashoutRisk(store::Tx& tx, std::int64_t cashout_id) {
  const auto row =
      tx.QueryOne("SELECT summary FROM cashout_risk WHERE cashout_id = ?", {I(cashout_id)});
  // An empty text means that no summary was recorded for this request.
  return row ? row->Text(0) : "";
}

}  // namespace server::core
