// The SQLite store: one write connection in WAL mode; write transactions are serialised by a
// mutex and begin IMMEDIATE, so a transaction that reads and then writes never deadlocks or
// upgrades. Read-only work runs on a pool of further connections (WAL lets them read while a
// write is open) that refuse writes. Every statement text, the transaction control included,
// is prepared once per connection and kept. Checkpoints (copying the write-ahead log back into
// the database file) run on a thread and connection of their own, never inside a commit, so
// that no request waits for one.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <semaphore>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/store/store.h"

namespace server::store {
namespace {

class SqliteStore;

// One connection and the statements prepared on it.
struct Conn {
  sqlite3* db = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements;
  void Close() {
    for (auto& [text, stmt] : statements) sqlite3_finalize(stmt);
    statements.clear();
    if (db) sqlite3_close(db);
    db = nullptr;
  }
};

class SqliteTx final : public Tx {
 public:
  SqliteTx(SqliteStore& store, Conn& conn) : store_(store), conn_(conn) {}
  std::int64_t Exec(std::string_view sql, const Params& params) override;
  std::vector<Row> Query(std::string_view sql, const Params& params) override;
  std::vector<std::string> TablesWithColumn(std::string_view column) override;

 private:
  SqliteStore& store_;
  Conn& conn_;
};

class SqliteStore final : public Store {
 public:
  SqliteStore(const std::string& path, const SqliteOptions& options) : path_(path) {
    if (path != ":memory:") {
      std::error_code ec;
      const auto parent = std::filesystem::path(path).parent_path();
      if (!parent.empty()) std::filesystem::create_directories(parent, ec);
      // The store keeps secrets (the sign-in key, password hashes): a new file is readable by
      // its owner only. SQLite gives its journal files the same permissions.
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &main_.db, flags, nullptr) != SQLITE_OK) {
      std::string message = main_.db ? sqlite3_errmsg(main_.db) : "out of memory";
      sqlite3_close(main_.db);
      main_.db = nullptr;
      throw StoreError("cannot open the store " + path + ": " + message);
    }
    sqlite3_busy_timeout(main_.db, options.busy_timeout_ms);
    options_ = options;
    try {
      Plain("PRAGMA journal_mode=WAL");
      Plain(options.full_sync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
      Plain("PRAGMA foreign_keys=ON");
      Plain("PRAGMA journal_size_limit=67108864");
      if (path != ":memory:") {
        // The commit that crosses SQLite's checkpoint size would copy the log itself and make
        // its callers wait: the checkpoint thread does it instead, woken by the log's size.
        Plain("PRAGMA wal_autocheckpoint=0");
        sqlite3_wal_hook(main_.db, &SqliteStore::OnWalCommit, this);
        checkpoints_ = std::thread([this] { RunCheckpoints(); });
      }
    } catch (...) {
      sqlite3_close(main_.db);
      main_.db = nullptr;
      throw;
    }
  }

  ~SqliteStore() override {
    if (checkpoints_.joinable()) {
      {
        std::lock_guard lock(checkpoint_mutex_);
        checkpoint_stop_ = true;
      }
      checkpoint_wake_.notify_one();
      checkpoints_.join();
    }
    for (auto& reader : readers_) reader->Close();
    main_.Close();  // the last connection to close copies the rest of the log
  }

  // A read on its own connection: no queue, no write lock; the snapshot is taken at the first
  // statement. A private in-memory database has one connection only, so reads queue there.
  void Read(const std::function<void(Tx&)>& work) override {
    if (path_ == ":memory:") return Transact(work);
    std::unique_ptr<Conn> conn = TakeReader();
    try {
      Control(*conn, "BEGIN");
      SqliteTx tx(*this, *conn);
      work(tx);
      Control(*conn, "COMMIT");
    } catch (...) {
      GiveBackReader(std::move(conn));
      throw;
    }
    GiveBackReader(std::move(conn));
  }

