// The store layer, its migrations, and the server's configuration file. The store tests run on
// the kind of store of this run (SQLite, or PostgreSQL in the run on the test cluster).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <random>
#include <thread>

#include "server/api/handlers.h"
#include "server/core/settings.h"
#include "server/store/store.h"
#include "tests/server/support/harness.h"

namespace server {
namespace {

using store::Migration;
using store::StoreError;

class CoreStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("velotrix-store-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    url_ = testing::StoreUrlForTest(dir_.string());
    store_ = store::OpenStore(url_);
  }
  void TearDown() override {
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::int64_t Count(const std::string& table) {
    return store::TransactValue(*store_, [&](store::Tx& tx) {
      return tx.QueryOne("SELECT COUNT(*) FROM " + table)->Int(0);
    });
  }
  // Whether the table exists (every table of these tests has a column "v").
  bool HasTable(const std::string& name) {
    return store::TransactValue(*store_, [&](store::Tx& tx) {
      const auto tables = tx.TablesWithColumn("v");
      return std::find(tables.begin(), tables.end(), name) != tables.end();
    });
  }

  std::filesystem::path dir_;
  std::string url_;
  std::unique_ptr<store::Store> store_;
};

TEST_F(CoreStoreTest, MigrationsRunOnceInVersionOrderAndAFailingStepLeavesNothing) {
  EXPECT_FALSE(HasTable("t"));
  const std::vector<Migration> steps = {
      {2, "b", {"INSERT INTO t (v) VALUES ('second')"}},
      {1, "a", {"CREATE TABLE t (v TEXT)"}},
  };
  store_->Migrate(steps);
  store_->Migrate(steps);
  EXPECT_EQ(store_->AppliedVersions(), (std::vector<int>{1, 2}));
  EXPECT_EQ(Count("t"), 1);

  EXPECT_THROW(store_->Migrate({{3, "x", {"CREATE TABLE u (v TEXT)"}}, {3, "y", {}}}), StoreError);
  EXPECT_FALSE(HasTable("u"));
  EXPECT_THROW(store_->Migrate({{4, "broken", {"CREATE TABLE w (v TEXT)", "NOT SQL"}}}),
               StoreError);
  EXPECT_FALSE(HasTable("w"));
  EXPECT_EQ(store_->AppliedVersions(), (std::vector<int>{1, 2}));

  // A step's PostgreSQL-only statements run there after the others, and nowhere else.
  store_->Migrate({{5, "storage", {"CREATE TABLE s (v TEXT)"}, {"CREATE TABLE p (v TEXT)"}}});
  EXPECT_TRUE(HasTable("s"));
  EXPECT_EQ(HasTable("p"), store_->Kind() == "postgresql");
}

TEST_F(CoreStoreTest, TransactionsCommitOrRollBackAndValuesAreBound) {
  store_->Migrate({{1, "t", {"CREATE TABLE t (k INTEGER, v TEXT)"}}});
  const std::string hostile = "x'); DROP TABLE t; --";
  store_->Transact([&](store::Tx& tx) {
    tx.Exec("INSERT INTO t (k, v) VALUES (?, ?)", {std::int64_t{1}, hostile});
    tx.Exec("INSERT INTO t (k, v) VALUES (?, ?)", {std::int64_t{2}, store::Null{}});
  });
  EXPECT_THROW(store_->Transact([&](store::Tx& tx) {
    tx.Exec("INSERT INTO t (k, v) VALUES (?, ?)", {std::int64_t{3}, std::string("gone")});
    throw std::runtime_error("changed my mind");
  }),
               std::runtime_error);
  store_->Transact([&](store::Tx& tx) {
    auto rows = tx.Query("SELECT k, v FROM t ORDER BY k");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Text(1), hostile);
    EXPECT_TRUE(rows[1].IsNull(1));
    EXPECT_EQ(rows[1].OptText(1), std::nullopt);
    auto returned = tx.QueryOne("INSERT INTO t (k, v) VALUES (?, ?) RETURNING k",
                                {std::int64_t{7}, std::string("r")});
    EXPECT_EQ(returned->Int(0), 7);
    // A "?" inside a quoted text is no placeholder; sums, comparisons and reals read back
    // as on every store.
    auto mixed =
        tx.QueryOne("SELECT '?', SUM(k), MAX(k) = ?, 0.5 FROM t WHERE v <> '?'", {std::int64_t{7}});
    EXPECT_EQ(mixed->Text(0), "?");
    EXPECT_EQ(mixed->Int(1), 8);
    EXPECT_EQ(mixed->Int(2), 1);
    EXPECT_EQ(mixed->Real(3), 0.5);
  });
  const std::vector<std::pair<std::string, store::Params>> refused = {
      {"SELECT k FROM t WHERE k = ?", {}},
      {"SELECT k FROM t", {std::int64_t{1}}},
      {"SELECT 1; DELETE FROM t", {}},
      {"SELECT nothing FROM nowhere", {}},
  };
  for (const auto& [sql, params] : refused) {
    EXPECT_THROW(store_->Transact([&](store::Tx& tx) { tx.Query(sql, params); }), StoreError)
        << sql;
  }
  EXPECT_EQ(Count("t"), 3);
  EXPECT_TRUE(store_->Healthy());
  // A nested transaction would wait for itself for ever; it is refused instead.
  EXPECT_THROW(store_->Transact([&](store::Tx&) { store_->Transact([](store::Tx&) {}); }),
               StoreError);
  EXPECT_EQ(Count("t"), 3);
}

TEST_F(CoreStoreTest, ConcurrentTransactionsCommitOrRollBackEachOnItsOwn) {
  store_->Migrate({{1, "t", {"CREATE TABLE t (k INTEGER, part INTEGER)"}}});
  std::atomic<int> committed{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 12; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        const std::int64_t k = t * 100 + i;
        try {
          store_->Transact([&](store::Tx& tx) {
            tx.Exec("INSERT INTO t (k, part) VALUES (?, 1)", {k});
            if (k % 3 == 0) throw std::runtime_error("refused");
            tx.Exec("INSERT INTO t (k, part) VALUES (?, 2)", {k});
          });
          ++committed;
        } catch (const std::runtime_error&) {
          ++refused;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(committed + refused, 300);
  store_->Transact([&](store::Tx& tx) {
    EXPECT_EQ(tx.QueryOne("SELECT COUNT(*) FROM t")->Int(0), 2 * committed);
    EXPECT_FALSE(tx.QueryOne("SELECT k FROM t WHERE k % 3 = 0"));
    EXPECT_FALSE(tx.QueryOne("SELECT k FROM t GROUP BY k HAVING COUNT(*) <> 2"));
  });
}

// Read-then-write of one row from many threads at once: no update is lost (PostgreSQL runs a
// transaction again when it meets a concurrent one, so the work there runs more than once).
TEST_F(CoreStoreTest, ConcurrentReadThenWriteOfOneRowLosesNoUpdate) {
  store_->Migrate({{1,
                    "t",
                    {"CREATE TABLE t (k INTEGER PRIMARY KEY, v INTEGER NOT NULL)",
                     "INSERT INTO t (k, v) VALUES (1, 0)"}}});
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        store_->Transact([&](store::Tx& tx) {
          ++runs;
          const std::int64_t v = tx.QueryOne("SELECT v FROM t WHERE k = 1")->Int(0);
          tx.Exec("UPDATE t SET v = ? WHERE k = 1", {v + 1});
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_GE(runs.load(), 200);
  store_->Read([](store::Tx& tx) { EXPECT_EQ(tx.QueryOne("SELECT v FROM t")->Int(0), 200); });
}

// Loose transactions: an update that computes the new value from the row in its own
// statement loses nothing to concurrent ones, and what they commit is seen by everyone after.
TEST_F(CoreStoreTest, LooseUpdatesFromTheRowLoseNothing) {
  store_->Migrate({{1,
                    "t",
                    {"CREATE TABLE t (k INTEGER PRIMARY KEY, v INTEGER NOT NULL)",
                     "INSERT INTO t (k, v) VALUES (1, 0)"}}});
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        store_->TransactLoose([](store::Tx& tx) { tx.Exec("UPDATE t SET v = v + 1 WHERE k = 1"); });
        // Serialisable work on the same row at the same time still adds up.
        if (i % 5 == 0) {
          store_->Transact([](store::Tx& tx) {
            const std::int64_t v = tx.QueryOne("SELECT v FROM t WHERE k = 1")->Int(0);
            tx.Exec("UPDATE t SET v = ? WHERE k = 1", {v + 1000});
          });
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  store_->Read([](store::Tx& tx) {
    EXPECT_EQ(tx.QueryOne("SELECT v FROM t")->Int(0), 8 * 25 + 8 * 5 * 1000);
  });
}

TEST_F(CoreStoreTest, AReadRunsWhileAWriteIsOpenAndSeesOnlyCommittedWork) {
  store_->Migrate({{1, "t", {"CREATE TABLE t (k INTEGER)"}}});
  store_->Transact([](store::Tx& tx) { tx.Exec("INSERT INTO t (k) VALUES (1)"); });
  std::promise<void> inside, release;
  std::thread writer([&] {
    store_->Transact([&](store::Tx& tx) {
      tx.Exec("INSERT INTO t (k) VALUES (2)");
      inside.set_value();
      release.get_future().wait();
    });
  });
  inside.get_future().wait();
  // The write transaction stays open until the read is done: the read does not queue behind it.
  std::int64_t seen = -1;
  store_->Read([&](store::Tx& tx) { seen = tx.QueryOne("SELECT COUNT(*) FROM t")->Int(0); });
  EXPECT_EQ(seen, 1);
  EXPECT_THROW(store_->Read([](store::Tx& tx) { tx.Exec("INSERT INTO t (k) VALUES (3)"); }),
               StoreError);
  release.set_value();
  writer.join();
  store_->Read([&](store::Tx& tx) { seen = tx.QueryOne("SELECT COUNT(*) FROM t")->Int(0); });
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(Count("t"), 2);
}

TEST_F(CoreStoreTest, StoreUrlsAndTheServerSchema) {
  for (const char* url :
       {"sqlite:", "mysql://x", "nothing", "postgresql:///none?host=/nonexistent"}) {
    EXPECT_THROW(store::OpenStore(url), StoreError) << url;
  }
  // A password in the URL never reaches the message.
  try {
    store::OpenStore("postgresql://someone:hunter2@/none?host=/nonexistent");
    ADD_FAILURE() << "opened a store that is not there";
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
  }
  EXPECT_EQ(store::RedactedStoreUrl("postgresql://a:b@h/db?password=c&x=1"),
            "postgresql://a:***@h/db?password=***&x=1");
  auto file = store::OpenStore("sqlite:" + (dir_ / "deeper" / "server.sqlite").string());
  EXPECT_EQ(file->Kind(), "sqlite");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "deeper" / "server.sqlite"));

  // Several servers starting at once on a new store: each step is applied once.
  {
    std::vector<std::thread> starting;
    std::atomic<int> failed{0};
    for (int i = 0; i < 3; ++i) {
      starting.emplace_back([&] {
        try {
          store::OpenStore(url_)->Migrate(api::AllMigrations());
        } catch (const StoreError& e) {
          ++failed;
          ADD_FAILURE() << e.what();
        }
      });
    }
    for (auto& t : starting) t.join();
    EXPECT_EQ(failed.load(), 0);
  }
  store_->Migrate(api::AllMigrations());
  const auto versions = store_->AppliedVersions();
  for (int v : {1, 2, 3, 4}) {
    EXPECT_NE(std::find(versions.begin(), versions.end(), v), versions.end()) << v;
  }
  EXPECT_TRUE(std::is_sorted(versions.begin(), versions.end()));
  // A second server starting on the same store finds the schema in place.
  auto second = store::OpenStore(url_);
  second->Migrate(api::AllMigrations());
  EXPECT_EQ(second->AppliedVersions(), versions);
  // A row id is given by the store when an insert leaves it out.
  store_->Transact([](store::Tx& tx) {
    tx.Exec("INSERT INTO players (uid, created_at) VALUES (?, 0)", {std::int64_t{5}});
    const auto a = tx.QueryOne(
        "INSERT INTO ledger (uid, delta, balance, reason, time) VALUES (5, 1, 1, 'x', 0) "
        "RETURNING id");
    const auto b = tx.QueryOne(
        "INSERT INTO ledger (uid, delta, balance, reason, time) VALUES (5, 1, 2, 'x', 0) "
        "RETURNING id");
    EXPECT_GT(b->Int(0), a->Int(0));
    // Integers are 64 bits on every store.
    tx.Exec("UPDATE players SET user_level = ? WHERE uid = 5", {std::int64_t{1} << 40});
    EXPECT_EQ(tx.QueryOne("SELECT user_level FROM players WHERE uid = 5")->Int(0),
              std::int64_t{1} << 40);
  });
  // A row id reserved ahead (where the store can) is never handed out again, to a reservation
  // or to an insert that leaves it out, even when the work that reserved it rolled back.
  std::vector<std::int64_t> ids;
  EXPECT_THROW(store_->Transact([&](store::Tx& tx) {
    if (auto id = tx.ReserveId("players", "uid")) ids.push_back(*id);
    throw StoreError("rolled back");
  }),
               StoreError);
  store_->Transact([&](store::Tx& tx) {
    if (auto id = tx.ReserveId("players", "uid")) ids.push_back(*id);
    ids.push_back(tx.QueryOne("INSERT INTO players (created_at) VALUES (0) RETURNING uid")->Int(0));
  });
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(ids.size(), store_->Kind() == "postgresql" ? 3u : 1u);
  if (store_->Kind() == "postgresql") {
    EXPECT_THROW(store_->Transact([](store::Tx& tx) { tx.ReserveId("players", "created_at"); }),
                 StoreError);
  }
}

TEST(CoreConfigTest, TheDefaultFileReadsBackAsTheDefaults) {
  const core::Config config = core::LoadConfig(core::DefaultConfigToml(), "default");
  EXPECT_EQ(config.server, core::ServerSettings{});
  EXPECT_EQ(config.rules, rules::RulesConfig{});
  const auto changed = core::LoadConfig(
      "[server]\nlisten_port = 9000\n[security]\naes_key = \"0123456789abcdef\"\n"
      "[rules.speed_up]\nper_day = 3\n");
  EXPECT_EQ(changed.server.listen_port, 9000);
  EXPECT_EQ(changed.server.aes_key, "0123456789abcdef");
  EXPECT_EQ(changed.rules.speed_up.per_day, 3);
}

TEST(CoreConfigTest, BadConfigurationsNameTheirKey) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[servre]\nlisten_port = 1\n", "servre"},
      {"[server]\nlisten_prot = 1\n", "server.listen_prot"},
      {"[server]\nlisten_port = \"80\"\n", "server.listen_port"},
      {"[server]\nlisten_port = 70000\n", "server.listen_port"},
      {"[server]\npublic_base_url = \"ftp://x\"\n", "server.public_base_url"},
      {"[server]\npictures_path = \"/../etc\"\n", "server.pictures_path"},
      {"[server]\nlog_level = \"loud\"\n", "server.log_level"},
      {"[security]\naes_key = \"short\"\n", "security.aes_key"},
      {"[identity]\nsecret = \"tiny\"\n", "identity.secret"},
      {"[store]\nfull_sync = 1\n", "store.full_sync"},
      {"[rules.speed_up]\nper_day = -1\n", "per_day"},
      {"[server\n", "default"},
  };
  for (const auto& [text, key] : cases) {
    try {
      core::LoadConfig(text, "default");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const core::ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace server
