/*
 * Keeps per-player counts of daily uses and of task events, the latter with a lifetime total as
 * well. Nothing here resets a count at midnight: each row carries the day of its last write, and
 * the readers hold that against today's number. The writers read the old count first and then
 * store a finished one, so both steps belong in the same transaction.
 */
#include "server/rules/progress.h"

#include "server/rules/decisions.h"

namespace server::rules {

std::string VideoOfferCounter(int type) {
  return "video_offer_" + std::to_string(type);
}

int DailyUsed(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, std::string_view counter,
              std::int64_t now) {
  auto row = tx.QueryOne("SELECT day, used FROM rules_daily_use WHERE uid = ? AND counter = ?",
                         {uid, std::string(counter)});
  if (!row) return 0;
  return CountToday(row->Int(0), static_cast<int>(row->Int(1)), DayOf(rules, now));
}

int AddDailyUse(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, std::string_view counter,
                std::int64_t now) {
  const int used = DailyUsed(tx, rules, uid, counter, now) + 1;
  // Stores the finished number with today's day and does not add in SQL, because the stored count
  // may belong to an earlier day.
  tx.Exec(
      "INSERT INTO rules_daily_use (uid, counter, day, used) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (uid, counter) DO UPDATE SET day = excluded.day, used = excluded.used",
      {uid, std::string(counter), DayOf(rules, now), std::int64_t{used}});
  return used;
}

int FlyingGiftsLeft(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, std::int64_t now) {
  const int left = rules.flying_gift.per_day - DailyUsed(tx, rules, uid, kFlyingGiftCounter, now);
  // Uses can exceed the limit, for instance after per_day is lowered: 5 used of 3 gives 0, not -2.
  return left > 0 ? left : 0;
}

std::map<std::string, EventCount, std::less<>> EventCountsOf(store::Tx& tx,
                                                             const RulesConfig& rules,
                                                             std::int64_t uid, std::int64_t now) {
  std::map<std::string, EventCount, std::less<>> out;
  const std::int64_t today = DayOf(rules, now);
  for (const auto& row :
       tx.Query("SELECT event, day, today, total FROM rules_events WHERE uid = ?", {uid})) {
    // A count from another day reads as 0 while the total stands. Events without a row are absent
    // from the map.
    out[row.Text(0)] = EventCount{row.Int(1) == today ? row.Int(2) : 0, row.Int(3)};
  }
  return out;
}

EventCount EventCountOf(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, TaskEvent event,
                        std::int64_t now) {
  auto row = tx.QueryOne("SELECT day, today, total FROM rules_events WHERE uid = ? AND event = ?",
                         {uid, std::string(TaskEventName(event))});
  if (!row) return {};
  EventCount c;
  c.today = row->Int(0) == DayOf(rules, now) ? row->Int(1) : 0;
  c.total = row->Int(2);
  return c;
}

void RecordTaskProgress(store::Tx& tx, const RulesConfig& rules, std::int64_t uid, TaskEvent event,
                        std::int64_t count, std::int64_t now) {
  // Zero and negative counts leave the row untouched, so this call cannot lower a total.
  if (count <= 0) return;
  EventCount c = EventCountOf(tx, rules, uid, event, now);
  // If the row holds day 100, today 3 and total 10, a count of 2 on day 101 finds c as {0, 10} and
  // stores day 101, today 2 and total 12.
  tx.Exec(
      "INSERT INTO rules_events (uid, event, day, today, total) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (uid, event) DO UPDATE SET day = excluded.day, today = excluded.today, "
      "total = excluded.total",
      {uid, std::string(TaskEventName(event)), DayOf(rules, now), c.today + count,
       c.total + count});
}

}  // namespace server::rules
