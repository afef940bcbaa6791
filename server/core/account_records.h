// The rows of the account features that the request handlers read and write: cash-out
// requests (their limits and their creation), invitations and payment-code pictures. Every
// function works inside the caller's transaction (store.h); statuses are the stored numbers of
// the cash-out states (0 under review, 1 approved, 2 refused).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/store.h"

namespace server::core {

// ---- cash-out requests ----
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
// Moves a request from under review to `status`; false when it was not under review (or does
// not exist). The condition on the status makes two reviews racing for one request safe.
bool MarkCashoutReviewed(store::Tx& tx, std::int64_t id, CashoutStatus status,
                         std::string_view reason, std::string_view reviewer, std::int64_t now);

// Requests of the player for the amount `item_id` of the platform `card_id`, in any status
// but `excluded_status`.
std::int64_t CountCashoutsOfAmount(store::Tx& tx, std::int64_t uid, int card_id, int item_id,
                                   int excluded_status);
// Requests of the player in `status`.
std::int64_t CountCashoutsInStatus(store::Tx& tx, std::int64_t uid, int status);

struct CashoutDayTotal {
  std::int64_t requests = 0;
  std::int64_t points = 0;  // gold
};
// The player's requests on the platform `card_id` on `day`, in any status but
// `excluded_status`.
CashoutDayTotal CashoutsOfDay(store::Tx& tx, std::int64_t uid, int card_id, std::int64_t day,
                              int excluded_status);

struct NewCashout {
  std::int64_t uid = 0;
  int platform_kind = 0;
  int card_id = 0;
  int item_id = 0;
  std::string platform_name;
  std::string icon;
  std::int64_t point = 0;
  std::string price;
  std::string receive_account;
  int status = 0;
  std::int64_t created_at = 0;
  std::int64_t day = 0;
  std::string request_id;
};
// Stores a new request under the next free id (one above the highest; the transaction's
// serializability keeps two requests from taking the same one) and returns the id.
std::int64_t InsertCashout(store::Tx& tx, const NewCashout& request);

// ---- invitations ----
// An invitation's rewards are paid once the invitee has played far enough ("paid_at" set).
struct InvitationsGiven {
  std::int64_t count = 0;
  std::int64_t rewards = 0;  // gold paid to the inviter so far
};
InvitationsGiven InvitationsBy(store::Tx& tx, std::int64_t inviter_uid);
// True when the player has entered a code.
bool Invited(store::Tx& tx, std::int64_t invitee_uid);
// The reward paid to the player for entering a code; absent while none was paid.
std::optional<std::int64_t> PaidInviteeReward(store::Tx& tx, std::int64_t invitee_uid);
void InsertInvitation(store::Tx& tx, std::int64_t invitee_uid, std::int64_t inviter_uid,
                      const std::string& code, std::int64_t inviter_reward,
                      std::int64_t invitee_reward, std::int64_t now, const std::string& request_id);

// An invitation whose rewards are still to be paid.
struct UnpaidInvitation {
  std::int64_t inviter_uid = 0;
  std::int64_t inviter_reward = 0;
  std::int64_t invitee_reward = 0;
  std::string request_id;  // the request that entered the code
};
// Marks the player's unpaid invitation paid at `now` and returns it; absent when there is none
// (or it was paid already). The update is conditional on the row still being unpaid, so only
// one transaction can take it.
std::optional<UnpaidInvitation> TakeUnpaidInvitation(store::Tx& tx, std::int64_t invitee_uid,
                                                     std::int64_t now);

// ---- payment-code pictures ----
// Stores (or replaces) the player's picture under the file name `name`; `data` is its
// base64url text.
void SavePaymentCode(store::Tx& tx, std::int64_t uid, const std::string& name,
                     const std::string& content_type, const std::string& data, std::int64_t now);
struct StoredPaymentCode {
  std::string content_type;
  std::string data;  // base64url
};
std::optional<StoredPaymentCode> FindPaymentCode(store::Tx& tx, const std::string& name);
// The file name of the player's picture, if it uploaded one.
std::optional<std::string> PaymentCodeNameOf(store::Tx& tx, std::int64_t uid);

// The payout platforms named by any cash-out request, in name order.
std::vector<std::string> CashoutPlatformNames(store::Tx& tx);

}  // namespace server::core
