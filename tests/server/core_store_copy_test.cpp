// Copying a store that a real server filled into an empty one: every row and id arrives, the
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
};

TEST(StoreCopy, CopiesEveryRowAndAServerOnTheCopyCarriesOn) {
  Fixture f;
  const std::string target = f.dir + "/target.sqlite";
  {
    auto from = f.Open(f.source);
    auto to = f.Open(target);
    std::vector<core::CopyProgress> seen;
    const auto report = core::CopyStore(*from, *to, api::AllMigrations(),
                                        [&](const core::CopyProgress& p) { seen.push_back(p); });
    EXPECT_EQ(report.players, 5);
    EXPECT_EQ(report.unbalanced_count, 0);
    EXPECT_FALSE(report.migrated_source);
    EXPECT_EQ(RowCounts(*from), RowCounts(*to));
    EXPECT_EQ(to->AppliedVersions(), from->AppliedVersions());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().step, "verify");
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
  TestServer copy({.db_path = target});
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
  const std::string used = f.dir + "/used.sqlite";
  { TestServer other({.db_path = used}); }
  {
    auto to = f.Open(used);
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
  const std::string target = f.dir + "/target.sqlite";
  auto to = f.Open(target);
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

TEST(StoreCopy, ABalanceThatDisagreesWithItsLedgerInTheSourceIsReported) {
  Fixture f;
  auto from = f.Open(f.source);
  const std::int64_t uid = f.players[1].uid;
  // Written behind the ledger's back, as a faulty tool might have done.
  from->Transact(
      [&](store::Tx& tx) { tx.Exec("UPDATE players SET gold = gold + 5 WHERE uid = ?", {uid}); });
  auto to = f.Open(f.dir + "/target.sqlite");
  const auto report = core::CopyStore(*from, *to, api::AllMigrations());
  EXPECT_EQ(report.unbalanced_count, 1);
  EXPECT_EQ(report.unbalanced_players, std::vector<std::int64_t>{uid});
}

}  // namespace
}  // namespace server
