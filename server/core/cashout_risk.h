// The risk summary of a cash-out: facts about the player at the moment of the request that
// help the operator judge it (how long since the first start, the pace of its level-ups, the
// devices of the account, invitation links, earlier refusals). Recorded with every request
// and shown when reviewing.
#pragma once

#include <cstdint>
#include <string>

#include "server/store/store.h"

namespace server::core {

// One line describing player `uid` at `now`; the cash-out `exclude_cashout` (the one being
// made) does not count among the earlier ones.
std::string RiskSummary(store::Tx& tx, std::int64_t uid, std::int64_t now,
                        std::int64_t exclude_cashout = 0);

// Keeps the summary of player `uid` for cash-out request `cashout_id`.
void RecordCashoutRisk(store::Tx& tx, std::int64_t cashout_id, std::int64_t uid, std::int64_t now);

// The summary kept for a request; "" for one made before summaries were kept.
std::string CashoutRisk(store::Tx& tx, std::int64_t cashout_id);

}  // namespace server::core
