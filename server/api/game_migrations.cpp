// The schema of the game rules: daily use counters, task events and claims, the sign-in week,
// the record of reward outcomes and install attributions.
#include <vector>

#include "server/api/handlers.h"
#include "server/store/store.h"

namespace server::api {

std::vector<store::Migration> RulesMigrations() {
  return {
      {100,
       "game rules: counters, tasks, sign-in, rewards, attributions",
       {
           // Uses of a limited feature on the day `day` of the rules' zone.
           "CREATE TABLE rules_daily_use ("
           " uid BIGINT NOT NULL,"
           " counter TEXT NOT NULL,"
           " day BIGINT NOT NULL,"
           " used BIGINT NOT NULL,"
           " PRIMARY KEY (uid, counter))",
           // Events that tasks count: on the day `day` and over the player's life.
           "CREATE TABLE rules_events ("
           " uid BIGINT NOT NULL,"
           " event TEXT NOT NULL,"
           " day BIGINT NOT NULL,"
           " today BIGINT NOT NULL,"
           " total BIGINT NOT NULL,"
           " PRIMARY KEY (uid, event))",
           // One row per claimed task; `period` is the day for daily tasks, 0 for game tasks.
           "CREATE TABLE rules_task_claims ("
           " uid BIGINT NOT NULL,"
           " task_id BIGINT NOT NULL,"
           " period BIGINT NOT NULL,"
           " reward BIGINT NOT NULL,"
           " time BIGINT NOT NULL,"
           " request_id TEXT NOT NULL,"
           " PRIMARY KEY (uid, task_id, period))",
           "CREATE TABLE rules_sign_in ("
           " uid BIGINT PRIMARY KEY,"
           " last_day BIGINT NOT NULL,"
           " position BIGINT NOT NULL,"
           " total BIGINT NOT NULL)",
           // Every reward outcome the server decided, by the request that asked for it.
           "CREATE TABLE rules_rewards ("
           " uid BIGINT NOT NULL,"
           " request_id TEXT NOT NULL,"
           " kind TEXT NOT NULL,"
           " item BIGINT NOT NULL,"
           " reward_type BIGINT NOT NULL,"
           " amount BIGINT NOT NULL,"
           " time BIGINT NOT NULL,"
           " PRIMARY KEY (uid, request_id))",
           "CREATE TABLE rules_attributions ("
           " uid BIGINT PRIMARY KEY,"
           " attribution TEXT NOT NULL,"
           " time BIGINT NOT NULL)",
       }},
      // The counters that requests update keep room on their page for the new version (an
      // update in place writes no index entry; see the core schema's migration 33).
      {101,
       "room for counter updates in place",
       {},
       {
           "ALTER TABLE rules_daily_use SET (fillfactor = 70)",
           "ALTER TABLE rules_events SET (fillfactor = 70)",
       }},
  };
}

}  // namespace server::api
