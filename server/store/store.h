// The store: a small SQL layer under every server feature.
//
// Statements are written once in portable SQL (what SQLite and PostgreSQL both accept:
// INTEGER/BIGINT/TEXT columns, "INSERT ... RETURNING", "ON CONFLICT ... DO ..."), with "?"
// placeholders only; values are always bound, never spliced into the text. A store
// implementation prepares each distinct text once and reuses it. What keeps a text portable:
// compare a column only with values of its own kind (PostgreSQL refuses TEXT = BIGINT); bind
// LIMIT and OFFSET as non-negative integers; no SQLite-only forms (INSERT OR ..., strftime,
// typeof, two-argument MIN/MAX, the catalogue: see Tx::TablesWithColumn) and no PostgreSQL-only
// ones (::casts, ILIKE, GREATEST); texts are UTF-8 without zero bytes; LIKE is case-sensitive
// on PostgreSQL only; NULLs sort first on SQLite and last on PostgreSQL.
//
// All work happens inside a transaction: Store::Transact runs a function with an open
// transaction, commits when it returns and rolls back when it throws. Transactions that arrive
// together may share one durable commit (each still commits or rolls back on its own);
// Transact returns only once its work is durable. Do not start a transaction inside another:
// that is refused with StoreError.
//
// The transaction contract, which every store keeps for any number of server processes on one
// database (several processes on one SQLite file, or on one PostgreSQL database):
// - Serializable: the effect of committed transactions is that of running them one after
//   another. A read-then-write inside one transaction (read a player's row or balance, decide,
//   write it back; read the highest id, insert the next) is atomic: no other transaction, in
//   this process or another, changes what was read before this one commits.
//   SQLite keeps it by taking the database's write lock when the transaction begins
//   (BEGIN IMMEDIATE; a process waits up to the busy time-out for it). A PostgreSQL store keeps
//   it by running each transaction at SERIALIZABLE isolation and running it again on a
//   serialization failure or deadlock (SQLSTATE 40001 / 40P01), a bounded number of times,
//   before it reports StoreError.
// - Therefore `work` may run more than once, and only its last run counts. It must act only
//   through its Tx and through values it returns: no answers sent, no counters or caches of
//   the process changed, no files written inside it. Take results from the run that committed
//   (TransactValue does).
// - SQL is written by the store and core layers (server/core/, server/rules/, the migrations),
//   never by the request handlers: a handler calls those functions with the transaction of its
//   request.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server::store {

// A failure of the store itself (cannot open, disk full, SQL error, migration failed).
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One bound parameter or one column value.
struct Null {
  bool operator==(const Null&) const = default;
};
using Value = std::variant<Null, std::int64_t, double, std::string>;

// One result row, columns in the order of the SELECT list.
class Row {
 public:
  Row() = default;
  explicit Row(std::vector<Value> values) : values_(std::move(values)) {}

  std::size_t size() const { return values_.size(); }
  bool IsNull(std::size_t column) const;
  // The column as an integer (a text column holding decimal digits converts; null gives 0).
  std::int64_t Int(std::size_t column) const;
  // The column as a text (an integer column is written in decimal; null gives "").
  std::string Text(std::size_t column) const;
  // The column as a text, absent for null.
  std::optional<std::string> OptText(std::size_t column) const;
  double Real(std::size_t column) const;
  const Value& operator[](std::size_t column) const { return values_.at(column); }

 private:
  std::vector<Value> values_;
};

using Params = std::vector<Value>;

// An open transaction. Only valid inside the function given to Store::Transact.
class Tx {
 public:
  virtual ~Tx() = default;

  // Runs a statement that returns no rows; the number of rows it changed.
  virtual std::int64_t Exec(std::string_view sql, const Params& params = {}) = 0;

  // Runs a query and collects its rows.
  virtual std::vector<Row> Query(std::string_view sql, const Params& params = {}) = 0;

  // The first row of a query, absent when there is none.
  std::optional<Row> QueryOne(std::string_view sql, const Params& params = {});

  // The names of the store's tables that have a column named `column`, in name order (read
  // from the store's own catalogue, which differs between stores).
  virtual std::vector<std::string> TablesWithColumn(std::string_view column);

  // A value of the row id `column` ("INTEGER PRIMARY KEY") of `table` that no insert has used
  // or will be given, for an insert that names its row id itself; absent on a store that hands
  // out row ids only as rows are inserted (then leave the column out). A value taken by work
  // that rolls back is never handed out again. The names are the code's own, never input.
  virtual std::optional<std::int64_t> ReserveId(std::string_view table, std::string_view column);
};

