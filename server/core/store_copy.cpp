/*
 * Copies the rows of one store into another, empty one, also between SQLite and PostgreSQL, and
 * compares the result before the target's transaction ends. CopyStore first checks the target and
 * the schema versions and brings both schemas up to date. It then plans the tables from one read
 * of the source, and within a single target transaction copies them in creation order and runs
 * Verify. The plan links the steps: it carries the columns, the key order, the row count and the
 * digest that copying stores and verifying compares.
 */
#include "server/core/store_copy.h"

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace server::core {

namespace {

using store::Row;
using store::Tx;
using store::Value;

constexpr std::int64_t kPage = 2000;  // source rows read at a time
constexpr std::size_t kMaxValuesPerInsert = 900;
constexpr std::size_t kMaxRowsPerInsert = 200;
// Players compared per round in Verify; a shorter round tells it that the end is reached.
constexpr std::int64_t kPlayersPerCheck = 5000;

enum class Dialect { kSqlite, kPostgres };

// CopyStore calls this first for both stores, so a kind it cannot handle fails before anything is
// read or written.
Dialect DialectOf(const store::Store& s) {
  const std::string_view kind = s.Kind();
  if (kind == "sqlite") return Dialect::kSqlite;
  if (kind.starts_with("postgres")) return Dialect::kPostgres;
  throw CopyError("cannot copy a store of the kind \"" + std::string(kind) + "\"");
}

// Names in the statements below come from the schema, never from outside; checked all the same.
const std::string& Checked(const std::string& name) {
  // Table and column names cannot be bound as parameters and are joined into the SQL text, so only
  // lowercase letters, digits and underscores pass. An empty name or an uppercase letter stops the
  // copy.
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (!plain) throw CopyError("the store has a table or column named \"" + name + "\"");
  return name;
}

struct Column {
  std::string name;
  int key = 0;  // position in the primary key, from 1; 0 when not part of it
};

// Leaves out SQLite's internal tables, such as sqlite_sequence, and on PostgreSQL the views and
// other schemas.
std::vector<std::string> TablesOf(Tx& tx, Dialect d) {
  std::vector<std::string> out;
  const char* sql =
      d == Dialect::kSqlite
          ? "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
            "ORDER BY name"
          : "SELECT table_name FROM information_schema.tables WHERE table_schema = "
            "current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name";
  for (const Row& row : tx.Query(sql)) out.push_back(row.Text(0));
  return out;
}

// Returns the columns in table order with their place in the primary key. For PRIMARY KEY (b, a)
// on columns a and b, a gets key 2 and b gets key 1.
std::vector<Column> ColumnsOf(Tx& tx, Dialect d, const std::string& table) {
  std::vector<Column> out;
  if (d == Dialect::kSqlite) {
    for (const Row& row :
         tx.Query("SELECT name, pk FROM pragma_table_info(?) ORDER BY cid", {table})) {
      // SQLite's pk is already the position in the key from 1, with 0 for other columns, so one
      // query is enough here.
      out.push_back({row.Text(0), static_cast<int>(row.Int(1))});
    }
    return out;
  }
  for (const Row& row : tx.Query("SELECT column_name FROM information_schema.columns WHERE "
                                 "table_schema = current_schema() AND table_name = ? "
                                 "ORDER BY ordinal_position",
                                 {table})) {
    out.push_back({row.Text(0), 0});
  }
  int position = 0;
  // PostgreSQL lists key columns separately; they arrive in key order and are matched to the
  // collected columns by name.
  for (const Row& row : tx.Query(
           "SELECT k.column_name FROM information_schema.table_constraints c "
           "JOIN information_schema.key_column_usage k ON k.constraint_name = c.constraint_name "
           "AND k.table_schema = c.table_schema AND k.table_name = c.table_name "
           "WHERE c.constraint_type = 'PRIMARY KEY' AND c.table_schema = current_schema() "
           "AND c.table_name = ? ORDER BY k.ordinal_position",
           {table})) {
    ++position;
    for (Column& c : out) {
      if (c.name == row.Text(0)) c.key = position;
    }
  }
  return out;
}

// The tables in the order the migrations create them: a table only refers to tables made
// before it, so rows are inserted after the rows they refer to.
std::vector<std::string> CreationOrder(const std::vector<store::Migration>& migrations) {
  std::vector<const store::Migration*> ordered;
  for (const auto& m : migrations) ordered.push_back(&m);
  // Sorted by version, so the order of the caller's list does not matter. Pointers are sorted to
  // avoid copying the migrations, which must stay in place meanwhile.
  std::sort(ordered.begin(), ordered.end(),
            [](const auto* a, const auto* b) { return a->version < b->version; });
  // Group 1 is the table name: "CREATE TABLE IF NOT EXISTS players (...)" gives "players".
  // Statements that do not match are passed over.
  static const std::regex kCreate(R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?(\w+))",
                                  std::regex::icase);
  std::vector<std::string> out;
  for (const auto* m : ordered) {
    for (const auto& statement : m->statements) {
      std::smatch match;
      if (std::regex_search(statement, match, kCreate)) out.push_back(match[1].str());
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts, const std::string& with) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? with : "") + parts[i];
  return out;
}

std::int64_t Count(Tx& tx, const std::string& table) {
  // COUNT(*) without grouping yields one row even for an empty table, so the result can be
  // dereferenced.
  return tx.QueryOne("SELECT COUNT(*) FROM " + Checked(table))->Int(0);
}

struct TablePlan {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::size_t> key;  // indexes into columns, in key order
  std::int64_t rows = 0;         // in the source
  std::uint64_t digest = 0;      // of the source rows copied
};

// Reads a table page by page, by its primary key (or, without one, in the order of every
// column), and hands each page to `use`.
void ForEachPage(Tx& tx, const TablePlan& t, const std::function<void(std::vector<Row>&)>& use) {
  std::vector<std::string> order_names;
  if (t.key.empty()) {
    order_names = t.columns;
  } else {
    for (std::size_t k : t.key) order_names.push_back(t.columns[k]);
  }
  const std::string order = Join(order_names, ", ");
  const std::string select = "SELECT " + Join(t.columns, ", ") + " FROM " + t.name;
  std::int64_t done = 0;
  std::optional<Row> last;
  for (;;) {
    std::vector<Row> page;
    if (t.key.empty()) {
      // Rows that tie in this order are equal in every column, so it makes no difference which of
      // them falls on which side of a page border.
      page = tx.Query(select + " ORDER BY " + order + " LIMIT ? OFFSET ?",
                      {Value(kPage), Value(done)});
    } else if (!last) {
      page = tx.Query(select + " ORDER BY " + order + " LIMIT ?", {Value(kPage)});
    } else {
      std::string marks;
      store::Params params;
      for (std::size_t k : t.key) {
        marks += marks.empty() ? "?" : ", ?";
        // The indexes in t.key fit the row because the SELECT lists t.columns in that same order.
        params.push_back((*last)[k]);
      }
      params.push_back(Value(kPage));
      const bool single = t.key.size() == 1;
      // A key of two columns compares as a row: "(a, b) > (?, ?)" means a larger a, or the same a
      // and a larger b. That matches ORDER BY a, b, so no row is repeated or left out between
      // pages.
      page = tx.Query(select + " WHERE " + (single ? order : "(" + order + ")") + " > " +
                          (single ? marks : "(" + marks + ")") + " ORDER BY " + order + " LIMIT ?",
                      params);
    }
    const bool full = static_cast<std::int64_t>(page.size()) == kPage;
    done += static_cast<std::int64_t>(page.size());
    // Saved before the callback, which receives the page as a changeable reference and may alter
    // it.
    if (full) last = page.back();
    use(page);
    // A page that is not full is the last one. A table of 4000 rows takes three queries: 2000,
    // 2000 and an empty one.
    if (!full) break;
  }
}

// A digest of a table's rows that does not depend on their order (the stores may sort texts
// differently): the sum of one hash per row over the texts of its values.
std::uint64_t RowHash(const Row& row) {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (row.IsNull(c)) {
      // The tags 1 and 2 keep NULL apart from an empty text, which would otherwise add the same
      // bytes.
      add(1);
    } else {
      add(2);
      for (unsigned char ch : row.Text(c)) add(ch);
    }
    // Ends the value with a byte that does not occur in UTF-8, so "ab", "c" and "a", "bc" give
    // different input to the hash.
    add(0xff);
  }
  // A final mix, so that sums of similar rows do not cancel out.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

// Copies the source table into the target, several rows per statement; returns the digest of
// the rows copied.
std::uint64_t CopyTable(Tx& src, Tx& dst, const TablePlan& t,
                        const std::function<void(const CopyProgress&)>& progress) {
  // Rows per statement, held between 1 and 200: 3 columns allow 300 and are cut to 200, 10 columns
  // give 90, and more than 900 columns would give 0 and are raised to 1.
  const std::size_t per_insert =
      std::clamp<std::size_t>(kMaxValuesPerInsert / t.columns.size(), 1, kMaxRowsPerInsert);
  std::map<std::size_t, std::string> inserts;  // by rows per statement
  // Caches the statement by row count, as a table needs few sizes. With 10 columns a full page
  // takes 22 statements of 90 rows and one of 20, so two texts serve all full pages.
  auto insert_text = [&](std::size_t rows) -> const std::string& {
    auto& text = inserts[rows];
    if (text.empty()) {
      std::string one = "(";
      for (std::size_t c = 0; c < t.columns.size(); ++c) one += c ? ", ?" : "?";
      one += ")";
      text = "INSERT INTO " + t.name + " (" + Join(t.columns, ", ") + ") VALUES ";
      for (std::size_t r = 0; r < rows; ++r) text += (r ? ", " : "") + one;
    }
    return text;
  };
  std::uint64_t digest = 0;
  std::int64_t done = 0;
  ForEachPage(src, t, [&](std::vector<Row>& page) {
    for (std::size_t at = 0; at < page.size(); at += per_insert) {
      const std::size_t rows = std::min(per_insert, page.size() - at);
      store::Params values;
      values.reserve(rows * t.columns.size());
      for (std::size_t r = at; r < at + rows; ++r) {
        // Unsigned addition wraps around, and equal rows add up instead of cancelling as they
        // would with XOR. This covers the rows as read from the source; Verify reads the target
        // again for its side.
        digest += RowHash(page[r]);
        for (std::size_t c = 0; c < t.columns.size(); ++c) values.push_back(page[r][c]);
      }
      dst.Exec(insert_text(rows), values);
    }
    done += static_cast<std::int64_t>(page.size());
    if (progress) progress({"copy", t.name, done, t.rows});
  });
  return digest;
}

// Ids that PostgreSQL hands out from a sequence continue after the copied ones.
void AdvanceSequences(Tx& dst, const TablePlan& t) {
  for (const std::string& column : t.columns) {
    auto seq = dst.QueryOne("SELECT pg_get_serial_sequence(?, ?)", {t.name, column});
    // pg_get_serial_sequence gives NULL for a column without a sequence, and such columns are
    // skipped.
    if (!seq || seq->IsNull(0)) continue;
    // After setval to the highest id, say 41, the next one handed out is 42. For an empty table
    // MAX is NULL, and setval with NULL leaves the sequence untouched.
    dst.Query(
        "SELECT setval(CAST(? AS regclass), (SELECT MAX(" + column + ") FROM " + t.name + "))",
        {seq->Text(0)});
  }
}

struct PlayerFigures {
  std::int64_t uid = 0, gold = 0, rows = 0, sum = 0;
  // Balance in the player's newest ledger row by id; empty when the player has none, which differs
  // from a balance of 0.
  std::optional<std::int64_t> last;
  bool operator==(const PlayerFigures&) const = default;
};

// Returns the next players above the given uid in uid order, at most kPlayersPerCheck. COALESCE
// makes the sum 0 for a player without ledger rows.
std::vector<PlayerFigures> PlayersAfter(Tx& tx, std::int64_t after) {
  std::vector<PlayerFigures> out;
  for (const Row& row :
       tx.Query("SELECT p.uid, p.gold, "
                "(SELECT COUNT(*) FROM ledger l WHERE l.uid = p.uid), "
                "(SELECT COALESCE(SUM(l.delta), 0) FROM ledger l WHERE l.uid = p.uid), "
                "(SELECT l.balance FROM ledger l WHERE l.uid = p.uid ORDER BY l.id DESC LIMIT 1) "
                "FROM players p WHERE p.uid > ? ORDER BY p.uid LIMIT ?",
                {Value(after), Value(kPlayersPerCheck)})) {
    PlayerFigures f{row.Int(0), row.Int(1), row.Int(2), row.Int(3), std::nullopt};
    if (!row.IsNull(4)) f.last = row.Int(4);
    out.push_back(f);
  }
  return out;
}

// Checks the copy inside its own transaction, against the source's snapshot.
void Verify(Tx& src, Tx& dst, const std::vector<TablePlan>& plan, std::int64_t players,
            CopyReport& report, const std::function<void(const CopyProgress&)>& progress) {
  for (const TablePlan& t : plan) {
    // Counting first gives a message with both numbers, before the costlier reading of all rows.
    const std::int64_t copied = Count(dst, t.name);
    if (copied != t.rows) {
      throw CopyError("table " + t.name + ": " + std::to_string(copied) + " rows in the copy, " +
                      std::to_string(t.rows) + " in the source");
    }
    std::uint64_t digest = 0;
    std::int64_t read = 0;
    ForEachPage(dst, t, [&](std::vector<Row>& page) {
      for (const Row& row : page) digest += RowHash(row);
      read += static_cast<std::int64_t>(page.size());
      if (progress) progress({"verify", t.name, read, t.rows});
    });
    // The target may page through its rows in another text order than the source. The digests can
    // still be compared because addition does not depend on order.
    if (digest != t.digest) {
      throw CopyError("table " + t.name + ": the rows in the copy differ from the source's");
    }
  }
  std::int64_t after = INT64_MIN;
  std::int64_t checked = 0;
  for (;;) {
    const auto a = PlayersAfter(src, after);
    const auto b = PlayersAfter(dst, after);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      // Both lists are sorted by uid, so entries at the same index must agree. The size tests come
      // first and catch a player that one side lacks, before either list is read past its end.
      if (i >= a.size() || i >= b.size() || !(a[i] == b[i])) {
        const std::int64_t uid = i < a.size() ? a[i].uid : b[i].uid;
        throw CopyError("player " + std::to_string(uid) +
                        ": its gold or ledger differs between the copy and the source");
      }
      const PlayerFigures& f = b[i];
      // Without ledger rows the gold must be 0; otherwise the last balance and the sum of changes
      // must both equal it. Changes of +100 and -50 with gold 50 and last balance 50 are balanced;
      // gold 50 without any row is not.
      const bool balanced = f.rows == 0 ? f.gold == 0 : (f.last == f.gold && f.sum == f.gold);
      if (!balanced) {
        // A mismatch here is in the source as well, since the figures were just found equal, so it
        // is reported and does not stop the copy. The list keeps the first 10 uids while the count
        // goes on.
        if (report.unbalanced_players.size() < 10) report.unbalanced_players.push_back(f.uid);
        ++report.unbalanced_count;
      }
    }
    checked += static_cast<std::int64_t>(b.size());
    if (progress) progress({"balances", "players", checked, players});
    if (static_cast<std::int64_t>(b.size()) < kPlayersPerCheck) break;
    // Reached only after a full round, so b is not empty; the next round continues above its last
    // uid.
    after = b.back().uid;
  }
  report.players = checked;
}

}  // namespace

