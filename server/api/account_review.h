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

#include "server/store/store.h"

namespace server::api {

// The review state, as the game's records show it.
enum class CashoutStatus : int { UnderReview = 0, Passed = 1, NotPassed = 2 };

// "review", "approved", "refused"; and back (false for another text).
std::string_view CashoutStatusName(CashoutStatus status);
bool CashoutStatusFromName(std::string_view name, CashoutStatus& status);

struct CashoutRequest {
  std::int64_t id = 0;
  std::int64_t uid = 0;
  int platform_kind = 0;  // the payout platform's kind (1 WeChat, 2 PayPal, ...)
  int card_id = 0;        // the platform's key in the rules at the time of the request
  int item_id = 0;        // the amount's key
  std::string platform_name;
  std::int64_t point = 0;  // gold debited
  std::string price;       // payout text, e.g. "$5"
  std::string receive_account;
  CashoutStatus status = CashoutStatus::UnderReview;
  std::string reason;            // the refusal's reason, shown to the player
  std::int64_t created_at = 0;   // seconds since 1970-01-01 UTC
  std::int64_t reviewed_at = 0;  // 0 while under review
  std::string reviewer;          // who reviewed it
};

// Requests in `status` (every request when absent), oldest first, at most `limit`.
std::vector<CashoutRequest> ListCashouts(store::Tx& tx, std::optional<CashoutStatus> status,
                                         int limit = 100);

// One player's requests, newest first.
std::vector<CashoutRequest> PlayerCashouts(store::Tx& tx, std::int64_t uid, int limit = 100);

std::optional<CashoutRequest> FindCashout(store::Tx& tx, std::int64_t id);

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
