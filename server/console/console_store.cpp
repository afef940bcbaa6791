/*
 * Keeps the console's accounts, sessions, failed sign-ins and audit trail in SQL tables, with the
 * schema step that creates them. Apart from SaveOperator, which opens its own transaction, the
 * functions that reach the tables run in one the caller passes in, so a caller can group several
 * of them to succeed or fail together. Accounts and sessions are tied by operator name: saving an
 * operator also removes that operator's sessions. The failure functions count and store but decide
 * nothing; the limit and the time window belong to the caller.
 */
#include "server/console/console_store.h"

#include <algorithm>

#include "server/core/identity.h"

namespace server::console {

// The statements run in list order, so a table must come before its indexes. The failure indexes
// put the name or address first and the time second, matching the two counting queries, which fix
// the first and take a range of the second. WriteAudit supplies no audit_log id and relies on the
// store to assign one; ListAudit sorts by it.
std::vector<store::Migration> ConsoleMigrations() {
  return {
      {300,
       "operator console: operators, sessions, sign-in failures, audit log",
       {
           "CREATE TABLE console_operators ("
           " name TEXT PRIMARY KEY,"
           " role TEXT NOT NULL,"
           " salt TEXT NOT NULL,"
           " hash TEXT NOT NULL,"
           " iterations INTEGER NOT NULL,"
           " created_at BIGINT NOT NULL)",
           "CREATE TABLE console_sessions ("
           " token_hash TEXT PRIMARY KEY,"
           " operator TEXT NOT NULL,"
           " csrf TEXT NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " last_seen BIGINT NOT NULL)",
           "CREATE INDEX console_sessions_operator ON console_sessions(operator)",
           "CREATE TABLE console_failures ("
           " name TEXT NOT NULL,"
           " address TEXT NOT NULL,"
           " time BIGINT NOT NULL)",
           "CREATE INDEX console_failures_name ON console_failures(name, time)",
           "CREATE INDEX console_failures_address ON console_failures(address, time)",
           "CREATE TABLE audit_log ("
           " id INTEGER PRIMARY KEY,"
           " time BIGINT NOT NULL,"
           " who TEXT NOT NULL,"
           " source TEXT NOT NULL,"
           " action TEXT NOT NULL,"
           " target TEXT NOT NULL,"
           " reason TEXT NOT NULL,"
           " detail TEXT NOT NULL)",
           "CREATE INDEX audit_log_who ON audit_log(who, id)",
       }},
  };
}

std::string_view RoleName(Role role) {
  return role == Role::kAdmin ? "admin" : "reviewer";
}

// Matching is exact and case-sensitive. "administrator" is accepted as input, but RoleName turns
// the role back into "admin", so SaveOperator stores one spelling.
std::optional<Role> RoleFromName(std::string_view name) {
  if (name == "admin" || name == "administrator") return Role::kAdmin;
  if (name == "reviewer") return Role::kReviewer;
  return std::nullopt;
}

// The size is in bytes and the ranges are plain ASCII, so the result doesn't depend on the locale
// and accented letters are refused.
bool IsOperatorName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

bool SaveOperator(store::Store& store, const std::string& name, Role role,
                  const std::string& password, int iterations, std::int64_t now) {
  // Besides a bad name or an empty password, one of more than 1024 bytes is refused, before any
  // hashing is done.
  if (!IsOperatorName(name) || password.empty() || password.size() > 1024) return false;
  const std::string salt = core::RandomHex(16);
  // Hashed before Transact so that the slow work doesn't hold the transaction open. The iteration
  // count is stored with the hash, so raising it for new passwords leaves older rows verifiable
  // with their own count.
  const std::string hash = core::Pbkdf2Hex(password, salt, iterations);
  store.Transact([&](store::Tx& tx) {
    // For an existing name the update leaves created_at out, so the account keeps its first
    // creation time although `now` is passed again.
    tx.Exec(
        "INSERT INTO console_operators (name, role, salt, hash, iterations, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (name) DO UPDATE SET role = excluded.role, "
        "salt = excluded.salt, hash = excluded.hash, iterations = excluded.iterations",
        {name, std::string(RoleName(role)), salt, hash, std::int64_t{iterations}, now});
    // A new password ends the operator's sessions.
    tx.Exec("DELETE FROM console_sessions WHERE operator = ?", {name});
  });
  return true;
}

namespace {

// Reads by position, so its indexes must follow the column order of kOperatorSelect; change the
// two together.
Operator OperatorFromRow(const store::Row& row) {
  Operator op;
  op.name = row.Text(0);
  // A stored role that RoleFromName doesn't know becomes reviewer, the role with fewer rights,
  // rather than an error.
  op.role = RoleFromName(row.Text(1)).value_or(Role::kReviewer);
  op.salt = row.Text(2);
  op.hash = row.Text(3);
  op.iterations = static_cast<int>(row.Int(4));
  op.created_at = row.Int(5);
  return op;
}

constexpr std::string_view kOperatorSelect =
    "SELECT name, role, salt, hash, iterations, created_at FROM console_operators";

}  // namespace