CopyReport CopyStore(store::Store& from, store::Store& to,
                     const std::vector<store::Migration>& migrations,
                     const std::function<void(const CopyProgress&)>& progress) {
  const Dialect source_dialect = DialectOf(from);
  const Dialect target_dialect = DialectOf(to);
  CopyReport report;

  // The target must hold no rows (its schema may exist: a copy that failed leaves it).
  to.Transact([&](Tx& tx) {
    for (const std::string& table : TablesOf(tx, target_dialect)) {
      // Holds rows as soon as the schema exists, so it says nothing about whether the target was
      // used.
      if (table == "schema_migrations") continue;
      if (tx.QueryOne("SELECT 1 FROM " + Checked(table) + " LIMIT 1")) {
        throw CopyError("the target is not empty (table " + table +
                        " holds rows); copy only into an empty store");
      }
    }
  });

  std::set<int> known;
  for (const auto& m : migrations) known.insert(m.version);
  const std::vector<int> applied = from.AppliedVersions();
  if (applied.empty()) throw CopyError("the source holds no Velotrix store (no schema)");
  // Looks for versions missing from the program's list, which mark a newer or foreign schema. This
  // must pass before Migrate is called on either store.
  for (int v : applied) {
    if (!known.count(v)) {
      throw CopyError("the source has schema version " + std::to_string(v) +
                      ", which this program does not know: copy it with the server that wrote it");
    }
  }
  // The applied versions are all known at this point, so a different count means the source lacks
  // some. Migrating changes the source store itself, which the report records.
  if (applied.size() != known.size()) {
    // As the server does when it starts on it.
    from.Migrate(migrations);
    report.migrated_source = true;
  }
  to.Migrate(migrations);

  // One read spans planning, copying and checking, so the counts in the plan, the copied rows and
  // the player figures come from the same view of the source.
  from.Read([&](Tx& src) {
    std::vector<std::string> order = CreationOrder(migrations);
    const auto source_tables = TablesOf(src, source_dialect);
    for (const std::string& t : source_tables) {
      if (t != "schema_migrations" && std::find(order.begin(), order.end(), t) == order.end()) {
        // Source tables that no migration creates by that name are added at the end. They are not
        // dropped silently: if the target lacks one, the check before copying throws.
        order.push_back(t);
      }
    }
    std::vector<TablePlan> plan;
    for (const std::string& name : order) {
      if (std::find(source_tables.begin(), source_tables.end(), name) == source_tables.end()) {
        continue;  // made by a migration and dropped by a later one
      }
      TablePlan t{Checked(name), {}, {}, 0};
      const auto source_columns = ColumnsOf(src, source_dialect, name);
      std::vector<Column> key;
      for (const Column& c : source_columns) {
        t.columns.push_back(Checked(c.name));
        if (c.key > 0) key.push_back(c);
      }
      // Puts the key columns in key order, which can differ from table order; ForEachPage sorts
      // and continues by it. For PRIMARY KEY (b, a) on columns a and b, t.key becomes 1, 0.
      std::sort(key.begin(), key.end(),
                [](const Column& a, const Column& b) { return a.key < b.key; });
      for (const Column& k : key) {
        t.key.push_back(static_cast<std::size_t>(
            std::find(t.columns.begin(), t.columns.end(), k.name) - t.columns.begin()));
      }
      t.rows = Count(src, name);
      plan.push_back(std::move(t));
    }
    // Serves as the total in the progress of the balance check.
    const std::int64_t players = Count(src, "players");

    to.Transact([&](Tx& dst) {
      // The work may run again (a store that retries a transaction): the report is rebuilt.
      report.tables.clear();
      report.unbalanced_players.clear();
      report.unbalanced_count = 0;
      std::set<std::string> target_tables;
      for (const auto& t : TablesOf(dst, target_dialect)) target_tables.insert(t);
      for (const TablePlan& t : plan) {
        if (!target_tables.count(t.name)) {
          throw CopyError("table " + t.name + " of the source is not in the target's schema");
        }
        std::set<std::string> theirs;
        for (const Column& c : ColumnsOf(dst, target_dialect, t.name)) theirs.insert(c.name);
        // Compared as sets, so the column order may differ between the stores; the INSERT names
        // its columns. The whole plan is checked before the first row is written.
        if (theirs != std::set<std::string>(t.columns.begin(), t.columns.end())) {
          throw CopyError("table " + t.name +
                          " has other columns in the target than in the source");
        }
      }
      for (TablePlan& t : plan) {
        if (progress) progress({"copy", t.name, 0, t.rows});
        // Stored in the plan for Verify, and simply overwritten if the work runs again.
        t.digest = CopyTable(src, dst, t, progress);
        if (target_dialect == Dialect::kPostgres) AdvanceSequences(dst, t);
        report.tables.push_back({t.name, t.rows});
      }
      // Runs as the last step of the transaction's work, so a difference is thrown before that
      // work returns normally.
      Verify(src, dst, plan, players, report, progress);
    });
  });
  return report;
}

}  // namespace server::core