// One versioned schema step. Its statements are portable too; column types are INTEGER
// (64 bits on every store), BIGINT, TEXT, REAL. A column "INTEGER PRIMARY KEY" is a row id: an
// insert that leaves it out gets the next value from the store. Versions are unique over all lists;
// 1-99 belong to the core, 100-199 to the game rules, 200-299 to the account features. Each step
// runs once, in version order, inside its own transaction, and is recorded in the table
// "schema_migrations".
struct Migration {
  int version = 0;
  std::string name;
  std::vector<std::string> statements;
  // Run after `statements` on PostgreSQL only: storage settings that SQLite has no words for
  // and that change no table's rows or columns.
  std::vector<std::string> postgresql_statements = {};
};

class Store {
 public:
  virtual ~Store() = default;

  // Runs `work` in one transaction. Commits when `work` returns, rolls back and rethrows when
  // it throws. A commit that returns is durable.
  virtual void Transact(const std::function<void(Tx&)>& work) = 0;

  // Runs `work`, which only reads, in one read transaction that sees every commit made before
  // it began, and nothing committed after (one consistent snapshot). It does not wait for
  // writers: a read may run while a write transaction is open, and it never makes a writer
  // run again. A statement that would write throws StoreError. By default the same as Transact.
  virtual void Read(const std::function<void(Tx&)>& work) { Transact(work); }

  // Runs `work` in one transaction for bookkeeping that needs neither serializability nor
  // durability: each statement sees what was committed before it ran, a row it writes stays
  // locked until the end (so an update that computes the new value from the row in the same
  // statement loses nothing to a concurrent one), and a crash may forget its last commits. It
  // conflicts with nothing but writes of the same rows. By default the same as Transact.
  virtual void TransactLoose(const std::function<void(Tx&)>& work) { Transact(work); }

  // Whether write transactions run at the same time, so that one may make another run again
  // (PostgreSQL), rather than one after another (SQLite). Work that is cheap inside a
  // transaction of a store that writes one at a time may be better done apart on the other.
  virtual bool ConcurrentWrites() const { return false; }

  // Applies every migration whose version is not recorded yet, in version order. Throws
  // StoreError on duplicate versions or a failing step (that step is rolled back).
  virtual void Migrate(const std::vector<Migration>& migrations) = 0;

  // The versions applied so far, ascending (read from "schema_migrations"; none before the
  // first migration).
  virtual std::vector<int> AppliedVersions();

  // True when the store answers a trivial query in a read; otherwise false with the reason.
  virtual bool Healthy(std::string* error = nullptr);

  // The kind of database: "sqlite" or "postgresql".
  virtual std::string_view Kind() const = 0;
};

// Typed convenience over Transact: returns what `work` returns.
template <typename F>
auto TransactValue(Store& store, F&& work) -> decltype(work(std::declval<Tx&>())) {
  using R = decltype(work(std::declval<Tx&>()));
  std::optional<R> result;
  store.Transact([&](Tx& tx) { result.emplace(work(tx)); });
  return std::move(*result);
}

struct SqliteOptions {
  // WAL with synchronous=FULL: a transaction that has committed survives a killed process
  // and a power cut.
  bool full_sync = true;
  // How long a transaction waits for another process's write lock (SQLite's busy time-out),
  // and how long beyond that it keeps retrying in short steps (0: not at all).
  int busy_timeout_ms = 5000;
  int busy_retry_ms = 0;
};

// Opens (creating when missing) a SQLite database file, with WAL journaling. ":memory:" gives
// a private in-memory database. Throws StoreError.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, const SqliteOptions& options = {});

struct PostgresOptions {
  // Connections kept open at most; a transaction waits for one when all are in use.
  // 0: twice the number of cores, at least 8 and at most 64.
  std::size_t pool_size = 0;
};

// Opens a PostgreSQL database by a libpq connection URI ("postgresql://user@host:port/db",
// "postgresql:///db?host=/run/socket-dir"). Throws StoreError when it cannot be reached.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url,
                                         const PostgresOptions& options = {});

// The text of a schema statement as PostgreSQL reads it (INTEGER as BIGINT, INTEGER PRIMARY
// KEY as an identity column).
std::string PostgresSchemaText(std::string_view sql);

// The store URL with any password in it replaced by "***", for logs and messages.
std::string RedactedStoreUrl(std::string_view url);

// Opens the store named by a URL: "sqlite:PATH" or "postgresql://..." (also "postgres://...").
// Throws StoreError on an unknown scheme.
std::unique_ptr<Store> OpenStore(std::string_view url, const SqliteOptions& sqlite = {},
                                 const PostgresOptions& postgres = {});

}  // namespace server::store
