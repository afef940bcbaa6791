#include "server/core/rate_limits.h"

#include <algorithm>

namespace server::core {

namespace {

// One request's share of time, in microseconds; a rate of 0 never refills.
std::int64_t ShareMicros(int per_minute) {
  constexpr std::int64_t kNever = std::int64_t{1} << 50;
  if (per_minute <= 0) return kNever;
  return std::max<std::int64_t>(1, 60'000'000 / per_minute);
}

}  // namespace

bool TakeRequest(store::Tx& tx, const std::string& key, std::int64_t now_ms, int per_minute,
                 int burst) {
  if (burst <= 0) return false;
  const std::int64_t now = now_ms * 1000;
  const std::int64_t share = ShareMicros(per_minute);
  std::int64_t due = now;
  if (auto row = tx.QueryOne("SELECT due_us FROM rate_buckets WHERE bucket = ?", {key})) {
    due = std::max(due, row->Int(0));
  }
  if (due + share - now > share * burst) return false;
  tx.Exec(
      "INSERT INTO rate_buckets (bucket, due_us) VALUES (?, ?) "
      "ON CONFLICT (bucket) DO UPDATE SET due_us = excluded.due_us",
      {key, store::Value(due + share)});
  return true;
}

std::int64_t PruneRateBuckets(store::Store& store, std::int64_t now_ms) {
  std::int64_t removed = 0;
  store.Transact([&](store::Tx& tx) {
    removed = tx.Exec("DELETE FROM rate_buckets WHERE due_us < ?", {store::Value(now_ms * 1000)});
  });
  return removed;
}

}  // namespace server::core
