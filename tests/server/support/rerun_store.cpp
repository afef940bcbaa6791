#include "tests/server/support/rerun_store.h"

#include <cstdlib>
#include <exception>

namespace server::testing {

namespace {

// Ends the first run: the store rolls its transaction back, as after a serialization failure
// reported at the commit.
struct Abandon {};

// Passes every statement on, and notes whether one contained a given text.
class WatchingTx final : public store::Tx {
 public:
  WatchingTx(store::Tx& inner, std::string_view watched) : inner_(inner), watched_(watched) {}
  std::int64_t Exec(std::string_view sql, const store::Params& params) override {
    Note(sql);
    return inner_.Exec(sql, params);
  }
  std::vector<store::Row> Query(std::string_view sql, const store::Params& params) override {
    Note(sql);
    return inner_.Query(sql, params);
  }
  std::optional<std::int64_t> ReserveId(std::string_view table, std::string_view column) override {
    return inner_.ReserveId(table, column);
  }
  std::vector<std::string> TablesWithColumn(std::string_view column) override {
    return inner_.TablesWithColumn(column);
  }
  bool seen() const { return seen_; }

 private:
  void Note(std::string_view sql) {
    if (!watched_.empty() && sql.find(watched_) != std::string_view::npos) seen_ = true;
  }
  store::Tx& inner_;
  std::string_view watched_;
  bool seen_ = false;
};

}  // namespace

RerunStore::RerunStore(std::unique_ptr<store::Store> inner) : inner_(std::move(inner)) {}

void RerunStore::Transact(const std::function<void(store::Tx&)>& work) {
  Twice(work, &store::Store::Transact);
}

void RerunStore::Read(const std::function<void(store::Tx&)>& work) {
  Twice(work, &store::Store::Read);
}

void RerunStore::TransactLoose(const std::function<void(store::Tx&)>& work) {
  Twice(work, &store::Store::TransactLoose);
}

void RerunStore::Migrate(const std::vector<store::Migration>& migrations) {
  // Schema steps run once: they are the store's own work, not a request's.
  inner_->Migrate(migrations);
}

void RerunStore::BetweenRuns(std::string statement, std::function<void(store::Tx&)> change) {
  std::lock_guard lock(mutex_);
  change_when_ = std::move(statement);
  change_ = std::move(change);
}

void RerunStore::Twice(const std::function<void(store::Tx&)>& work, Run run) {
  // The first run goes all the way (whatever the work throws is dropped, as a failure that
  // ends a run early would be), so that every effect it has outside the store has happened.
  std::string watched;
  {
    std::lock_guard lock(mutex_);
    if (change_) watched = change_when_;
  }
  bool seen = false;
  const auto first = [&](store::Tx& tx) {
    WatchingTx watching(tx, watched);
    try {
      work(watching);
    } catch (...) {
    }
    seen = watching.seen();
    throw Abandon{};
  };
  try {
    ((*inner_).*run)(first);
  } catch (const Abandon&) {
  }
  std::function<void(store::Tx&)> change;
  if (seen) {
    std::lock_guard lock(mutex_);
    change = std::move(change_);
    change_ = nullptr;
  }
  if (change) inner_->Transact(change);
  ++repeated_;
  ((*inner_).*run)(work);
}

bool RerunRequested() {
  const char* value = std::getenv("VELOTRIX_TEST_RERUN");
  return value && std::string_view(value) == "1";
}

}  // namespace server::testing
