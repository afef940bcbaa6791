#include "server/core/pruning.h"

#include <string>
#include <vector>

namespace server::core {

namespace {

store::Value I(std::int64_t v) {
  return v;
}

// Every table except players itself with a "uid" column: the rows that belong to a player.
std::vector<std::string> TablesNamingPlayers(store::Tx& tx) {
  std::vector<std::string> out;
  for (auto& name : tx.TablesWithColumn("uid")) {
    if (name != "players") out.push_back(std::move(name));
  }
  return out;
}

bool PlainName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace

std::int64_t PruneIdleGuests(store::Store& store, std::int64_t now, std::int64_t retention_seconds,
                             int starting_level, std::int64_t limit) {
  if (retention_seconds <= 0) return 0;
  const std::int64_t before = now - retention_seconds;
  std::int64_t removed = 0;
  store.Transact([&](store::Tx& tx) {
    removed = 0;  // the work may run again: only the run that commits is counted
    const auto guests = tx.Query(
        "SELECT p.uid FROM players p WHERE (p.tp_id IS NULL OR p.tp_id = '') AND p.gold = 0 "
        "AND p.banned = 0 AND p.user_level <= ? AND p.created_at < ? AND p.last_save_time < ? "
        "AND NOT EXISTS (SELECT 1 FROM ledger l WHERE l.uid = p.uid) "
        "AND NOT EXISTS (SELECT 1 FROM devices d WHERE d.uid = p.uid AND d.last_seen >= ?) "
        "AND NOT EXISTS (SELECT 1 FROM invitations i WHERE i.invitee_uid = p.uid "
        "OR i.inviter_uid = p.uid) "
        "AND NOT EXISTS (SELECT 1 FROM cashout_requests c WHERE c.uid = p.uid) "
        "ORDER BY p.uid LIMIT ?",
        {I(starting_level), I(before), I(before), I(before), I(limit)});
    if (guests.empty()) return;
    const auto tables = TablesNamingPlayers(tx);
    for (const auto& row : guests) {
      const std::int64_t uid = row.Int(0);
      for (const std::string& table : tables) {
        // Table names come from the schema, never from outside; checked all the same.
        if (!PlainName(table)) continue;
        tx.Exec("DELETE FROM " + table + " WHERE uid = ?", {I(uid)});
      }
      tx.Exec("DELETE FROM players WHERE uid = ?", {I(uid)});
      ++removed;
    }
  });
  return removed;
}

}  // namespace server::core
