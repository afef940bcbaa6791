// The gold ledger: every change of a player's gold is one row (player, change, balance after,
// reason, request id, time), written in the same transaction as the balance. A balance never
// goes below zero.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace server::core {

struct LedgerEntry {
  std::int64_t id = 0;
  std::int64_t uid = 0;
  std::int64_t change = 0;   // positive for a credit, negative for a debit
  std::int64_t balance = 0;  // the balance after this row
  std::string reason;        // a stable key: "level_up", "wheel", "exchange", "admin_grant", ...
  std::string note;          // a text for people (history lines, the operator's reason)
  std::string request_id;    // the request's "uuid" or another id of what caused the change
  std::int64_t time = 0;     // seconds since 1970 UTC
};

// An amount that is not positive, or a balance that would overflow.
class LedgerError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class Ledger {
 public:
  Ledger(store::Tx& tx, std::int64_t now) : tx_(tx), now_(now) {}

  // The current balance (0 for an unknown player).
  std::int64_t Balance(std::int64_t uid);

  // Adds `amount` (> 0) and returns the new balance. Throws LedgerError for amount <= 0 and
  // store::StoreError for an unknown player.
  std::int64_t Credit(std::int64_t uid, std::int64_t amount, const std::string& reason,
                      const std::string& request_id, const std::string& note = "");

  // Records the opening gold `amount` (> 0) of a player created in this transaction with it
  // (Players::Create): the ledger row of that credit, without reading the balance back.
  void RecordOpening(std::int64_t uid, std::int64_t amount, const std::string& reason,
                     const std::string& request_id, const std::string& note = "");

  // Takes `amount` (> 0) and returns the new balance, or absent (and nothing written) when
  // the balance is smaller than `amount`.
  std::optional<std::int64_t> Debit(std::int64_t uid, std::int64_t amount,
                                    const std::string& reason, const std::string& request_id,
                                    const std::string& note = "");

  // Rows of a player, newest first; at most `limit` rows after skipping `offset`.
  std::vector<LedgerEntry> History(std::int64_t uid, int limit = 100, int offset = 0);

  // The sum of the credits of a player in [from, to) seconds (wallet totals); credits whose
  // reason is in `excluded` (refunds, for instance) do not count.
  std::int64_t CreditedBetween(std::int64_t uid, std::int64_t from, std::int64_t to,
                               const std::vector<std::string>& excluded = {});

 private:
  store::Tx& tx_;
  std::int64_t now_;
};

}  // namespace server::core
