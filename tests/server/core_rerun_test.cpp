// Work that a store runs again after a conflict: only the run that commits may decide the
// answer. The servers here run every transaction twice (tests/server/support/rerun_store.h).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "server/admin/admin.h"
#include "tests/server/support/harness.h"
#include "tests/server/support/rerun_store.h"

namespace server::testing {
namespace {

TestServerOptions Options(bool rerun) {
  TestServerOptions options;
  options.rerun_transactions = rerun;
  options.configure = [](core::Config& c) { c.rules.wheel.spins_per_day = 20; };
  return options;
}

// What a player wins on the wheel over a series of spins.
std::vector<int> Spins(TestServer& server) {
  const Player p = server.StartUp();
  std::vector<int> slots;
  for (int i = 0; i < 12; ++i) {
    auto r = server.Call(p, "/roulette/getLuckyReward", {{"uuid", server.NewGuid()}});
    EXPECT_EQ(r.code(), 1) << r.body;
    slots.push_back(r.data()["item"]["id"].get<int>());
  }
  return slots;
}

TEST(CoreRerunTest, ARepeatedRunDrawsWhatTheFirstRunDrew) {
  // The same seed and the same requests give the same wheel, however often each
  // transaction runs: a repeated run does not draw again from where the rolled-back one ended.
  TestServer once(Options(false));
  TestServer twice(Options(true));
  EXPECT_EQ(Spins(once), Spins(twice));
  ASSERT_NE(twice.rerun(), nullptr);
  EXPECT_GT(twice.rerun()->repeated(), 12);
}

// Removes a player and every row naming it, as a concurrent commit might.
void RemovePlayer(store::Tx& tx, std::int64_t uid) {
  for (const std::string& table : tx.TablesWithColumn("uid")) {
    if (table != "players") tx.Exec("DELETE FROM " + table + " WHERE uid = ?", {uid});
  }
  tx.Exec("DELETE FROM players WHERE uid = ?", {uid});
}

TEST(CoreRerunTest, OperatorCommandsReportWhatTheCommittedRunFound) {
  // The first run finds the player; a concurrent commit removes it before the run that counts.
  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {{"ban", "UID", "--reason", "cheating"}},
      {{"unban", "UID"}},
      {{"grant", "UID", "10", "--reason", "support"}},
  };
  for (const Case& c : cases) {
    TestServer server(Options(true));
    const Player p = server.StartUp();
    std::vector<std::string> args = c.args;
    args[1] = std::to_string(p.uid);
    server.rerun()->BetweenRuns("FROM players",
                                [uid = p.uid](store::Tx& tx) { RemovePlayer(tx, uid); });
    std::ostringstream out, err;
    const int status =
        admin::RunAdminCommand(args, server.store(), server.clock().NowSeconds(), out, err);
    EXPECT_EQ(status, 1) << args[0] << ": " << out.str();
    EXPECT_EQ(err.str(), "no player " + args[1] + "\n") << args[0];
  }
}

}  // namespace
}  // namespace server::testing
