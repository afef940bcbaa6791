// The operator's commands against a running server's store.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

#include "server/admin/admin.h"
#include "server/core/players.h"
#include "tests/server/support/harness.h"

namespace server::testing {
namespace {

// Runs operator commands through admin::RunAdminCommand and checks their exit status, their text
// and what they do to players' gold. A helper gathers the status and both streams of a command run
// on the harness server's own store, so HTTP calls made between commands see its effects. In the
// first two tests each step builds on the state left by the one before, so their order matters.
// The last test opens a second store on the same URL and issues grants while threads save games
// over HTTP.
struct Run {
  int status = 0;
  std::string out, err;
};

// Each call gets fresh streams, so `out` holds the text of one command only; the exact comparison
// with "no cash-out requests\n" depends on that. The time comes from the server's clock, which
// keeps commands and server on the same time.
Run Admin(TestServer& server, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Run r;
  r.status = admin::RunAdminCommand(args, server.store(), server.clock().NowSeconds(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST(CoreAdminTest, BanUnbanGrantAndShow) {
  TestServer server;
  const Player p = server.StartUp();
  const std::string uid = std::to_string(p.uid);

  EXPECT_EQ(Admin(server, {"grant", uid, "250", "--reason", "lost gold after an outage"}).status,
            0);
  EXPECT_EQ(server.Gold(p.uid), 250);
  auto shown = Admin(server, {"player", uid});
  EXPECT_EQ(shown.status, 0);
  // The column padding is part of the match, so a change to the layout of the player command
  // breaks this check and the next.
  EXPECT_NE(shown.out.find("gold         250"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("admin_grant  (lost gold after an outage)"), std::string::npos)
      << shown.out;
  // The uploaded payment code, which a WeChat payout needs, is shown to the operator.
  EXPECT_NE(shown.out.find("payment code -\n"), std::string::npos) << shown.out;
  server.store().Transact([&](store::Tx& tx) {
    core::Players(tx).SetWechatQrcode(p.uid, "http://127.0.0.1/pictures/payment/a.png");
  });
  EXPECT_NE(Admin(server, {"player", uid})
                .out.find("payment code http://127.0.0.1/pictures/payment/a.png"),
            std::string::npos);

  EXPECT_EQ(Admin(server, {"ban", uid, "--reason", "cheating"}).status, 0);
  // The ban reaches a player who had already started up: the same call answers 1 once the ban is
  // lifted.
  EXPECT_EQ(server.Call(p, "/velotrixGame/userGameInfo").code(), 9);
  // Start-up still answers a banned player and reports the ban in loginState. Passing the device
  // id brings back the same player.
  EXPECT_EQ(server.StartUp(p.device_id).user_info["loginState"], 2);
  EXPECT_EQ(Admin(server, {"unban", uid}).status, 0);
  const Player back = server.StartUp(p.device_id);
  EXPECT_EQ(back.user_info["loginState"], 0);
  EXPECT_EQ(server.Call(back, "/velotrixGame/userGameInfo").code(), 1);

  // Refusals change nothing.
  const std::vector<std::pair<std::vector<std::string>, int>> refused = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"grant", uid, "10"}, 2},                        // no reason
      {{"grant", uid, "0", "--reason", "x"}, 2},        // not positive
      {{"grant", uid, "-5", "--reason", "x"}, 2},       // negative
      {{"grant", uid, "ten", "--reason", "x"}, 2},      // not a number
      {{"grant", "999999", "10", "--reason", "x"}, 1},  // no such player
      {{"grant", uid, "10", "--reason", "two\nlines"}, 2},
      {{"ban", uid}, 2},  // no reason
      {{"player", "999999"}, 1},
      {{"approve", "12345"}, 1},  // no such request
      {{"refuse", "12345"}, 2},   // no reason
      {{"cashouts", "--status", "lost"}, 2},
  };
  // Status 2 marks a malformed command, status 1 a well-formed one that names a missing player or
  // request. Refusing 12345 without a reason gives 2, so the missing reason counts before the
  // missing request.
  for (const auto& [args, status] : refused) {
    auto r = Admin(server, args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(r.status, status) << line << r.err;
    EXPECT_FALSE(r.err.empty()) << line;
  }
  // A refused grant of 10 that slipped through would show here as 260.
  EXPECT_EQ(server.Gold(p.uid), 250);
}

TEST(CoreAdminTest, CashOutReviewApprovesOrRefundsOnce) {
  TestServer server;
  const Player p = server.StartUp();
  const Player q = server.StartUp();
  server.store().Transact([&](store::Tx& tx) {
    core::Players(tx).SetAccount(p.uid, "42", "grace", "", "1");
    core::Players(tx).SetAccount(q.uid, "43", "heidi", "", "1");
  });
  const auto& platforms = server.config().rules.account.payout.platforms;
  // The platform is picked by its email account format and a non-empty list of amounts, not by
  // name. The loop has no break, so the last match wins.
  const rules::PayoutPlatform* paypal = nullptr;
  for (const auto& platform : platforms) {
    if (platform.account_format == rules::AccountFormat::Email && !platform.amounts.empty()) {
      paypal = &platform;
    }
  }
  ASSERT_NE(paypal, nullptr);
  const auto& amount = paypal->amounts.front();
  // Each player gets exactly the price of one request, so a balance of 0 afterwards shows that the
  // full amount was taken.
  server.Grant(p.uid, amount.point);
  server.Grant(q.uid, amount.point);
  auto request = [&](const Player& who) {
    return server.Call(who, "/userCenter/exchange",
                       {{"uuid", server.NewGuid()},
                        {"receiveAccounts", "grace@example.com"},
                        {"cardId", paypal->card_id},
                        {"itemId", amount.id},
                        {"languageCode", 1}});
  };
  // The order fixes the numbers used below: p's request becomes 1 and q's becomes 2.
  ASSERT_EQ(request(p).code(), 1);
  ASSERT_EQ(request(q).code(), 1);
  // The gold leaves the balance when the request is made, before any operator decides on it.
  EXPECT_EQ(server.Gold(p.uid), 0);
  EXPECT_EQ(server.Gold(q.uid), 0);

  auto listed = Admin(server, {"cashouts"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("#1 "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("#2 "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("grace@example.com"), std::string::npos);

  EXPECT_EQ(Admin(server, {"approve", "1", "--by", "ops"}).status, 0);
  EXPECT_EQ(Admin(server, {"refuse", "2", "--reason", "account not found"}).status, 0);
  EXPECT_EQ(server.Gold(p.uid), 0);
  EXPECT_EQ(server.Gold(q.uid), amount.point);  // the refused one is refunded
  // A second review of either changes nothing.
  EXPECT_EQ(Admin(server, {"refuse", "1", "--reason", "too late"}).status, 1);
  // A second refund would leave q with twice amount.point.
  EXPECT_EQ(Admin(server, {"refuse", "2", "--reason", "again"}).status, 1);
  EXPECT_EQ(server.Gold(p.uid), 0);
  EXPECT_EQ(server.Gold(q.uid), amount.point);
  // Without --status the list leaves out requests already approved or refused; "all" brings them
  // back.
  EXPECT_EQ(Admin(server, {"cashouts"}).out, "no cash-out requests\n");
  auto all = Admin(server, {"cashouts", "--status", "all"});
  EXPECT_NE(all.out.find("account not found"), std::string::npos) << all.out;
}

TEST(CoreAdminTest, CommandsWaitTheirTurnWhilePlayersKeepTheStoreBusy) {
  TestServer server;
  const Player p = server.StartUp();
  std::vector<Player> savers;
  // The savers are separate from p, so p's final balance depends on the grants alone.
  for (int i = 0; i < 6; ++i) savers.push_back(server.StartUp());
  std::atomic<bool> stop{false};
  std::atomic<int> saves{0};
  std::vector<std::thread> load;
  for (const Player& s : savers) {
    // The player is copied into the thread, while stop, saves and server are captured by reference
    // and must outlive it; the joins below ensure that.
    load.emplace_back([&, s] {
      const Client client = server.client();
      for (int i = 0; !stop; ++i) {
        client.Call(s, "/velotrixGame/saveGameInfo",
                    {{"gameInfo", R"({"listCars":[],"listBoxes":[]})"},
                     {"goodsInfo", nullptr},
                     {"useCarId", -1},
                     {"coin", std::to_string(i)},
                     {"earningsSpeed", "0"},
                     {"speedCountDown", 0},
                     {"boxNum", 0}});
        ++saves;
      }
    });
  }
  // The operator's commands run in another process, on their own connection to the store.
  auto operator_store =
      store::OpenStore(server.store_url(), admin::AdminStoreOptions(/*full_sync=*/true));
  int failed = 0;
  for (int i = 0; i < 30; ++i) {
    std::ostringstream out, err;
    if (admin::RunAdminCommand({"grant", std::to_string(p.uid), "10", "--reason", "load"},
                               *operator_store, server.clock().NowSeconds(), out, err) != 0) {
      ++failed;
      // Records the failure without leaving the test. An early return here would destroy threads
      // that are still joinable, which ends the process.
      ADD_FAILURE() << err.str();
    }
  }
  // Must come before the joins, since the threads loop until they see it.
  stop = true;
  for (auto& t : load) t.join();
  EXPECT_EQ(failed, 0);
  // 30 grants of 10 make 300: less means a lost grant, more a repeated one.
  EXPECT_EQ(server.Gold(p.uid), 300);
  EXPECT_GT(saves.load(), 0);
}

}  // namespace
}  // namespace server::testing
