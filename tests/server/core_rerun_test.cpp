// Work that a store runs again after a conflict: only the run that commits may decide the
// answer. The servers here run every transaction twice (tests/server/support/rerun_store.h).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "server/admin/admin.h"
#include "server/core/players.h"
#include "tests/server/support/harness.h"
#include "tests/server/support/rerun_store.h"

namespace server::testing {
namespace {

using nlohmann::json;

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

TEST(CoreRerunTest, AStartUpOfADeviceRegisteredMeanwhileContinuesWithItsPlayer) {
  // The device is unknown when the start-up reads before its transaction; a concurrent
  // start-up registers it to another player before the run that counts, whose guest is then
  // given up: the device's player answers, and no guest or starting gold is left behind.
  TestServerOptions options = Options(true);
  options.configure = [](core::Config& c) { c.rules.new_player.gold = 100; };
  TestServer server(options);
  const Player existing = server.StartUp();
  const std::string device = server.NewGuid();
  server.rerun()->BetweenRuns("INSERT INTO players", [&](store::Tx& tx) {
    core::Players(tx).AttachDevice(device, existing.uid, server.clock().NowSeconds());
  });
  const Player again = server.StartUp(device);
  EXPECT_EQ(again.uid, existing.uid);
  EXPECT_EQ(again.start_data["isNewUser"], existing.start_data["isNewUser"]);
  store::Store& store = server.store();
  store.Read([](store::Tx& tx) {
    EXPECT_EQ(tx.QueryOne("SELECT COUNT(*) FROM players")->Int(0), 1);
    EXPECT_EQ(tx.QueryOne("SELECT COUNT(*) FROM ledger")->Int(0), 1);
  });
  EXPECT_EQ(server.Call(again, "/velotrixGame/userGameInfo").code(), 1);
}

HttpResult SignIn(TestServer& server, const std::string& name) {
  return server.Request("POST", "/idp/signin",
                        json{{"name", name}, {"password", "secret-pw"}}.dump(), {},
                        "application/json");
}

std::string AccountId(TestServer& server, const HttpResult& signed_in) {
  return server
      .Request("GET", "/idp/me", "",
               {{"Authorization", "Bearer " + signed_in.json["access_token"].get<std::string>()}})
      .json["id"];
}

TEST(CoreRerunTest, ASignInNeverNamesAnAccountThatTheCommittedRunDidNotFind) {
  // The first run finds the account; a concurrent commit removes it before the run that
  // counts, so the name is free again and the sign-in registers it anew.
  TestServer server(Options(true));
  const HttpResult first = SignIn(server, "alice");
  ASSERT_EQ(first.status, 200) << first.body;
  const std::string removed = AccountId(server, first);
  server.rerun()->BetweenRuns("FROM idp_accounts WHERE name", [](store::Tx& tx) {
    tx.Exec("DELETE FROM idp_devices");
    tx.Exec("DELETE FROM idp_accounts WHERE name = ?", {std::string("alice")});
  });
  const HttpResult again = SignIn(server, "alice");
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_NE(AccountId(server, again), removed);
}

TEST(CoreRerunTest, APaymentCodeSavedByTheCommittedRunIsReportedSaved) {
  // The first run finds no player bound to the account; a concurrent sign-in in the game binds
  // it before the run that counts, which saves the picture.
  TestServer server(Options(true));
  const Player player = server.StartUp();
  const std::string id = AccountId(server, SignIn(server, "payer"));
  server.rerun()->BetweenRuns("WHERE tp_id = ?", [&](store::Tx& tx) {
    core::Players(tx).SetAccount(player.uid, id, "payer", "", "1");
  });
  const std::string boundary = "vx-boundary";
  std::string body;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"name", "payer"},
           {"password", "secret-pw"},
           {"picture", std::string("\x89PNG\r\n\x1a\n", 8) + "bytes"}}) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
            value + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  const HttpResult upload = server.Request("POST", server.config().rules.account.payout.upload_path,
                                           body, {}, "multipart/form-data; boundary=" + boundary);
  EXPECT_EQ(upload.status, 200) << upload.body;
  const std::string saved = store::TransactValue(server.store(), [&](store::Tx& tx) {
    return core::Players(tx).Find(player.uid)->wechat_qrcode;
  });
  EXPECT_FALSE(saved.empty());
}

}  // namespace
}  // namespace server::testing