  // Group commit: transactions that arrive while another batch is being written wait in a
  // queue; the next thread to run takes the whole queue, runs each transaction inside its own
  // savepoint (so each one commits or rolls back on its own), and makes them durable with one
  // commit. Every caller returns only after the commit that holds its work.
  void Transact(const std::function<void(Tx&)>& work) override {
    if (owner_.load() == std::this_thread::get_id()) {
      throw StoreError("a transaction was started inside another one on the same thread");
    }
    Job job{&work, &ThreadWake()};
    std::unique_lock lock(queue_mutex_);
    queue_.push_back(&job);
    if (!leader_) {
      leader_ = true;  // the queue was empty: this job is its front
      job.lead = true;
    }
    while (!job.lead && !job.done) {
      lock.unlock();
      job.wake->acquire();  // may be a wake-up left from an earlier job: checked again
      lock.lock();
    }
    if (job.lead) {
      // The leader's job is the queue's front, so it is in the first batch.
      std::vector<Job*> batch;
      while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(queue_.front());
        queue_.pop_front();
      }
      lock.unlock();
      RunBatch(batch);
      // Hands the lead to the first waiting job before waking this batch's callers, and wakes
      // them outside the lock, so that the next batch starts at once. Each job's semaphore
      // belongs to its thread and outlives the job.
      std::vector<std::counting_semaphore<>*> wakes;
      wakes.reserve(batch.size());
      lock.lock();
      for (Job* j : batch) {
        j->done = true;
        if (j != &job) wakes.push_back(j->wake);
      }
      std::counting_semaphore<>* next = nullptr;
      if (queue_.empty()) {
        leader_ = false;
      } else {
        queue_.front()->lead = true;
        next = queue_.front()->wake;
      }
      lock.unlock();
      if (next) next->release();
      for (auto* wake : wakes) wake->release();
    } else {
      lock.unlock();
    }
    if (job.error) std::rethrow_exception(job.error);
  }

  void Migrate(const std::vector<Migration>& migrations) override {
    std::lock_guard lock(mutex_);
    const OwnerScope owner(owner_);
    std::set<int> versions;
    for (const auto& m : migrations) {
      if (m.version <= 0) throw StoreError("migration \"" + m.name + "\" has no version");
      if (!versions.insert(m.version).second) {
        throw StoreError("two migrations have the version " + std::to_string(m.version));
      }
    }
    Run([](Tx& tx) {
      tx.Exec(
          "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
          "name TEXT NOT NULL, applied_at BIGINT NOT NULL)");
    });
    std::vector<const Migration*> ordered;
    for (const auto& m : migrations) ordered.push_back(&m);
    std::sort(ordered.begin(), ordered.end(),
              [](const Migration* a, const Migration* b) { return a->version < b->version; });
    for (const Migration* m : ordered) {
      Run([&](Tx& tx) {
        if (tx.QueryOne("SELECT 1 FROM schema_migrations WHERE version = ?",
                        {static_cast<std::int64_t>(m->version)})) {
          return;
        }
        for (const auto& statement : m->statements) {
          try {
            tx.Exec(statement);
          } catch (const StoreError& e) {
            throw StoreError("migration " + std::to_string(m->version) + " (" + m->name +
                             ") failed: " + e.what());
          }
        }
        tx.Exec(
            "INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, "
            "CAST(strftime('%s','now') AS INTEGER))",
            {static_cast<std::int64_t>(m->version), m->name});
      });
    }
  }

  std::string_view Kind() const override { return "sqlite"; }

