// The ledger reasons of the account features, shared by the account paths and the operator's
// review (the rows of the account tables are read and written in server/core/account_records.h).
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

}  // namespace server::api
