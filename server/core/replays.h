// Remembered answers ("uuid" replays) are kept for a configured time, long enough for any
// retry of a request to find its first answer, and then removed, so that the table does not
// grow with every request ever answered.
#pragma once

#include <cstdint>

#include "server/store/store.h"

namespace server::core {

// Removes up to `limit` remembered answers created before `now - keep_seconds` (oldest first),
// in one transaction; returns how many went. A `keep_seconds` of 0 or less keeps them all.
std::int64_t PruneReplayAnswers(store::Store& store, std::int64_t now, std::int64_t keep_seconds,
                                std::int64_t limit = 2000);

}  // namespace server::core
