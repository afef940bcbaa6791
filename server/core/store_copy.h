// Copying a whole store into another one (one machine's SQLite file into PostgreSQL, or into
// another SQLite file): the target gets its schema through the migrations, then every table's
// rows exactly as they are (ids, the ledger, balances), all in one transaction on the target.
// Before that transaction commits, the copy is checked against the source: the row count and a
// digest of the rows of every table, and for every player its gold, its ledger rows, their sum
// and the last balance.
// Any failure rolls the whole copy back, so a failed copy leaves the target with the schema
// and no rows, and the same command can simply run again.
//
// The source is read in one read transaction (one consistent snapshot); changes made to it
// while the copy runs are not in the copy, so stop the servers on it first.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace server::core {

// A refusal or a failed copy, with a one-line reason for the operator.
class CopyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CopyProgress {
  std::string step;        // "copy" or "verify"
  std::string table;       // the table being copied, or "players" while verifying
  std::int64_t done = 0;   // rows of it copied (or players checked) so far
  std::int64_t total = 0;  // rows of it in the source
};

struct CopyReport {
  struct Table {
    std::string name;
    std::int64_t rows = 0;
  };
  std::vector<Table> tables;     // in the order copied
  std::int64_t players = 0;      // players whose balance and ledger were checked
  bool migrated_source = false;  // the source was brought to the current schema first
  // Players whose gold differs from their own ledger in the source already (copied as they
  // are; the copy matches the source): the first few uids.
  std::vector<std::int64_t> unbalanced_players;
  std::int64_t unbalanced_count = 0;
};

// Copies `from` into `to`, which must hold no rows (a schema without rows is fine). Throws
// CopyError with the reason; the target then holds no rows.
CopyReport CopyStore(store::Store& from, store::Store& to,
                     const std::vector<store::Migration>& migrations,
                     const std::function<void(const CopyProgress&)>& progress = {});

}  // namespace server::core
