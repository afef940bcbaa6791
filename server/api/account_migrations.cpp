// The schema of the account features: cash-out requests, accepted invitations and the
// uploaded payment codes.
#include <vector>

#include "server/store/store.h"

namespace server::api {

// Lists the schema steps of the account tables as data: each entry pairs a number and a title with
// the SQL statements of that step. The first three entries create a table each, two of them with
// indexes, and the last one alters and backfills the invitations table. Primary keys carry rules
// here: one accepted invitation per invitee and one payment code per uid.
std::vector<store::Migration> AccountMigrations() {
  // Entry 250 needs the table that 201 creates, so it has to stay behind it. Its two statements
  // also depend on their order: the default 0 lets the NOT NULL column be added to a table that
  // already holds rows, then the update overwrites that 0 in them. A row with created_at 1000 ends
  // with paid_at 1000, while one inserted later without a value keeps 0.
  return {
      {200,
       "cash-out requests",
       {"CREATE TABLE cashout_requests ("
        " id BIGINT PRIMARY KEY,"
        " uid BIGINT NOT NULL,"
        " platform_kind INTEGER NOT NULL,"
        " card_id INTEGER NOT NULL,"
        " item_id INTEGER NOT NULL,"
        " platform_name TEXT NOT NULL,"
        " icon TEXT NOT NULL,"
        " point BIGINT NOT NULL,"
        " price TEXT NOT NULL,"
        " receive_account TEXT NOT NULL,"
        " status INTEGER NOT NULL,"
        " reason TEXT NOT NULL,"
        " created_at BIGINT NOT NULL,"
        " day BIGINT NOT NULL,"
        " reviewed_at BIGINT NOT NULL,"
        " reviewer TEXT NOT NULL,"
        " request_id TEXT NOT NULL)",
        "CREATE INDEX cashout_requests_by_player ON cashout_requests (uid, id)",
        "CREATE INDEX cashout_requests_by_status ON cashout_requests (status, id)"}},
      {201,
       "accepted invitations",
       {"CREATE TABLE invitations ("
        " invitee_uid BIGINT PRIMARY KEY,"
        " inviter_uid BIGINT NOT NULL,"
        " invite_code TEXT NOT NULL,"
        " inviter_reward BIGINT NOT NULL,"
        " invitee_reward BIGINT NOT NULL,"
        " created_at BIGINT NOT NULL,"
        " request_id TEXT NOT NULL)",
        "CREATE INDEX invitations_by_inviter ON invitations (inviter_uid)"}},
      {202,
       "uploaded payment codes",
       {"CREATE TABLE payment_codes ("
        " uid BIGINT PRIMARY KEY,"
        " name TEXT NOT NULL UNIQUE,"
        " content_type TEXT NOT NULL,"
        " data TEXT NOT NULL,"
        " uploaded_at BIGINT NOT NULL)"}},
      {250,
       "invitation rewards paid when the invitee has played",
       // Invitations accepted before were paid at once.
       {"ALTER TABLE invitations ADD COLUMN paid_at BIGINT NOT NULL DEFAULT 0",
        "UPDATE invitations SET paid_at = created_at"}},
  };
}

}  // namespace server::api
