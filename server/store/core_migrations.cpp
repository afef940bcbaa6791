// The core's schema: players, devices, access tokens, the gold ledger, remembered answers of
// requests with a "uuid", the identity provider's accounts and the secrets kept with the
// store.
#include <algorithm>

#include "server/api/handlers.h"
#include "server/api/idp_authorize.h"
#include "server/console/console_store.h"

namespace server::api {

// Builds the lists of schema changes that a store's Migrate applies. CoreMigrations gives the
// core's own steps; AllMigrations joins them with those of the rules, accounts, authorize and
// console parts and sorts the whole by version. The SQLite store runs each step in its own
// transaction and records its version there, so a failed step leaves nothing behind and a recorded
// one is skipped. Editing an old step therefore changes only stores that have not applied it yet;
// an existing store needs a new step with a new version.
std::vector<store::Migration> CoreMigrations() {
  // Statements run in the order listed, so players comes before the tables that refer to it, and
  // step 21 adds its column before filling and indexing it. SQLite's ADD COLUMN accepts neither
  // UNIQUE nor NOT NULL without a default, hence the separate unique index in step 21 and the
  // default '' in step 23. A new store makes rate_buckets_due in step 31 and drops it in step 33,
  // so both steps must stay. The second list of step 33 holds PostgreSQL settings; the SQLite
  // store runs only the first.
  return {
      {1,
       "players, devices, tokens",
       {
           "CREATE TABLE players ("
           " uid INTEGER PRIMARY KEY,"
           " created_at BIGINT NOT NULL,"
           " banned INTEGER NOT NULL DEFAULT 0,"
           " ban_reason TEXT NOT NULL DEFAULT '',"
           " tp_id TEXT UNIQUE,"
           " tp_name TEXT NOT NULL DEFAULT '',"
           " tp_icon TEXT NOT NULL DEFAULT '',"
           " tp_type TEXT NOT NULL DEFAULT '',"
           " user_level INTEGER NOT NULL DEFAULT 0,"
           " gold BIGINT NOT NULL DEFAULT 0 CHECK (gold >= 0),"
           " coins TEXT NOT NULL DEFAULT '0',"
           " last_save_time BIGINT NOT NULL DEFAULT 0,"
           " wechat_qrcode TEXT NOT NULL DEFAULT '',"
           " use_car_id INTEGER NOT NULL DEFAULT -1,"
           " speed_count_down INTEGER NOT NULL DEFAULT 0,"
           " earnings_speeds TEXT NOT NULL DEFAULT '0',"
           " invite_code TEXT UNIQUE,"
           " lucky_box INTEGER NOT NULL DEFAULT 0,"
           " game_info TEXT NOT NULL DEFAULT '',"
           " goods_info TEXT)",
           "CREATE TABLE devices ("
           " device_id TEXT PRIMARY KEY,"
           " uid BIGINT NOT NULL REFERENCES players(uid),"
           " first_seen BIGINT NOT NULL,"
           " last_seen BIGINT NOT NULL)",
           "CREATE INDEX devices_uid ON devices(uid)",
           "CREATE TABLE tokens ("
           " token_hash TEXT PRIMARY KEY,"
           " uid BIGINT NOT NULL REFERENCES players(uid),"
           " device_id TEXT NOT NULL,"
           " created_at BIGINT NOT NULL)",
           "CREATE INDEX tokens_uid ON tokens(uid)",
           "CREATE INDEX tokens_device ON tokens(device_id)",
       }},
      {2,
       "gold ledger",
       {
           "CREATE TABLE ledger ("
           " id INTEGER PRIMARY KEY,"
           " uid BIGINT NOT NULL REFERENCES players(uid),"
           " delta BIGINT NOT NULL,"
           " balance BIGINT NOT NULL CHECK (balance >= 0),"
           " reason TEXT NOT NULL,"
           " note TEXT NOT NULL DEFAULT '',"
           " request_id TEXT NOT NULL DEFAULT '',"
           " time BIGINT NOT NULL)",
           "CREATE INDEX ledger_uid ON ledger(uid, id)",
       }},
      {3,
       "remembered answers",
       {
           "CREATE TABLE request_replays ("
           " uid BIGINT NOT NULL,"
           " uuid TEXT NOT NULL,"
           " path TEXT NOT NULL,"
           " fingerprint TEXT NOT NULL,"
           " answer TEXT NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " PRIMARY KEY (uid, uuid))",
       }},
      {4,
       "identity provider accounts",
       {
           "CREATE TABLE idp_accounts ("
           " id INTEGER PRIMARY KEY,"
           " name TEXT NOT NULL UNIQUE,"
           " salt TEXT NOT NULL,"
           " hash TEXT NOT NULL,"
           " iterations INTEGER NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " failures INTEGER NOT NULL DEFAULT 0,"
           " last_failure BIGINT NOT NULL DEFAULT 0)",
       }},
      {20,
       "secrets kept with the store",
       {
           "CREATE TABLE server_secrets ("
           " name TEXT PRIMARY KEY,"
           " value TEXT NOT NULL,"
           " created_at BIGINT NOT NULL)",
       }},
      {21,
       "random identity provider account ids",
       {
           // Accounts made before keep their id: players are bound to it.
           "ALTER TABLE idp_accounts ADD COLUMN public_id TEXT",
           "UPDATE idp_accounts SET public_id = CAST(id AS TEXT)",
           "CREATE UNIQUE INDEX idp_accounts_public_id ON idp_accounts(public_id)",
       }},
      {22,
       "the device of each player's latest start-up",
       {
           "CREATE TABLE active_devices ("
           " uid BIGINT PRIMARY KEY REFERENCES players(uid),"
           " device_id TEXT NOT NULL,"
           " since BIGINT NOT NULL)",
       }},
      {23,
       "sign-in failures over a window, known devices, where accounts were made",
       {
           "CREATE TABLE idp_failures ("
           " id INTEGER PRIMARY KEY,"
           " account_id BIGINT NOT NULL,"
           " address TEXT NOT NULL,"
           " device_hash TEXT NOT NULL,"
           " time BIGINT NOT NULL)",
           "CREATE INDEX idp_failures_account ON idp_failures(account_id, time)",
           "CREATE INDEX idp_failures_address ON idp_failures(address, time)",
           "CREATE INDEX idp_failures_device ON idp_failures(device_hash, time)",
           "CREATE INDEX idp_failures_time ON idp_failures(time)",
           "CREATE TABLE idp_devices ("
           " token_hash TEXT PRIMARY KEY,"
           " account_id BIGINT NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " last_used BIGINT NOT NULL)",
           "CREATE INDEX idp_devices_account ON idp_devices(account_id, last_used)",
           "ALTER TABLE idp_accounts ADD COLUMN created_from TEXT NOT NULL DEFAULT ''",
           "CREATE INDEX idp_accounts_created_from ON idp_accounts(created_from, created_at)",
       }},
      {24,
       "risk summaries of cash-outs",
       {
           "CREATE TABLE cashout_risk ("
           " cashout_id BIGINT PRIMARY KEY,"
           " summary TEXT NOT NULL)",
       }},
      {31,
       "request allowances shared by every instance on the store",
       {
           "CREATE TABLE rate_buckets ("
           " bucket TEXT PRIMARY KEY,"
           " due_us BIGINT NOT NULL)",
           "CREATE INDEX rate_buckets_due ON rate_buckets(due_us)",
       }},
      {32,
       "remembered answers by age, for pruning",
       {
           "CREATE INDEX request_replays_created ON request_replays(created_at)",
       }},
      // Rows that most requests update keep room on their page, so that PostgreSQL can write
      // the new version beside the old one without touching any index. An update that adds
      // index entries makes every transaction that read a neighbouring key look like it
      // conflicts with it (its predicate locks cover whole index pages). The allowances'
      // instant changes on every request: an index on it made every such update an index
      // write; pruning, once an hour, reads the whole table instead.
      {33,
       "room for updates in place",
       {
           "DROP INDEX rate_buckets_due",
       },
       {
           "ALTER TABLE players SET (fillfactor = 50)",
           "ALTER TABLE rate_buckets SET (fillfactor = 50)",
           "ALTER TABLE devices SET (fillfactor = 70)",
           "ALTER TABLE active_devices SET (fillfactor = 70)",
       }},
  };
}

