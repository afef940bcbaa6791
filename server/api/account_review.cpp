/*
 * Both decisions first try to mark the request through core::MarkCashoutReviewed and go on only if
 * that succeeds; otherwise NotReviewable looks the request up to tell why. A refusal then credits
 * the ledger in the same transaction, so the new status and the refund are stored together or not
 * at all.
 */
#include "server/api/account_review.h"

#include <algorithm>

#include "protocol/aes_encryption.h"
#include "server/api/account_store.h"
#include "server/core/ledger.h"

namespace server::api {
namespace {

bool IsOneLine(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and count as a control
    // character without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // For " late \n" the first kept index is 1 and the last is 4, giving length 4. The result is a
  // view into the caller's text.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Meant for use after a failed mark: a request that exists is reported as already reviewed without
// testing its status.
ReviewResult NotReviewable(store::Tx& tx, std::int64_t id) {
  ReviewResult result;
  std::optional<CashoutRequest> found = FindCashout(tx, id);
  if (!found) {
    result.outcome = ReviewOutcome::kNotFound;
    result.message = "no cash-out request " + std::to_string(id);
    return result;
  }
  result.outcome = ReviewOutcome::kAlreadyReviewed;
  result.request = std::move(*found);
  result.message = "cash-out request " + std::to_string(id) + " was already " +
                   std::string(CashoutStatusName(result.request.status));
  return result;
}

}  // namespace

ReviewResult ApproveCashout(store::Tx& tx, std::int64_t id, std::string_view reviewer,
                            std::int64_t now_seconds) {
  if (!core::MarkCashoutReviewed(tx, id, CashoutStatus::Passed, "", reviewer, now_seconds)) {
    return NotReviewable(tx, id);
  }
  ReviewResult result;
  result.outcome = ReviewOutcome::kDone;
  // Read again so that the result carries the state after the mark.
  result.request = *FindCashout(tx, id);
  result.message = "cash-out request " + std::to_string(id) + " approved: pay " +
                   result.request.price + " on " + result.request.platform_name;
  return result;
}

ReviewResult RefuseCashout(store::Tx& tx, std::int64_t id, std::string_view reason,
                           std::string_view reviewer, std::int64_t now_seconds) {
  const std::string_view text = Trim(reason);
  // Checked before the mark, so a bad reason leaves the request open. Length counts bytes after
  // trimming; a line break at either end is dropped, one inside is refused.
  if (text.empty() || text.size() > 500 || !protocol::IsValidUtf8(text) || !IsOneLine(text)) {
    ReviewResult result;
    result.outcome = ReviewOutcome::kBadReason;
    result.message = "a refusal needs a reason of one line, 1 to 500 bytes";
    if (std::optional<CashoutRequest> found = FindCashout(tx, id)) result.request = *found;
    return result;
  }
  if (!core::MarkCashoutReviewed(tx, id, CashoutStatus::NotPassed, text, reviewer, now_seconds)) {
    return NotReviewable(tx, id);
  }
  ReviewResult result;
  result.outcome = ReviewOutcome::kDone;
  result.request = *FindCashout(tx, id);
  core::Ledger ledger(tx, now_seconds);
  // Credit only after the mark succeeded: a second refusal fails there and never reaches this
  // refund.
  const std::int64_t balance =
      ledger.Credit(result.request.uid, result.request.point, std::string(kRefundReason),
                    "cashout:" + std::to_string(id), std::string(text));
  result.message = "cash-out request " + std::to_string(id) + " refused; " +
                   std::to_string(result.request.point) + " gold refunded to player " +
                   std::to_string(result.request.uid) + " (balance " + std::to_string(balance) +
                   ")";
  return result;
}

}  // namespace server::api
