// Guests that never played are removed after the retention time; nothing that holds gold, a
// ledger row, an account, a level, an invitation, a ban or recent play is.
#include <gtest/gtest.h>

#include "server/core/players.h"
#include "server/core/pruning.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

// Runs the query in a transaction of its own, so it sees what is committed at that moment. The SQL
// must take the uid as its one parameter and select a count: COUNT(*) gives a row even when
// nothing matches, so the result can be dereferenced.
std::int64_t Count(TestServer& server, const std::string& sql, std::int64_t uid) {
  return store::TransactValue(server.store(),
                              [&](store::Tx& tx) { return tx.QueryOne(sql, {uid})->Int(0); });
}

TEST(CorePruningTest, OnlyGuestsThatNeverPlayedAndWereNotSeenGo) {
  TestServer server;
  const std::int64_t retention = 30 * 86400;
  const Player idle = server.StartUp();
  const Player leveled = server.StartUp();
  const Player rich = server.StartUp();
  const Player bound = server.StartUp();
  const Player banned = server.StartUp();
  const Player inviter = server.StartUp();
  const Player invitee = server.StartUp();
  const Player returning = server.StartUp();
  ASSERT_EQ(server
                .Call(leveled, "/velotrixGame/updateLevel",
                      {{"carLevel", 1}, {"isDouble", false}, {"uuid", server.NewGuid()}})
                .code(),
            1);
  server.Grant(rich.uid, 5);
  // The inviter gets no account here, unlike the invitee, so its survival does not rest on a bound
  // account.
  server.store().Transact([&](store::Tx& tx) {
    core::Players players(tx);
    players.SetAccount(bound.uid, "acct-1", "Bound", "", "1");
    players.SetAccount(invitee.uid, "acct-2", "Invitee", "", "1");
    players.SetBanned(banned.uid, true, "cheating");
  });
  ASSERT_EQ(server
                .Call(invitee, "/userCenter/invite",
                      {{"inviteCode", inviter.user_info["inviteCode"]},
                       {"uuid", server.NewGuid()},
                       {"languageCode", 1}})
                .code(),
            1);

  // Not yet: the retention time has not passed.
  server.clock().AdvanceSeconds(retention - 60);
  // Starting up with the same device id resumes the same player and renews when it was last seen,
  // 60 seconds before the retention time ends.
  const Player back = server.StartUp(returning.device_id);
  ASSERT_EQ(back.uid, returning.uid);
  EXPECT_EQ(core::PruneIdleGuests(server.store(), server.clock().NowSeconds(), retention, 0), 0);

  // The clock now stands 2,592,060 seconds after the first start-ups, 60 past the retention of
  // 2,592,000, while the returning guest was seen 120 seconds ago. Only the idle one is due.
  server.clock().AdvanceSeconds(120);
  EXPECT_EQ(core::PruneIdleGuests(server.store(), server.clock().NowSeconds(), retention, 0), 1);
  EXPECT_EQ(Count(server, "SELECT COUNT(*) FROM players WHERE uid = ?", idle.uid), 0);
  // Rows that name the removed player must go with it, or its old device would still lead to a
  // missing uid.
  for (const char* table : {"devices", "tokens", "active_devices"}) {
    EXPECT_EQ(
        Count(server, std::string("SELECT COUNT(*) FROM ") + table + " WHERE uid = ?", idle.uid), 0)
        << table;
  }
  for (const Player* kept : {&leveled, &rich, &bound, &banned, &inviter, &invitee, &returning}) {
    EXPECT_EQ(Count(server, "SELECT COUNT(*) FROM players WHERE uid = ?", kept->uid), 1)
        << kept->uid;
  }
  // Its device starts again as a new guest.
  const Player again = server.StartUp(idle.device_id);
  EXPECT_GT(again.uid, 0);
  EXPECT_NE(again.uid, idle.uid);
  // A retention of 0 keeps everyone.
  server.clock().AdvanceSeconds(400 * 86400);
  // The guest just created has now been idle for 400 days without playing, so a 30-day retention
  // would no longer spare it for being recent; the zero does.
  EXPECT_EQ(core::PruneIdleGuests(server.store(), server.clock().NowSeconds(), 0, 0), 0);
}

}  // namespace
}  // namespace server::testing
