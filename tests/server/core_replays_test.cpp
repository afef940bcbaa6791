// Remembered answers are kept for the configured time and then pruned: a retry within that time
// still gets its first answer, a request whose answer is gone is handled anew.
#include <gtest/gtest.h>

#include "server/core/replays.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

using nlohmann::json;

std::int64_t Remembered(TestServer& server, std::int64_t uid, const std::string& uuid) {
  return store::TransactValue(server.store(), [&](store::Tx& tx) {
    return tx
        .QueryOne("SELECT COUNT(*) FROM request_replays WHERE uid = ? AND uuid = ?",
                  {store::Value(uid), uuid})
        ->Int(0);
  });
}

TEST(CoreReplaysTest, AnswersOlderThanTheKeepingTimeArePrunedNewerOnesStillReplay) {
  TestServer server;
  const std::int64_t keep = std::int64_t{server.config().server.replay_answers_kept_hours} * 3600;
  ASSERT_GE(keep, 48 * 3600);  // long enough for any retry
  const Player p = server.StartUp();
  const std::string old_uuid = server.NewGuid();
  const json old_request = {{"carLevel", 1}, {"isDouble", false}, {"uuid", old_uuid}};
  const auto old_answer = server.Call(p, "/velotrixGame/updateLevel", old_request);
  ASSERT_EQ(old_answer.code(), 1);

  server.clock().AdvanceSeconds(keep - 3600);
  const std::string new_uuid = server.NewGuid();
  const json new_request = {{"carLevel", 2}, {"isDouble", false}, {"uuid", new_uuid}};
  const auto new_answer = server.Call(p, "/velotrixGame/updateLevel", new_request);
  ASSERT_EQ(new_answer.code(), 1);

  // Nothing is old enough yet.
  EXPECT_EQ(core::PruneReplayAnswers(server.store(), server.clock().NowSeconds(), keep), 0);
  server.clock().AdvanceSeconds(2 * 3600);
  EXPECT_EQ(core::PruneReplayAnswers(server.store(), server.clock().NowSeconds(), keep), 1);
  EXPECT_EQ(Remembered(server, p.uid, old_uuid), 0);
  EXPECT_EQ(Remembered(server, p.uid, new_uuid), 1);

  // The newer one replays its first answer; the pruned one is handled again (its level has
  // been claimed since, so it is refused now).
  EXPECT_EQ(server.Call(p, "/velotrixGame/updateLevel", new_request).body, new_answer.body);
  const auto again = server.Call(p, "/velotrixGame/updateLevel", old_request);
  EXPECT_EQ(again.code(), 0);
  EXPECT_NE(again.body, old_answer.body);

  // A keeping time of 0 keeps everything.
  server.clock().AdvanceSeconds(1000 * 86400);
  EXPECT_EQ(core::PruneReplayAnswers(server.store(), server.clock().NowSeconds(), 0), 0);
  EXPECT_EQ(Remembered(server, p.uid, new_uuid), 1);
}

}  // namespace
}  // namespace server::testing
