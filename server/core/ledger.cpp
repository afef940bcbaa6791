/*
 * Moves a player's gold and writes the matching ledger row through the one store::Tx that the
 * Ledger was built with. Credit and Debit take the same path: check the amount, read the gold,
 * compute the new balance, update players, then insert the row. RecordOpening writes the row
 * alone, for gold stored elsewhere. Rows made by one Ledger share the time given to its
 * constructor.
 */
#include "server/core/ledger.h"

#include <limits>

namespace server::core {

using store::Value;

namespace {
Value I(std::int64_t v) {
  return v;
}

void InsertRow(store::Tx& tx, std::int64_t uid, std::int64_t delta, std::int64_t balance,
               const std::string& reason, const std::string& note, const std::string& request_id,
               std::int64_t now) {
  tx.Exec(
      "INSERT INTO ledger (uid, delta, balance, reason, note, request_id, time) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {I(uid), I(delta), I(balance), reason, note, request_id, I(now)});
}
}  // namespace

// Reads players.gold rather than the newest ledger row. A 0 may mean no gold or no such player;
// Credit and Debit tell the two apart by throwing.
std::int64_t Ledger::Balance(std::int64_t uid) {
  auto row = tx_.QueryOne("SELECT gold FROM players WHERE uid = ?", {I(uid)});
  return row ? row->Int(0) : 0;
}

std::int64_t Ledger::Credit(std::int64_t uid, std::int64_t amount, const std::string& reason,
                            const std::string& request_id, const std::string& note) {
  if (amount <= 0) throw LedgerError("a credit must be positive");
  auto row = tx_.QueryOne("SELECT gold FROM players WHERE uid = ?", {I(uid)});
  if (!row) throw store::StoreError("no player " + std::to_string(uid));
  const std::int64_t before = row->Int(0);
  // Tested by subtraction because before + amount could itself overflow, which is undefined for
  // signed integers. With amount 10, the largest accepted balance is max - 10, which ends at
  // exactly max.
  if (before > std::numeric_limits<std::int64_t>::max() - amount) {
    throw LedgerError("the balance would overflow");
  }
  const std::int64_t after = before + amount;
  tx_.Exec("UPDATE players SET gold = ? WHERE uid = ?", {I(after), I(uid)});
  InsertRow(tx_, uid, amount, after, reason, note, request_id, now_);
  return after;
}

// Change and balance are both `amount`, as the balance before is taken as 0: opening with 500
// gives +500, balance 500. Zero throws, so a player who opens without gold needs no call.
void Ledger::RecordOpening(std::int64_t uid, std::int64_t amount, const std::string& reason,
                           const std::string& request_id, const std::string& note) {
  if (amount <= 0) throw LedgerError("a credit must be positive");
  InsertRow(tx_, uid, amount, amount, reason, note, request_id, now_);
}

std::optional<std::int64_t> Ledger::Debit(std::int64_t uid, std::int64_t amount,
                                          const std::string& reason, const std::string& request_id,
                                          const std::string& note) {
  // A negative amount would pass the balance test below and raise the gold.
  if (amount <= 0) throw LedgerError("a debit must be positive");
  auto row = tx_.QueryOne("SELECT gold FROM players WHERE uid = ?", {I(uid)});
  if (!row) throw store::StoreError("no player " + std::to_string(uid));
  const std::int64_t before = row->Int(0);
  if (before < amount) return std::nullopt;
  const std::int64_t after = before - amount;
  // The guard in the statement keeps the balance from going negative even if a caller ran
  // outside a serialised transaction.
  if (tx_.Exec("UPDATE players SET gold = ? WHERE uid = ? AND gold = ?",
               {I(after), I(uid), I(before)}) != 1) {
    // The gold no longer equals `before`, so nothing was updated and no row may follow. The caller
    // sees the same result as for a shortage.
    return std::nullopt;
  }
  // Stored negated, so CreditedBetween can pick out credits by delta > 0. Taking 30 from 100
  // stores -30 with balance 70.
  InsertRow(tx_, uid, -amount, after, reason, note, request_id, now_);
  return after;
}

std::vector<LedgerEntry> Ledger::History(std::int64_t uid, int limit, int offset) {
  std::vector<LedgerEntry> out;
  if (limit <= 0) return out;
  for (const auto& r :
       tx_.Query("SELECT id, uid, delta, balance, reason, note, request_id, time FROM ledger "
                 "WHERE uid = ? ORDER BY id DESC LIMIT ? OFFSET ?",
                 {I(uid), I(limit), I(offset < 0 ? 0 : offset)})) {
    // Filled by position: the SELECT order must match the members of LedgerEntry.
    out.push_back(LedgerEntry{r.Int(0), r.Int(1), r.Int(2), r.Int(3), r.Text(4), r.Text(5),
                              r.Text(6), r.Int(7)});
  }
  return out;
}

std::int64_t Ledger::CreditedBetween(std::int64_t uid, std::int64_t from, std::int64_t to,
                                     const std::vector<std::string>& excluded) {
  std::int64_t total = 0;
  for (const auto& r :
       tx_.Query("SELECT delta, reason FROM ledger WHERE uid = ? AND delta > 0 AND time >= ? AND "
                 "time < ?",
                 {I(uid), I(from), I(to)})) {
    const std::string reason = r.Text(1);
    bool skip = false;
    for (const auto& e : excluded) skip = skip || e == reason;
    if (!skip) total += r.Int(0);
  }
  return total;
}

}  // namespace server::core
