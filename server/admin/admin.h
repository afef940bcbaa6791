// The operator's commands: show a player, ban and unban, grant gold with a reason, and review
// cash-out requests (list, approve, refuse with a reason, which refunds the gold).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace server::admin {

// Runs one command given as its words, for example {"grant", "12", "500", "--reason",
// "compensation"}. Writes results to `out`, problems to `err`; returns the exit status (0 done,
// 1 refused or not found, 2 bad usage).
int RunAdminCommand(const std::vector<std::string>& args, store::Store& store, std::int64_t now,
                    std::ostream& out, std::ostream& err);

// What the commands need beyond the store: how `operator add` reads a password (absent when
// none could be read) and how hard it hashes it.
struct AdminOptions {
  std::function<std::optional<std::string>()> read_password;
  int pbkdf2_iterations = 120000;
};

// The same, with `options`. Every command that changes something writes a row of the audit log
// (who: --by NAME, else "operator") in the transaction of its change.
int RunAdminCommand(const std::vector<std::string>& args, store::Store& store, std::int64_t now,
                    std::ostream& out, std::ostream& err, const AdminOptions& options);

// The usage text.
std::string AdminUsage();

// How the operator's commands open the store: they wait their turn however busy the players
// keep it (a short SQLite wait, then retries in small steps for up to two minutes).
store::SqliteOptions AdminStoreOptions(bool full_sync);

}  // namespace server::admin
