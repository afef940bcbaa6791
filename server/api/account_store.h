// Rows of the account tables, shared by the account paths and the operator's review.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/api/account_review.h"
#include "server/store/store.h"

namespace server::api {

// Ledger reasons of the account features.
inline constexpr std::string_view kCashoutReason = "exchange";
inline constexpr std::string_view kRefundReason = "exchange_refund";
inline constexpr std::string_view kInviterReason = "invite";
inline constexpr std::string_view kInviteeReason = "invited";

// The columns CashoutFromRow reads, in its order.
inline constexpr std::string_view kCashoutSelect =
    "SELECT id, uid, platform_kind, card_id, item_id, platform_name, point, price, "
    "receive_account, status, reason, created_at, reviewed_at, reviewer FROM cashout_requests";

inline CashoutRequest CashoutFromRow(const store::Row& row) {
  CashoutRequest r;
  r.id = row.Int(0);
  r.uid = row.Int(1);
  r.platform_kind = static_cast<int>(row.Int(2));
  r.card_id = static_cast<int>(row.Int(3));
  r.item_id = static_cast<int>(row.Int(4));
  r.platform_name = row.Text(5);
  r.point = row.Int(6);
  r.price = row.Text(7);
  r.receive_account = row.Text(8);
  const std::int64_t status = row.Int(9);
  r.status = status == 1   ? CashoutStatus::Passed
             : status == 2 ? CashoutStatus::NotPassed
                           : CashoutStatus::UnderReview;
  r.reason = row.Text(10);
  r.created_at = row.Int(11);
  r.reviewed_at = row.Int(12);
  r.reviewer = row.Text(13);
  return r;
}

}  // namespace server::api
