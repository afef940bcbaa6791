// Removing guests that never played: a guest costs a few kilobytes, and start-ups are cheap,
// so the store would grow without bound. A player is removed only when it is a guest (no
// account bound), has no gold and no ledger row, never rose above the starting level, never
// invited or was invited, made no cash-out, is not banned, and none of its devices has been
// seen for the retention time. Everything else is kept forever.
#pragma once

#include <cstdint>

#include "server/store/store.h"

namespace server::core {

// Removes up to `limit` such guests not seen since `now - retention_seconds`, with every row
// that names them; `starting_level` is the level new players start at. Returns how many went.
std::int64_t PruneIdleGuests(store::Store& store, std::int64_t now, std::int64_t retention_seconds,
                             int starting_level, std::int64_t limit = 500);

}  // namespace server::core
