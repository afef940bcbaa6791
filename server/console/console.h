// The operator console: server-rendered pages for operators (the cash-out review queue, players
// with their ledger, bans and grants, a search, live figures and the audit log), in English and
// Chinese. Operators sign in with a name and password; a session cookie (HttpOnly,
// SameSite=Strict, Secure behind TLS) carries the session and every form carries the session's
// CSRF token. Reviewers see cash-outs only; administrators see everything. Every action is a
// row of the audit log, written in the same transaction as the action.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/core/service.h"

namespace server::console {

// Time spent in store transactions, counted by TimedStore (the figures page shows it).
struct StoreTiming {
  std::atomic<std::uint64_t> transactions{0};
  std::atomic<std::uint64_t> microseconds{0};
};

// A store that counts the time of every transaction of the store it wraps.
std::unique_ptr<store::Store> TimedStore(std::unique_ptr<store::Store> inner,
                                         std::shared_ptr<StoreTiming> timing);

struct ConsoleOptions {
  int max_failures = 5;           // failed sign-ins of one name within the window lock it
  int max_address_failures = 30;  // ... and of one remote address
  int failure_window_seconds = 900;
  int idle_seconds = 1800;          // a session unused this long ends
  int session_seconds = 12 * 3600;  // a session ends this long after its sign-in in any case
  int figures_refresh_ms = 2000;    // how often the figures page asks for new figures
};

class Console {
 public:
  Console(core::Service& service, ConsoleOptions options = {},
          std::shared_ptr<StoreTiming> timing = nullptr);
  ~Console();

  // Handles one request of the console's listener (runs the store: call it off I/O threads).
  core::Reply Handle(const core::IncomingRequest& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server::console
