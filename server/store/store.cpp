/*
 * Holds the store code that does not depend on one database: value conversion for rows, default
 * methods for transactions and stores, and the choice of implementation by URL prefix. Row getters
 * branch on the kind of value held and throw std::out_of_range for a column outside the row. The
 * store defaults go through Read, so they use whatever transaction the implementation opens.
 */
#include "server/store/store.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace server::store {

bool Row::IsNull(std::size_t column) const {
  return std::holds_alternative<Null>(values_.at(column));
}

std::int64_t Row::Int(std::size_t column) const {
  const Value& v = values_.at(column);
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), out);
    // from_chars stops at the first character it cannot use, so the end check refuses "12a", which
    // would otherwise pass as 12. An empty text fails through ec.
    if (ec != std::errc{} || end != s->data() + s->size()) {
      throw StoreError("column " + std::to_string(column) + " is not an integer");
    }
    return out;
  }
  return 0;
}

std::string Row::Text(std::size_t column) const {
  const Value& v = values_.at(column);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buffer[64];
    // 17 significant digits are enough to read the same double back; 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", *d);
    return buffer;
  }
  return "";
}

std::optional<std::string> Row::OptText(std::size_t column) const {
  if (IsNull(column)) return std::nullopt;
  return Text(column);
}

double Row::Real(std::size_t column) const {
  const Value& v = values_.at(column);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* s = std::get_if<std::string>(&v)) {
    try {
      return std::stod(*s);
    } catch (const std::exception&) {
      throw StoreError("column " + std::to_string(column) + " is not a number");
    }
  }
  return 0;
}

std::optional<Row> Tx::QueryOne(std::string_view sql, const Params& params) {
  // Query collects the whole result first, so rows after the first are fetched and then dropped.
  auto rows = Query(sql, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::vector<std::string> Tx::TablesWithColumn(std::string_view) {
  throw StoreError("this transaction cannot read the store's catalogue");
}

std::optional<std::int64_t> Tx::ReserveId(std::string_view, std::string_view) {
  return std::nullopt;
}

std::vector<int> Store::AppliedVersions() {
  std::vector<int> out;
  Read([&](Tx& tx) {
    // The work may run more than once; without the clear, a second run would append the same
    // versions again.
    out.clear();
    const auto tables = tx.TablesWithColumn("version");
    // Before the first migration the table does not exist and selecting from it would fail, so the
    // list stays empty.
    if (std::find(tables.begin(), tables.end(), "schema_migrations") == tables.end()) return;
    for (const auto& row : tx.Query("SELECT version FROM schema_migrations ORDER BY version")) {
      out.push_back(static_cast<int>(row.Int(0)));
    }
  });
  return out;
}

bool Store::Healthy(std::string* error) {
  try {
    bool ok = false;
    Read([&](Tx& tx) {
      auto row = tx.QueryOne("SELECT 1");
      ok = row && row->Int(0) == 1;
    });
    if (!ok && error) *error = "the store gave no answer";
    return ok;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

std::string RedactedStoreUrl(std::string_view url) {
  std::string out(url);
  const auto scheme = out.find("://");
  if (scheme != std::string::npos) {
    const auto at = out.find('@', scheme + 3);
    const auto slash = out.find('/', scheme + 3);
    // The "@" counts only before the first "/", so one in a path or query is not taken for the end
    // of the user part.
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const auto colon = out.find(':', scheme + 3);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  for (std::size_t from = 0;;) {
    const auto password = out.find("password=", from);
    if (password == std::string::npos) break;
    auto end = out.find_first_of("& ", password);
    if (end == std::string::npos) end = out.size();
    out.replace(password + 9, end - password - 9, "***");
    // Resumes just after the mask: 9 characters of "password=" plus 3 of "***".
    from = password + 12;
  }
  return out;
}

std::unique_ptr<Store> OpenStore(std::string_view url, const SqliteOptions& sqlite,
                                 const PostgresOptions& postgres) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (url.substr(0, kSqlite.size()) == kSqlite) {
    // Only the prefix is cut: "sqlite:data/a.db" opens "data/a.db".
    std::string path(url.substr(kSqlite.size()));
    if (path.empty()) throw StoreError("the store URL names no file: sqlite:PATH");
    return OpenSqliteStore(path, sqlite);
  }
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    // The URL is passed whole, since libpq reads the scheme as part of the URI.
    return OpenPostgresStore(std::string(url), postgres);
  }
  throw StoreError("unknown store \"" + std::string(url) +
                   "\" (expected sqlite:PATH or postgresql://...)");
}

}  // namespace server::store
