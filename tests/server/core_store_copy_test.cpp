// Copying the SQLite store that a real server filled into an empty one (PostgreSQL when the
// run has a cluster, else another SQLite file): every row and id arrives, the
// ledger matches the balances, a server on the copy carries on where the source stopped, a
// store with rows is never overwritten, and a copy that fails halfway can run again.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "server/api/handlers.h"
#include "server/core/store_copy.h"
#include "tests/server/support/harness.h"

using server::testing::Player;
using server::testing::TestServer;

namespace server {
namespace {

std::map<std::string, std::int64_t> RowCounts(store::Store& s) {
  std::map<std::string, std::int64_t> out;
  s.Transact([&](store::Tx& tx) {
    for (const auto& table : {"players", "devices", "tokens", "ledger", "request_replays",
                              "rules_daily_use", "rules_rewards", "server_secrets"}) {
      out[table] = tx.QueryOne(std::string("SELECT COUNT(*) FROM ") + table)->Int(0);
    }
  });
  return out;
}

struct Fixture {
  std::string dir = server::testing::NewTempDir();
  std::string source = dir + "/source.sqlite";
  std::vector<Player> players;
  std::map<std::int64_t, std::int64_t> gold;

  // A source store written by a real server: players with level-ups, gifts, grants.
  Fixture() {
    TestServer server({.db_path = source});
    for (int i = 0; i < 5; ++i) {
      Player p = server.StartUp();
      for (int level = 1; level <= i + 1; ++level) {
        server.Call(
            p, "/velotrixGame/updateLevel",
            {{"carLevel", level}, {"uuid", server.NewGuid()}, {"isDouble", level % 2 == 1}});
      }
      server.Call(p, "/velotrixReward/boxReward", {{"uuid", server.NewGuid()}});
      if (i % 2) server.Grant(p.uid, 1000 + i);
      gold[p.uid] = server.Gold(p.uid);
      players.push_back(p);
    }
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::unique_ptr<store::Store> Open(const std::string& path) {
    return store::OpenSqliteStore(path, {.full_sync = false});
  }
  // A new empty target: a PostgreSQL store when the run has a cluster, else a SQLite file.
  std::string TargetUrl(const std::string& name) {
    if (auto url = server::testing::PostgresUrlForTest()) return *url;
    return "sqlite:" + dir + "/" + name + ".sqlite";
  }
  std::unique_ptr<store::Store> OpenUrl(const std::string& url) {
    return store::OpenStore(url, {.full_sync = false});
  }
};

TEST(StoreCopy, CopiesEveryRowAndAServerOnTheCopyCarriesOn) {
  Fixture f;
  const std::string target = f.TargetUrl("target");
  {
    auto from = f.Open(f.source);
    auto to = f.OpenUrl(target);
    std::vector<core::CopyProgress> seen;
    const auto report = core::CopyStore(*from, *to, api::AllMigrations(),
                                        [&](const core::CopyProgress& p) { seen.push_back(p); });
    EXPECT_EQ(report.players, 5);
    EXPECT_EQ(report.unbalanced_count, 0);
    EXPECT_FALSE(report.migrated_source);
    EXPECT_EQ(RowCounts(*from), RowCounts(*to));
    EXPECT_EQ(to->AppliedVersions(), from->AppliedVersions());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().step, "balances");
    EXPECT_EQ(seen.back().done, 5);
    // The ledger row by row, ids included.
    auto ledger = [](store::Store& s) {
      std::vector<std::string> rows;
      s.Transact([&](store::Tx& tx) {
        for (const auto& r : tx.Query("SELECT id, uid, delta, balance, reason, request_id, time "
                                      "FROM ledger ORDER BY id")) {
          std::string line;
          for (std::size_t c = 0; c < r.size(); ++c) line += r.Text(c) + "|";
          rows.push_back(line);
        }
      });
      return rows;
    };
    EXPECT_EQ(ledger(*from), ledger(*to));
  }