// Versions share one number space across all five lists. The SQLite store throws before it runs
// any statement when a version repeats or is not above zero, so a new step in another list
// numbered 20 would clash with the core's secrets table and stop the whole migration.
std::vector<store::Migration> AllMigrations() {
  std::vector<store::Migration> all = CoreMigrations();
  // The loop variable is a non-const reference so that std::move really moves the statement texts;
  // with const auto& the same line would compile and copy them.
  for (auto& m : RulesMigrations()) all.push_back(std::move(m));
  for (auto& m : AccountMigrations()) all.push_back(std::move(m));
  for (auto& m : AuthorizeMigrations()) all.push_back(std::move(m));
  for (auto& m : console::ConsoleMigrations()) all.push_back(std::move(m));
  // Sorting lets lists interleave: a step numbered 10 in another list would run after core step 4
  // and before core step 20, so it may use players but not server_secrets. std::sort keeps no
  // order between equal versions, one more reason why they must differ.
  std::sort(all.begin(), all.end(),
            [](const auto& a, const auto& b) { return a.version < b.version; });
  // A step added later with a low version still runs on an existing SQLite store, because each
  // version is looked up by itself, but there it runs after higher ones applied earlier. On a new
  // store it runs before them. A step that touches tables of other steps gives the same result on
  // both only when its version is above theirs.
  return all;
}

}  // namespace server::api
