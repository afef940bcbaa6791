#include "server/core/rate_limits.h"

#include <algorithm>
#include <chrono>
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

void WriteDue(store::Tx& tx, const std::string& key, std::int64_t due) {
  tx.Exec(
      "INSERT INTO rate_buckets (bucket, due_us) VALUES (?, ?) "
      "ON CONFLICT (bucket) DO UPDATE SET due_us = excluded.due_us",
      {key, store::Value(due)});
}

}  // namespace

bool TakeRequest(store::Tx& tx, const std::string& key, std::int64_t now_ms, int per_minute,
                 int burst) {
  if (burst <= 0) return false;
  const std::int64_t now = now_ms * 1000;
  const std::int64_t share = ShareMicros(per_minute);
  const std::int64_t due = StoredDue(tx, key, now);
  if (due + share - now > share * burst) return false;
  WriteDue(tx, key, due + share);
  return true;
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
  try {
    store_.Transact([&](store::Tx& tx) {
      for (const auto& [key, p] : charges) {
        const std::int64_t share = ShareMicros(p.per_minute);
        // A bucket never holds less than nothing: charges beyond it (other instances' reads
        // that this one could not see yet) end at empty.
        const std::int64_t due =
            std::min(StoredDue(tx, key, now) + share * p.count, now + share * p.burst);
        WriteDue(tx, key, due);
      }
    });
  } catch (const std::exception&) {
    // The store failed: these reads go uncounted rather than holding the requests up.
  }
}

std::int64_t PruneRateBuckets(store::Store& store, std::int64_t now_ms) {
  std::int64_t removed = 0;
  store.Transact([&](store::Tx& tx) {
    removed = tx.Exec("DELETE FROM rate_buckets WHERE due_us < ?", {store::Value(now_ms * 1000)});
  });
  return removed;
}

}  // namespace server::core