  // A server on the copy knows the players, their tokens and balances, and its new ids follow
  // the copied ones.
  TestServer copy({.store_url = target});
  std::int64_t highest = 0;
  for (const Player& p : f.players) {
    EXPECT_EQ(copy.Gold(p.uid), f.gold[p.uid]);
    EXPECT_EQ(copy.Call(p, "/velotrixReward/boxReward", {{"uuid", copy.NewGuid()}}).code(), 1);
    highest = std::max(highest, p.uid);
  }
  EXPECT_GT(copy.StartUp().uid, highest);
  copy.Grant(f.players[0].uid, 7);
  EXPECT_EQ(copy.Gold(f.players[0].uid), f.gold[f.players[0].uid] + 7);
}

TEST(StoreCopy, RefusesATargetWithRowsAndCanRunAgainAfterAFailure) {
  Fixture f;
  auto from = f.Open(f.source);
  const auto before = RowCounts(*from);

  // A target a server has started on holds rows (its secret, at least): refused, untouched.
  const std::string used = f.TargetUrl("used");
  { TestServer other({.store_url = used}); }
  {
    auto to = f.OpenUrl(used);
    const auto untouched = RowCounts(*to);
    try {
      core::CopyStore(*from, *to, api::AllMigrations());
      ADD_FAILURE() << "copied into a store with rows";
    } catch (const core::CopyError& e) {
      EXPECT_NE(std::string(e.what()).find("not empty"), std::string::npos) << e.what();
    }
    EXPECT_EQ(RowCounts(*to), untouched);
  }

  // A copy that fails halfway (here: in the ledger) leaves no rows, and runs again.
  auto to = f.OpenUrl(f.TargetUrl("target"));
  EXPECT_THROW(core::CopyStore(*from, *to, api::AllMigrations(),
                               [](const core::CopyProgress& p) {
                                 if (p.table == "ledger" && p.done > 0) {
                                   throw store::StoreError("connection lost");
                                 }
                               }),
               store::StoreError);
  for (const auto& [table, rows] : RowCounts(*to)) EXPECT_EQ(rows, 0) << table;
  const auto report = core::CopyStore(*from, *to, api::AllMigrations());
  EXPECT_EQ(report.players, 5);
  EXPECT_EQ(RowCounts(*to), before);
  EXPECT_EQ(RowCounts(*from), before);

  // A second copy into the now full target is refused.
  EXPECT_THROW(core::CopyStore(*from, *to, api::AllMigrations()), core::CopyError);
}

// A target store that changes one text of the ledger on its way in, as a faulty driver might.
class AlteringStore final : public store::Store {
 public:
  explicit AlteringStore(std::unique_ptr<store::Store> inner) : inner_(std::move(inner)) {}
  void Transact(const std::function<void(store::Tx&)>& work) override {
    inner_->Transact([&](store::Tx& tx) {
      Altering altering(tx);
      work(altering);
    });
  }
  void Migrate(const std::vector<store::Migration>& m) override { inner_->Migrate(m); }
  std::vector<int> AppliedVersions() override { return inner_->AppliedVersions(); }
  bool Healthy(std::string* error) override { return inner_->Healthy(error); }
  std::string_view Kind() const override { return inner_->Kind(); }
  store::Store& inner() { return *inner_; }

 private:
  struct Altering final : store::Tx {
    explicit Altering(store::Tx& tx) : tx(tx) {}
    std::int64_t Exec(std::string_view sql, const store::Params& params) override {
      store::Params changed = params;
      if (sql.starts_with("INSERT INTO ledger")) {
        for (auto& v : changed) {
          if (v == store::Value(std::string("level_up"))) {
            v = std::string("level_uq");
            break;
          }
        }
      }
      return tx.Exec(sql, changed);
    }
    std::vector<store::Row> Query(std::string_view sql, const store::Params& params) override {
      return tx.Query(sql, params);
    }
    store::Tx& tx;
  };
  std::unique_ptr<store::Store> inner_;
};

TEST(StoreCopy, ARowThatArrivesChangedFailsTheCopyAndLeavesNothing) {
  Fixture f;
  auto from = f.Open(f.source);
  AlteringStore to(f.OpenUrl(f.TargetUrl("target")));
  try {
    core::CopyStore(*from, to, api::AllMigrations());
    ADD_FAILURE() << "a changed row went unnoticed";
  } catch (const core::CopyError& e) {
    EXPECT_NE(std::string(e.what()).find("ledger"), std::string::npos) << e.what();
  }
  for (const auto& [table, rows] : RowCounts(to.inner())) EXPECT_EQ(rows, 0) << table;
}

TEST(StoreCopy, ABalanceThatDisagreesWithItsLedgerInTheSourceIsReported) {
  Fixture f;
  auto from = f.Open(f.source);
  const std::int64_t uid = f.players[1].uid;
  // Written behind the ledger's back, as a faulty tool might have done.
  from->Transact(
      [&](store::Tx& tx) { tx.Exec("UPDATE players SET gold = gold + 5 WHERE uid = ?", {uid}); });
  auto to = f.OpenUrl(f.TargetUrl("target"));
  const auto report = core::CopyStore(*from, *to, api::AllMigrations());
  EXPECT_EQ(report.unbalanced_count, 1);
  EXPECT_EQ(report.unbalanced_players, std::vector<std::int64_t>{uid});
}

}  // namespace
}  // namespace server
