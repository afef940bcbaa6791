// The operator console's tables: operator accounts (passwords stored as PBKDF2-SHA256 hashes, as
// the identity provider stores players' passwords), sign-in sessions, failed sign-ins, and the
// audit log that every operator action writes, from the console and from the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/store.h"

namespace server::console {

// The console's schema steps (versions 300-399).
std::vector<store::Migration> ConsoleMigrations();

// A reviewer sees and reviews cash-outs only; an administrator may do everything.
enum class Role { kReviewer, kAdmin };
std::string_view RoleName(Role role);  // "reviewer", "admin"
std::optional<Role> RoleFromName(std::string_view name);

struct Operator {
  std::string name;
  Role role = Role::kReviewer;
  std::string salt;
  std::string hash;
  int iterations = 0;
  std::int64_t created_at = 0;
};

// A name of 1 to 64 letters, digits and "._-".
bool IsOperatorName(std::string_view name);

// Adds the operator, or sets the password and role of an existing one. Hashes the password
// (slow): call it outside a transaction. False for a bad name or an empty password.
bool SaveOperator(store::Store& store, const std::string& name, Role role,
                  const std::string& password, int iterations, std::int64_t now);

std::optional<Operator> FindOperator(store::Tx& tx, const std::string& name);
std::vector<Operator> ListOperators(store::Tx& tx);

// A sign-in session, kept by the hash of its cookie.
struct SessionRecord {
  std::string op;  // the operator's name
  std::string csrf;
  std::int64_t created_at = 0;
  std::int64_t last_seen = 0;
};
std::optional<SessionRecord> FindSessionRecord(store::Tx& tx, const std::string& token_hash);
// Opens a session at `now` and drops the sessions idle since before `idle_before`.
void OpenSession(store::Tx& tx, const std::string& token_hash, const std::string& op,
                 const std::string& csrf, std::int64_t now, std::int64_t idle_before);
void TouchSession(store::Tx& tx, const std::string& token_hash, std::int64_t now);
void CloseSession(store::Tx& tx, const std::string& token_hash);

// Failed sign-ins since `since`, by the name tried and by the address they came from.
std::int64_t FailuresOfName(store::Tx& tx, const std::string& name, std::int64_t since);
std::int64_t FailuresFromAddress(store::Tx& tx, const std::string& address, std::int64_t since);
void RecordFailure(store::Tx& tx, const std::string& name, const std::string& address,
                   std::int64_t now);
// Forgets the failures of a name (after it signed in).
void ClearFailures(store::Tx& tx, const std::string& name);

// One row of the audit log.
struct AuditEntry {
  std::int64_t id = 0;
  std::int64_t time = 0;  // seconds since 1970 UTC
  std::string who;        // the operator's name
  std::string source;     // "console" or "command line"
  std::string action;     // "sign-in", "approve", "refuse", "ban", "unban", "grant", ...
  std::string target;     // what it acted on: "cashout 12", "player 7", "operator anna"
  std::string reason;     // why (the operator's reason), may be empty
  std::string detail;     // what came of it, one line
};

// Writes a row in the caller's transaction (with the action it records, so that both stay or
// both go).
void WriteAudit(store::Tx& tx, const AuditEntry& entry);

// Rows newest first, `limit` after skipping `offset`; only those of `who` when not empty.
std::vector<AuditEntry> ListAudit(store::Tx& tx, int limit, int offset,
                                  const std::string& who = "");

}  // namespace server::console
