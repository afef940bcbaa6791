#include "server/core/replays.h"

namespace server::core {

std::int64_t PruneReplayAnswers(store::Store& store, std::int64_t now, std::int64_t keep_seconds,
                                std::int64_t limit) {
  if (keep_seconds <= 0 || limit <= 0) return 0;
  const std::int64_t before = now - keep_seconds;
  std::int64_t removed = 0;
  store.Transact([&](store::Tx& tx) {
    removed = 0;
    // The oldest first, by the age index; each row is removed by its key (a DELETE with a
    // LIMIT is not portable SQL).
    const auto rows = tx.Query(
        "SELECT uid, uuid FROM request_replays WHERE created_at < ? ORDER BY created_at LIMIT ?",
        {store::Value(before), store::Value(limit)});
    for (const auto& row : rows) {
      removed += tx.Exec("DELETE FROM request_replays WHERE uid = ? AND uuid = ?",
                         {store::Value(row.Int(0)), store::Value(row.Text(1))});
    }
  });
  return removed;
}

}  // namespace server::core