std::optional<Operator> FindOperator(store::Tx& tx, const std::string& name) {
  auto row = tx.QueryOne(std::string(kOperatorSelect) + " WHERE name = ?", {name});
  if (!row) return std::nullopt;
  return OperatorFromRow(*row);
}

std::vector<Operator> ListOperators(store::Tx& tx) {
  std::vector<Operator> out;
  for (const auto& row : tx.Query(std::string(kOperatorSelect) + " ORDER BY name")) {
    out.push_back(OperatorFromRow(row));
  }
  return out;
}

// Returns the row however long it has been idle; a caller that enforces an idle limit must compare
// last_seen itself.
std::optional<SessionRecord> FindSessionRecord(store::Tx& tx, const std::string& token_hash) {
  auto row = tx.QueryOne(
      "SELECT operator, csrf, created_at, last_seen FROM console_sessions WHERE token_hash = ?",
      {token_hash});
  if (!row) return std::nullopt;
  // Filled by position: the column order of the SELECT must match the member order of
  // SessionRecord.
  return SessionRecord{row->Text(0), row->Text(1), row->Int(2), row->Int(3)};
}

void OpenSession(store::Tx& tx, const std::string& token_hash, const std::string& op,
                 const std::string& csrf, std::int64_t now, std::int64_t idle_before) {
  tx.Exec(
      "INSERT INTO console_sessions (token_hash, operator, csrf, created_at, last_seen) "
      "VALUES (?, ?, ?, ?, ?)",
      {token_hash, op, csrf, now, now});
  // The sweep covers all operators. With idle_before 8200, a session last seen at 8199 goes and
  // one at 8200 stays. The new row has last_seen equal to `now`, so it survives as long as
  // idle_before isn't later than `now`.
  tx.Exec("DELETE FROM console_sessions WHERE last_seen < ?", {idle_before});
}

// Moves last_seen forward, which keeps the session out of OpenSession's sweep. An unknown hash
// matches no row and changes nothing.
void TouchSession(store::Tx& tx, const std::string& token_hash, std::int64_t now) {
  tx.Exec("UPDATE console_sessions SET last_seen = ? WHERE token_hash = ?", {now, token_hash});
}

void CloseSession(store::Tx& tx, const std::string& token_hash) {
  tx.Exec("DELETE FROM console_sessions WHERE token_hash = ?", {token_hash});
}

// The bound is exclusive: a failure exactly at `since` isn't counted. COUNT(*) yields a row even
// when nothing matches, so the result is dereferenced without a check.
std::int64_t FailuresOfName(store::Tx& tx, const std::string& name, std::int64_t since) {
  return tx
      .QueryOne("SELECT COUNT(*) FROM console_failures WHERE name = ? AND time > ?", {name, since})
      ->Int(0);
}

std::int64_t FailuresFromAddress(store::Tx& tx, const std::string& address, std::int64_t since) {
  return tx
      .QueryOne("SELECT COUNT(*) FROM console_failures WHERE address = ? AND time > ?",
                {address, since})
      ->Int(0);
}

void RecordFailure(store::Tx& tx, const std::string& name, const std::string& address,
                   std::int64_t now) {
  tx.Exec("INSERT INTO console_failures (name, address, time) VALUES (?, ?, ?)",
          {name, address, now});
}

// Removes the name's rows from all addresses. FailuresFromAddress counts the same rows, so its
// totals fall too.
void ClearFailures(store::Tx& tx, const std::string& name) {
  tx.Exec("DELETE FROM console_failures WHERE name = ?", {name});
}

// The entry's id is ignored here; it has meaning only in entries that ListAudit returns.
void WriteAudit(store::Tx& tx, const AuditEntry& e) {
  tx.Exec(
      "INSERT INTO audit_log (time, who, source, action, target, reason, detail) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {e.time, e.who, e.source, e.action, e.target, e.reason, e.detail});
}

std::vector<AuditEntry> ListAudit(store::Tx& tx, int limit, int offset, const std::string& who) {
  // Out-of-range paging is corrected, not refused: a limit of 0 becomes 1, 20000 becomes 10000,
  // and a negative offset becomes 0. Limit 50 with offset 100 gives the 101st to 150th newest
  // rows.
  const std::int64_t n = std::clamp(limit, 1, 10000);
  const std::int64_t skip = std::max(offset, 0);
  const std::string select =
      "SELECT id, time, who, source, action, target, reason, detail FROM audit_log";
  // Values bind to the question marks in order, so `who` must come before the limit and offset in
  // the filtered query.
  auto rows = who.empty() ? tx.Query(select + " ORDER BY id DESC LIMIT ? OFFSET ?", {n, skip})
                          : tx.Query(select + " WHERE who = ? ORDER BY id DESC LIMIT ? OFFSET ?",
                                     {who, n, skip});
  std::vector<AuditEntry> out;
  for (const auto& row : rows) {
    AuditEntry e;
    e.id = row.Int(0);
    e.time = row.Int(1);
    e.who = row.Text(2);
    e.source = row.Text(3);
    e.action = row.Text(4);
    e.target = row.Text(5);
    e.reason = row.Text(6);
    e.detail = row.Text(7);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace server::console
