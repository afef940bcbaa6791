// The operator's review of cash-out requests. A request is stored "under review" with its gold
// already debited; an operator approves it (the payout itself happens outside the server) or
// refuses it with a reason, which refunds the gold through the ledger. A request is reviewed
// once: a second review of the same request is refused and changes nothing. Nothing here pays
// out by itself.
//
// Every function works inside the caller's transaction (Store::Transact).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/account_records.h"
#include "server/store/store.h"

namespace server::api {

// The stored requests and their states (server/core/account_records.h).
using core::CashoutRequest;
using core::CashoutStatus;
using core::CashoutStatusFromName;
using core::CashoutStatusName;
using core::FindCashout;
using core::ListCashouts;
using core::PlayerCashouts;

enum class ReviewOutcome {
  kDone,             // reviewed now
  kNotFound,         // no request with that id
  kAlreadyReviewed,  // reviewed before; nothing changed
  kBadReason,        // a refusal needs a reason of one line, 1 to 500 bytes
};

struct ReviewResult {
  ReviewOutcome outcome = ReviewOutcome::kNotFound;
  CashoutRequest request;  // the request after the review (as found when not reviewed now)
  std::string message;     // one line for the operator
};

// Marks the request paid out.
ReviewResult ApproveCashout(store::Tx& tx, std::int64_t id, std::string_view reviewer,
                            std::int64_t now_seconds);

// Marks the request refused with `reason` and credits its gold back to the player.
ReviewResult RefuseCashout(store::Tx& tx, std::int64_t id, std::string_view reason,
                           std::string_view reviewer, std::int64_t now_seconds);

}  // namespace server::api
