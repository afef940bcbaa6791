// A store for tests that runs every transaction twice: first in a transaction it then rolls
// back, as a store does when the commit meets a concurrent one, then again for real. Work that
// is not safe to run more than once (a counter that adds up over runs, a flag set in one run
// and never cleared, an answer or a log line produced inside the work) then gives answers that
// the tests notice.
//
//   auto store = std::make_unique<RerunStore>(store::OpenStore(url));
//   store->BetweenRuns([](store::Tx& tx) { ... });  // a concurrent commit before the second run
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/store.h"

namespace server::testing {

class RerunStore final : public store::Store {
 public:
  explicit RerunStore(std::unique_ptr<store::Store> inner);

  // Both runs of a transaction, and of a read.
  void Transact(const std::function<void(store::Tx&)>& work) override;
  void Read(const std::function<void(store::Tx&)>& work) override;
  void TransactLoose(const std::function<void(store::Tx&)>& work) override;
  bool ConcurrentWrites() const override { return inner_->ConcurrentWrites(); }

  void Migrate(const std::vector<store::Migration>& migrations) override;
  std::vector<int> AppliedVersions() override { return inner_->AppliedVersions(); }
  bool Healthy(std::string* error) override { return inner_->Healthy(error); }
  std::string_view Kind() const override { return inner_->Kind(); }

  // Commits `change` in a transaction of its own between the two runs of the next transaction
  // whose first run ran a statement containing `statement`: the concurrent commit that made
  // the first run fail, so that the second run sees other rows than the first.
  void BetweenRuns(std::string statement, std::function<void(store::Tx&)> change);

  // The transactions (and reads) that ran twice so far.
  std::int64_t repeated() const { return repeated_; }

 private:
  using Run = void (store::Store::*)(const std::function<void(store::Tx&)>&);
  void Twice(const std::function<void(store::Tx&)>& work, Run run);

  std::unique_ptr<store::Store> inner_;
  std::mutex mutex_;  // guards the change below
  std::string change_when_;
  std::function<void(store::Tx&)> change_;
  std::atomic<std::int64_t> repeated_{0};
};

// True when the environment asks every test server to run its transactions through a
// RerunStore (VELOTRIX_TEST_RERUN=1).
bool RerunRequested();

}  // namespace server::testing
