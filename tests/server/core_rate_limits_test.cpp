// The batched read charges: what a flush writes to the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/core/rate_limits.h"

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

}  // namespace
