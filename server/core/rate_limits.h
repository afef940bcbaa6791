// Request allowances kept in the store, so that every server instance on one store draws from
// the same allowance: a player whose requests a balancer spreads over several instances gets
// no more than from one.
//
// Each allowance is a token bucket of `burst` requests refilled at `per_minute`, kept as one
// row: the instant at which the bucket would be full again ("due"). A request is allowed when
// taking one token leaves the bucket no emptier than empty, i.e. when due - now, after adding
// one request's share of time, stays within `burst` shares. A row whose due instant has passed
// means a full bucket and may be removed at any time.
#pragma once

#include <cstdint>
#include <string>

#include "server/store/store.h"

namespace server::core {

// Takes one request from the bucket `key` at `now_ms` inside the caller's transaction; false
// (and nothing written) when the bucket is empty.
bool TakeRequest(store::Tx& tx, const std::string& key, std::int64_t now_ms, int per_minute,
                 int burst);

// Forgets the buckets that are full again at `now_ms` (they hold nothing). Returns how many.
std::int64_t PruneRateBuckets(store::Store& store, std::int64_t now_ms);

}  // namespace server::core
