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

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/store/store.h"

namespace server::core {

// Takes one request from the bucket `key` at `now_ms` inside the caller's transaction; false
// (and nothing written) when the bucket is empty. One statement checks and takes, so it may run
// in a loose transaction (Store::TransactLoose) and still never lets two takes share a token.
bool TakeRequest(store::Tx& tx, const std::string& key, std::int64_t now_ms, int per_minute,
                 int burst);

// Forgets the buckets that are full again at `now_ms` (they hold nothing). Returns how many.
std::int64_t PruneRateBuckets(store::Store& store, std::int64_t now_ms);

// Requests that only read run in a read transaction, which cannot write their bucket: they are
// checked against the bucket as the store has it plus this process's charges not yet written,
// and the charges are written every `every_ms` (and when it is destroyed), in loose
// transactions of a few buckets each that add to what the store holds. So a read costs no write
// of its own; what other instances charged shows within that time.
class ReadCharges {
 public:
  ReadCharges(store::Store& store, std::function<std::int64_t()> now_ms, int every_ms = 50);
  ~ReadCharges();
  ReadCharges(const ReadCharges&) = delete;
  ReadCharges& operator=(const ReadCharges&) = delete;

  // Inside the request's read transaction: true, and the request counted, when the bucket has
  // room for it; false (nothing counted) when it is empty.
  bool Take(store::Tx& tx, const std::string& key, std::int64_t now_ms, int per_minute, int burst);

  // Writes the charges not yet written now (a store failure drops them).
  void Flush();

 private:
  struct Pending {
    std::int64_t count = 0;
    int per_minute = 0;
    int burst = 0;
  };
  void Run();

  store::Store& store_;
  std::function<std::int64_t()> now_ms_;
  int every_ms_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unordered_map<std::string, Pending> pending_;
  bool stop_ = false;
  std::thread thread_;      // started by the first charge
  std::mutex flush_mutex_;  // one flush at a time
};

}  // namespace server::core
