// The allowances kept in the store: taking a share, and what a flush of the batched read
// charges writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/api/handlers.h"
#include "server/core/rate_limits.h"
#include "tests/server/support/harness.h"

namespace {

using server::store::Params;
using server::store::Row;
using server::store::Tx;

// A store that holds no buckets and records the bucket of every write, in order.
class RecordingStore final : public server::store::Store {
 public:
  std::vector<std::string> written;

  void Transact(const std::function<void(Tx&)>& work) override {
    Recorder tx(*this);
    work(tx);
  }
  void Migrate(const std::vector<server::store::Migration>&) override {}
  std::string_view Kind() const override { return "recording"; }

 private:
  class Recorder final : public Tx {
   public:
    explicit Recorder(RecordingStore& store) : store_(store) {}
    std::int64_t Exec(std::string_view, const Params& params) override {
      store_.written.push_back(std::get<std::string>(params.at(0)));
      return 1;
    }
    std::vector<Row> Query(std::string_view, const Params&) override { return {}; }

   private:
    RecordingStore& store_;
  };
};

// Instances that flush charges of the same players at the same time must lock the rows in one
// order, or two flushes can wait on each other (a deadlock the database breaks after a second).
TEST(ReadCharges, AFlushWritesTheBucketsInTheOrderOfTheirKeys) {
  RecordingStore store;
  std::vector<std::string> keys;
  for (int i = 0; i < 40; ++i) keys.push_back("u" + std::to_string((i * 7919) % 1000) + ":ab");
  {
    server::core::ReadCharges charges(
        store, [] { return std::int64_t{1000}; }, 60'000);
    store.Transact([&](Tx& tx) {
      for (const auto& key : keys) EXPECT_TRUE(charges.Take(tx, key, 1000, 600, 10));
    });
    charges.Flush();
  }
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(store.written, sorted);
}

// Many requests of one bucket at once, each in a loose transaction of its own (as writing
// requests pay on a store whose writers run at once), after read charges of the same bucket
// were flushed: no two take the same token, and the flushed reads count. On the kind of store
// of this run.
TEST(RateLimits, SharesTakenAtOnceNeverExceedTheBurst) {
  std::random_device rd;
  const auto dir =
      std::filesystem::temp_directory_path() / ("velotrix-buckets-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  {
    auto store = server::store::OpenStore(server::testing::StoreUrlForTest(dir.string()));
    store->Migrate(server::api::AllMigrations());
    constexpr std::int64_t kNow = 1'000'000;
    // Ten reads counted first: a burst of 50 leaves 40 for the writes.
    {
      server::core::ReadCharges charges(
          *store, [] { return kNow; }, 60'000);
      store->Read([&](Tx& tx) {
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(charges.Take(tx, "u1:ab", kNow, 1, 50));
      });
    }
    std::atomic<int> allowed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 10; ++i) {
          bool taken = false;
          store->TransactLoose(
              [&](Tx& tx) { taken = server::core::TakeRequest(tx, "u1:ab", kNow, 1, 50); });
          if (taken) ++allowed;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(allowed.load(), 40);
    // An hour later the bucket is full again and pruned.
    EXPECT_EQ(server::core::PruneRateBuckets(*store, kNow + 3'600'000), 1);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