  // Runs one statement with bound parameters; collects rows when `rows` is given.
  std::int64_t Step(Conn& conn, std::string_view sql, const Params& params,
                    std::vector<Row>* rows) {
    sqlite3* db = conn.db;
    sqlite3_stmt* stmt = Prepare(conn, sql);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != static_cast<int>(params.size())) {
      throw StoreError("statement expects " + std::to_string(expected) + " values, got " +
                       std::to_string(params.size()) + ": " + std::string(sql));
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      int rc = SQLITE_OK;
      std::visit(
          [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Null>) {
              rc = sqlite3_bind_null(stmt, at);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
              rc = sqlite3_bind_int64(stmt, at, v);
            } else if constexpr (std::is_same_v<V, double>) {
              rc = sqlite3_bind_double(stmt, at, v);
            } else {
              rc = sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()),
                                     SQLITE_TRANSIENT);
            }
          },
          params[i]);
      if (rc != SQLITE_OK) throw StoreError(std::string("bind failed: ") + sqlite3_errmsg(db));
    }
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        std::string message = sqlite3_errmsg(db);
        sqlite3_reset(stmt);
        throw StoreError(message + " in: " + std::string(sql));
      }
      if (!rows) continue;
      const int n = sqlite3_column_count(stmt);
      std::vector<Value> values;
      values.reserve(static_cast<std::size_t>(n));
      for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
            break;
          case SQLITE_FLOAT:
            values.emplace_back(sqlite3_column_double(stmt, c));
            break;
          case SQLITE_NULL:
            values.emplace_back(Null{});
            break;
          default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            const int size = sqlite3_column_bytes(stmt, c);
            values.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(size)));
          }
        }
      }
      rows->emplace_back(std::move(values));
    }
    const std::int64_t changed = sqlite3_changes64(db);
    sqlite3_reset(stmt);
    return changed;
  }

 private:
  sqlite3_stmt* Prepare(Conn& conn, std::string_view sql) {
    sqlite3* db = conn.db;
    auto& statements = conn.statements;
    auto it = statements.find(std::string(sql));
    if (it != statements.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, &tail) != SQLITE_OK) {
      throw StoreError(std::string(sqlite3_errmsg(db)) + " in: " + std::string(sql));
    }
    if (!stmt) throw StoreError("empty statement");
    if (statements.size() >= kMaxStatements) {
      // Texts built at run time would grow the cache without end; start it again.
      for (auto& [text, kept] : statements) sqlite3_finalize(kept);
      statements.clear();
    }
    if (tail && *tail &&
        std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string::npos) {
      sqlite3_finalize(stmt);
      throw StoreError("one statement at a time: " + std::string(sql));
    }
    statements.emplace(std::string(sql), stmt);
    return stmt;
  }

  // Starts the write transaction. While another process holds the store's write lock,
  // SQLite waits up to the busy time-out; with busy_retry_ms it then keeps trying in short
  // steps, so a caller that must not fail (the operator's commands) gets its turn between the
  // server's transactions.
  void Begin() {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.busy_retry_ms);
    for (int attempt = 0;; ++attempt) {
      const int rc = TryControl(main_, "BEGIN IMMEDIATE");
      if (rc == SQLITE_DONE) return;
      if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until) {
        throw StoreError(std::string("BEGIN IMMEDIATE: ") + sqlite3_errmsg(main_.db));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt % 7));
    }
  }

  // A transaction-control statement, prepared once on the connection; SQLite's result code.
  int TryControl(Conn& conn, const char* sql) {
    sqlite3_stmt* stmt = Prepare(conn, sql);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc;
  }
  void Control(Conn& conn, const char* sql) {
    if (TryControl(conn, sql) != SQLITE_DONE) {
      throw StoreError(std::string(sql) + ": " + sqlite3_errmsg(conn.db));
    }
  }
  // Rolls back whatever is open on the connection; never throws.
  static void RollBack(Conn& conn) {
    char* message = nullptr;
    sqlite3_exec(conn.db, "ROLLBACK", nullptr, nullptr, &message);
    sqlite3_free(message);
  }

  void Plain(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(main_.db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw StoreError(std::string(sql) + ": " + text);
    }
  }

  // A read connection from the pool, or a new one; it refuses writes (query_only).
  std::unique_ptr<Conn> TakeReader() {
    {
      std::lock_guard lock(readers_mutex_);
      if (!readers_.empty()) {
        auto conn = std::move(readers_.back());
        readers_.pop_back();
        return conn;
      }
    }
    auto conn = std::make_unique<Conn>();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &conn->db, flags, nullptr) != SQLITE_OK) {
      std::string message = conn->db ? sqlite3_errmsg(conn->db) : "out of memory";
      conn->Close();
      throw StoreError("cannot open a read connection to " + path_ + ": " + message);
    }
    sqlite3_busy_timeout(conn->db, options_.busy_timeout_ms);
    char* message = nullptr;
    // A small page cache: a reader's cache starts again whenever a write has happened since its
    // last read, so a large one would only hold memory (times the number of readers).
    const std::string setup = "PRAGMA query_only=ON; PRAGMA foreign_keys=ON; PRAGMA cache_size=-" +
                              std::to_string(kReaderCacheKib);
    if (sqlite3_exec(conn->db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      conn->Close();
      throw StoreError("cannot set up a read connection: " + text);
    }
    return conn;
  }
  void GiveBackReader(std::unique_ptr<Conn> conn) {
    if (!sqlite3_get_autocommit(conn->db)) RollBack(*conn);
    std::lock_guard lock(readers_mutex_);
    if (readers_.size() < kMaxReaders) {
      readers_.push_back(std::move(conn));
    } else {
      conn->Close();
    }
  }

  // Called by SQLite on the write connection after each commit with the log's size in pages:
  // wakes the checkpoint thread once the log has grown past the checkpoint size.
  static int OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    auto& store = *static_cast<SqliteStore*>(self);
    store.wal_pages_.store(pages, std::memory_order_relaxed);
    if (pages >= kCheckpointPages && !store.checkpoint_due_.exchange(true)) {
      { std::lock_guard lock(store.checkpoint_mutex_); }
      store.checkpoint_wake_.notify_one();
    }
    return SQLITE_OK;
  }

  // The checkpoint thread: a PASSIVE checkpoint copies what no reader still needs and takes no
  // lock that writers or readers wait for (the writer bounds the log, see BoundLog).
  void RunCheckpoints() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      sqlite3_close(db);
      return;  // the write connection's own close still copies the log
    }
    sqlite3_busy_timeout(db, options_.busy_timeout_ms);
    std::unique_lock lock(checkpoint_mutex_);
    while (!checkpoint_stop_) {
      checkpoint_wake_.wait(lock, [this] { return checkpoint_stop_ || checkpoint_due_.load(); });
      if (checkpoint_stop_) break;
      checkpoint_due_ = false;
      lock.unlock();
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
    lock.unlock();
    sqlite3_close(db);
  }

  // One caller's transaction in the queue; `done` and `lead` are guarded by queue_mutex_.
  struct Job {
    const std::function<void(Tx&)>* work = nullptr;
    std::counting_semaphore<>* wake = nullptr;  // the calling thread's own
    std::exception_ptr error;
    bool done = false;
    bool lead = false;  // this caller runs the next batch
  };
  static std::counting_semaphore<>& ThreadWake() {
    thread_local std::counting_semaphore<> wake{0};
    return wake;
  }

  void RunBatch(const std::vector<Job*>& batch) {
    std::lock_guard lock(mutex_);
    const OwnerScope owner(owner_);
    BoundLog();
    if (batch.size() == 1) {
      try {
        Run(*batch.front()->work);
      } catch (...) {
        batch.front()->error = std::current_exception();
      }
      return;
    }
    auto fail_all = [&](std::exception_ptr error) {
      RollBack(main_);
      for (Job* j : batch) {
        if (!j->error) j->error = error;
      }
    };
    try {
      Begin();
    } catch (...) {
      for (Job* j : batch) j->error = std::current_exception();
      return;
    }
    SqliteTx tx(*this, main_);
    for (Job* j : batch) {
      try {
        Control(main_, "SAVEPOINT request");
      } catch (...) {
        return fail_all(std::current_exception());
      }
      try {
        (*j->work)(tx);
        Control(main_, "RELEASE request");
      } catch (...) {
        j->error = std::current_exception();
        try {
          Control(main_, "ROLLBACK TO request");
          Control(main_, "RELEASE request");
        } catch (...) {
          return fail_all(std::current_exception());
        }
      }
    }
    try {
      Control(main_, "COMMIT");
    } catch (...) {
      fail_all(std::current_exception());
    }
  }

  // Keeps the log bounded. Readers that never stop keep a passive checkpoint from letting the
  // log start again from its beginning, and every read then searches a longer log: past the
  // bound, the writer (between transactions) waits briefly for the readers of the old log to
  // finish, and the log restarts. The passive checkpoints have copied most of it by then, so
  // this is short. A reader that stays longer (an operator's copy of the store) is not waited
  // for: the next try comes once the log has grown by the bound again.
  void BoundLog() {
    if (!checkpoints_.joinable()) return;
    const int pages = wal_pages_.load(std::memory_order_relaxed);
    if (pages < kWalHardPages) restart_at_ = kWalHardPages;  // the log started again meanwhile
    if (pages < restart_at_) return;
    sqlite3_busy_timeout(main_.db, kRestartWaitMs);
    int log = 0, copied = 0;
    const int rc =
        sqlite3_wal_checkpoint_v2(main_.db, nullptr, SQLITE_CHECKPOINT_RESTART, &log, &copied);
    sqlite3_busy_timeout(main_.db, options_.busy_timeout_ms);
    if (rc == SQLITE_OK) {
      wal_pages_.store(0, std::memory_order_relaxed);
      restart_at_ = kWalHardPages;
    } else {
      restart_at_ = pages + kWalHardPages;
    }
  }

  // One transaction; the caller holds mutex_.
  void Run(const std::function<void(Tx&)>& work) {
    Begin();
    SqliteTx tx(*this, main_);
    try {
      work(tx);
    } catch (...) {
      RollBack(main_);
      throw;
    }
    try {
      Control(main_, "COMMIT");
    } catch (...) {
      RollBack(main_);
      throw;
    }
  }

  static constexpr std::size_t kMaxStatements = 512;
  static constexpr std::size_t kMaxBatch = 128;
  static constexpr std::size_t kMaxReaders = 64;
  static constexpr int kReaderCacheKib = 512;
  // SQLite's own checkpoint size (pages of the log), and the bound past which the writer
  // brings the log back to its beginning.
  static constexpr int kCheckpointPages = 1000;
  static constexpr int kWalHardPages = 16000;
  static constexpr int kRestartWaitMs = 20;
  int restart_at_ = kWalHardPages;  // log pages at which the writer next restarts the log

  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_wake_;
  std::atomic<bool> checkpoint_due_{false};
  std::atomic<int> wal_pages_{0};
  bool checkpoint_stop_ = false;
  std::thread checkpoints_;

  std::mutex queue_mutex_;
  std::deque<Job*> queue_;
  bool leader_ = false;

  std::string path_;
  Conn main_;
  std::mutex readers_mutex_;
  std::vector<std::unique_ptr<Conn>> readers_;
  std::mutex mutex_;
  SqliteOptions options_;
  std::atomic<std::thread::id> owner_{};
  // Marks the calling thread as the one holding mutex_ while it lives, so that a transaction
  // started inside another on the same thread is refused instead of waiting for itself.
  struct OwnerScope {
    explicit OwnerScope(std::atomic<std::thread::id>& owner) : owner_(owner) {
      owner_.store(std::this_thread::get_id());
    }
    ~OwnerScope() { owner_.store(std::thread::id()); }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

   private:
    std::atomic<std::thread::id>& owner_;
  };
};

std::int64_t SqliteTx::Exec(std::string_view sql, const Params& params) {
  return store_.Step(conn_, sql, params, nullptr);
}

std::vector<Row> SqliteTx::Query(std::string_view sql, const Params& params) {
  std::vector<Row> rows;
  store_.Step(conn_, sql, params, &rows);
  return rows;
}

std::vector<std::string> SqliteTx::TablesWithColumn(std::string_view column) {
  std::vector<std::string> out;
  for (const auto& row :
       Query("SELECT m.name FROM sqlite_master m JOIN pragma_table_info(m.name) c "
             "WHERE m.type = 'table' AND c.name = ? ORDER BY m.name",
             {std::string(column)})) {
    out.push_back(row.Text(0));
  }
  return out;
}

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, const SqliteOptions& options) {
  return std::make_unique<SqliteStore>(path, options);
}

}  // namespace server::store
