#include "server/core/rate_limits.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>

namespace server::core {

namespace {

// One request's share of time, in microseconds; a rate of 0 refills one request a day or so
// (small enough that share times any burst stays far inside 64 bits).
std::int64_t ShareMicros(int per_minute) {
  constexpr std::int64_t kNever = std::int64_t{1} << 36;
  if (per_minute <= 0) return kNever;
  return std::max<std::int64_t>(1, 60'000'000 / per_minute);
}

// The instant the bucket is full again as the store has it, never before `now`.
std::int64_t StoredDue(store::Tx& tx, const std::string& key, std::int64_t now) {
  if (auto row = tx.QueryOne("SELECT due_us FROM rate_buckets WHERE bucket = ?", {key})) {
    return std::max(now, row->Int(0));
  }
  return now;
}

// Adds `add` microseconds to the bucket in one statement, which computes the new instant from
// the row as it is when the statement runs (so a charge is never lost to a concurrent one,
// whatever the transaction's isolation): max(due, now) + add, but never past `cap` (a bucket
// never holds less than nothing).
void AddToDue(store::Tx& tx, const std::string& key, std::int64_t now, std::int64_t add,
              std::int64_t cap) {
  const std::int64_t fresh = std::min(now + add, cap);
  tx.Exec(
      "INSERT INTO rate_buckets (bucket, due_us) VALUES (?, ?) "
      "ON CONFLICT (bucket) DO UPDATE SET due_us = CASE "
      "WHEN rate_buckets.due_us + ? >= ? THEN ? "
      "WHEN rate_buckets.due_us > ? THEN rate_buckets.due_us + ? "
      "ELSE ? END",
      {key, store::Value(fresh), store::Value(add), store::Value(cap), store::Value(cap),
       store::Value(now), store::Value(add), store::Value(fresh)});
}

}  // namespace

bool TakeRequest(store::Tx& tx, const std::string& key, std::int64_t now_ms, int per_minute,
                 int burst) {
  if (burst <= 0) return false;
  const std::int64_t now = now_ms * 1000;
  const std::int64_t share = ShareMicros(per_minute);
  // There is room for one more request while max(due, now) + share stays within `burst`
  // shares of now, i.e. while due <= now + share * (burst - 1). One statement checks and
  // takes, so that it holds at any isolation; no row changed means the bucket was empty.
  return tx.Exec(
             "INSERT INTO rate_buckets (bucket, due_us) VALUES (?, ?) "
             "ON CONFLICT (bucket) DO UPDATE SET due_us = CASE "
             "WHEN rate_buckets.due_us > ? THEN rate_buckets.due_us + ? ELSE ? END "
             "WHERE rate_buckets.due_us <= ?",
             {key, store::Value(now + share), store::Value(now), store::Value(share),
              store::Value(now + share), store::Value(now + share * (burst - 1))}) > 0;
}

ReadCharges::ReadCharges(store::Store& store, std::function<std::int64_t()> now_ms, int every_ms)
    : store_(store), now_ms_(std::move(now_ms)), every_ms_(every_ms) {}

ReadCharges::~ReadCharges() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  Flush();
}

bool ReadCharges::Take(store::Tx& tx, const std::string& key, std::int64_t now_ms, int per_minute,
                       int burst) {
  if (burst <= 0) return false;
  const std::int64_t now = now_ms * 1000;
  const std::int64_t share = ShareMicros(per_minute);
  const std::int64_t due = StoredDue(tx, key, now);
  std::lock_guard lock(mutex_);
  Pending& p = pending_[key];
  if (due + share * (p.count + 1) - now > share * burst) {
    if (p.count == 0) pending_.erase(key);
    return false;
  }
  ++p.count;
  p.per_minute = per_minute;
  p.burst = burst;
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  return true;
}

void ReadCharges::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, std::chrono::milliseconds(every_ms_));
    if (stop_) break;
    lock.unlock();
    Flush();
    lock.lock();
  }
}

void ReadCharges::Flush() {
  std::lock_guard flushing(flush_mutex_);
  // The charges stay counted here until they are written: a read that arrives while they are
  // being written must still see them (for a moment it may see them twice, never not at all).
  // They are written in the order of their keys: instances that flush charges of the same
  // players at once then lock those rows in one order, and never wait on each other in a cycle.
  std::map<std::string, Pending> charges;
  {
    std::lock_guard lock(mutex_);
    charges.insert(pending_.begin(), pending_.end());
  }
  if (charges.empty()) return;
  struct Written {
    ReadCharges& self;
    const std::map<std::string, Pending>& charges;
    ~Written() {
      std::lock_guard lock(self.mutex_);
      for (const auto& [key, p] : charges) {
        const auto it = self.pending_.find(key);
        if (it == self.pending_.end()) continue;
        it->second.count -= p.count;
        if (it->second.count <= 0) self.pending_.erase(it);
      }
    }
  } written{*this, charges};
  const std::int64_t now = now_ms_() * 1000;
  // In small loose transactions where writers run at once: what they lock is held only for a
  // moment, and a request charging its own share of one of these buckets meanwhile waits on
  // nothing long. A store that writes one transaction at a time takes them in one.
  const std::size_t per_transaction =
      store_.ConcurrentWrites() ? 32 : std::numeric_limits<std::size_t>::max();
  try {
    auto it = charges.begin();
    while (it != charges.end()) {
      const auto first = it;
      std::size_t n = 0;
      while (it != charges.end() && n < per_transaction) ++it, ++n;
      const auto last = it;
      store_.TransactLoose([&](store::Tx& tx) {
        for (auto c = first; c != last; ++c) {
          const Pending& p = c->second;
          const std::int64_t share = ShareMicros(p.per_minute);
          // Charges beyond an empty bucket (other instances' reads that this one could not
          // see yet) end at empty.
          AddToDue(tx, c->first, now, share * p.count, now + share * p.burst);
        }
      });
    }
  } catch (const std::exception&) {
    // The store failed: these reads go uncounted rather than holding the requests up.
  }
}

std::int64_t PruneRateBuckets(store::Store& store, std::int64_t now_ms) {
  std::int64_t removed = 0;
  store.TransactLoose([&](store::Tx& tx) {
    removed = tx.Exec("DELETE FROM rate_buckets WHERE due_us < ?", {store::Value(now_ms * 1000)});
  });
  return removed;
}

}  // namespace server::core
