// What only the PostgreSQL store has: links to a database that can break and come back. Runs
// in the test run on the PostgreSQL cluster; skipped in the others.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <random>
#include <string>

#include "server/store/store.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

// A connection to the cluster's own database for what a store does not do (databases).
class Cluster {
 public:
  explicit Cluster(const std::string& url) : pg_(PQconnectdb(url.c_str())) {}
  ~Cluster() { PQfinish(pg_); }
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;
  bool ok() const { return PQstatus(pg_) == CONNECTION_OK; }
  void Run(const std::string& sql) {
    PGresult* r = PQexec(pg_, sql.c_str());
    const auto status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQresultErrorMessage(r);
    PQclear(r);
  }

 private:
  PGconn* pg_;
};

// The test cluster's URL naming database `db` instead.
std::string WithDatabase(const std::string& url, const std::string& db) {
  const auto path = url.find('/', url.find("://") + 3);
  const auto query = url.find('?', path);
  return url.substr(0, path + 1) + db + (query == std::string::npos ? "" : url.substr(query));
}

TEST(CorePostgresStoreTest, ABrokenLinkIsReplacedAndAnUnreachableDatabaseIsReported) {
  if (!OnPostgres()) GTEST_SKIP() << "no PostgreSQL cluster configured";
  const std::string base = std::getenv("VELOTRIX_TEST_STORE");
  Cluster cluster(base);
  ASSERT_TRUE(cluster.ok());
  std::random_device rd;
  const std::string db = "d" + std::to_string(rd()) + std::to_string(rd());
  cluster.Run("CREATE DATABASE " + db);
  const std::string kill =
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + db + "'";
  {
    auto store = store::OpenStore(WithDatabase(base, db));
    EXPECT_EQ(store->Kind(), "postgresql");
    store->Migrate({{1, "t", {"CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT)"}}});
    store->Transact([](store::Tx& tx) {
      tx.Exec("INSERT INTO t (v) VALUES ('kept')");
      // A transaction left open by a frozen server is ended by the database.
      EXPECT_EQ(
          tx.QueryOne("SELECT current_setting('idle_in_transaction_session_timeout')")->Text(0),
          "1min");
    });

    // Every link of the store is cut (as when the database restarts): the next transaction
    // runs on a new one.
    cluster.Run(kill);
    store->Transact([](store::Tx& tx) {
      EXPECT_EQ(tx.QueryOne("SELECT v FROM t")->Text(0), "kept");
      tx.Exec("INSERT INTO t (v) VALUES ('after')");
    });

    // While the database refuses connections the store says so, with the reason.
    cluster.Run("ALTER DATABASE " + db + " ALLOW_CONNECTIONS false");
    cluster.Run(kill);
    std::string why;
    EXPECT_FALSE(store->Healthy(&why));
    EXPECT_FALSE(why.empty());
    EXPECT_THROW(store->Transact([](store::Tx& tx) { tx.Exec("DELETE FROM t"); }),
                 store::StoreError);

    // And it recovers once the database answers again.
    cluster.Run("ALTER DATABASE " + db + " ALLOW_CONNECTIONS true");
    EXPECT_TRUE(store->Healthy(&why)) << why;
    store->Read([](store::Tx& tx) { EXPECT_EQ(tx.QueryOne("SELECT COUNT(*) FROM t")->Int(0), 2); });
  }
  cluster.Run("DROP DATABASE " + db);
}

}  // namespace
}  // namespace server::testing
