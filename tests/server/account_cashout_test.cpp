// Cash-out through the real server: the platform list, requests with their refusals, the
// records, idempotent replays, concurrent requests and the operator's review.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/admin/admin.h"
#include "server/api/account_review.h"
#include "server/core/ledger.h"
#include "server/core/players.h"
#include "tests/server/support/harness.h"

namespace server {
namespace {

using nlohmann::json;
using testing::Player;
using testing::TestServer;

// These ids must match the server's default rules. An amount's id is its card id times 100 plus
// its position: 1202 is the second amount of card 12. An amount sent with another platform's card
// is refused.
constexpr int kPayPal = 12;        // card id of the default PayPal platform
constexpr int kPayPalOnce = 1201;  // 5000 gold, once per player
constexpr int kPayPal2 = 1202;     // 20000 gold
constexpr int kWechat = 11;
constexpr int kWechat2 = 1102;  // 20000 gold
constexpr int kPost = 13;
constexpr int kPost1 = 1301;  // 20000 gold
constexpr int kOctopus = 14;
constexpr int kOctopus1 = 1401;  // 20000 gold

// Writes the account straight into the store instead of going through a login call. Without it the
// player is a guest, whose cash-outs are answered with code 3.
void LogIn(TestServer& server, const Player& player) {
  server.store().Transact([&](store::Tx& tx) {
    // The uid is part of the account id, so two players logged in on one server get different
    // accounts.
    core::Players(tx).SetAccount(player.uid, "acct-" + std::to_string(player.uid), "Tester", "",
                                 "1");
  });
}

// Builds the body of a cash-out request. The uuid marks a request as the same one when it is sent
// again, so each call makes a new one unless the caller passes its own.
json ExchangeRequest(TestServer& server, int card, int item, const std::string& account,
                     const std::string& uuid = "") {
  return {{"uuid", uuid.empty() ? server.NewGuid() : uuid},
          {"receiveAccounts", account},
          {"cardId", card},
          {"itemId", item},
          {"languageCode", 1}};
}

// Every test gets its own server and a logged-in player who starts without gold, so a balance is
// exactly what was granted less what was cashed out. The server must be declared before the
// player, whose initialiser calls it.
struct CashoutFixture : ::testing::Test {
  TestServer server;
  Player player = server.StartUp();

  void SetUp() override {
    LogIn(server, player);
    // A payment code is uploaded: WeChat cash-outs need one.
    server.store().Transact([&](store::Tx& tx) {
      core::Players(tx).SetWechatQrcode(player.uid, "http://127.0.0.1/pictures/code.png");
    });
  }

  // Sends a new request with a new uuid each time; a test of repeats has to build the body once
  // and send it twice.
  testing::HttpResult Exchange(int card, int item, const std::string& account) {
    return server.Call(player, "/userCenter/exchange",
                       ExchangeRequest(server, card, item, account));
  }
  // Returns a copy of the list, because the reply it is taken from ends with this method.
  json Records() {
    auto reply = server.Call(player, "/userCenter/exchangeLog", {{"languageCode", 1}});
    EXPECT_EQ(reply.code(), 1) << reply.body;
    return reply.data()["exchangeLog"];
  }
  // Runs the work in one store transaction and hands back its result, so tests can call the review
  // functions without an HTTP request.
  template <typename F>
  auto InTx(F&& work) {
    return store::TransactValue(server.store(), std::forward<F>(work));
  }
};

TEST_F(CashoutFixture, PlatformListCarriesEveryMember) {
  // Language 0 is Chinese and 1 is English. The list must have the same members in both; only
  // texts such as the Octopus title differ.
  for (int lang : {0, 1}) {
    auto reply = server.Call(player, "/userCenter/exchangeView", {{"languageCode", lang}},
                             {{"languageCode", std::to_string(lang)}});
    ASSERT_EQ(reply.code(), 1) << reply.body;
    const json& data = reply.data();
    EXPECT_TRUE(data["uploadwechat"].is_string());
    ASSERT_TRUE(data["allCards"].is_array());
    ASSERT_FALSE(data["allCards"].empty());
    bool paypal = false;
    for (const json& card : data["allCards"]) {
      for (const char* member : {"id", "cardId", "icon", "detitle", "describe", "title", "lang",
                                 "detitleEn", "describeEn", "currencys", "cardItems"}) {
        EXPECT_TRUE(card.contains(member)) << member;
      }
      // The icon is a picture this server serves.
      const std::string icon = card["icon"];
      // The icon is a full address; the part from /pictures/ on is requested from the test server
      // directly, whatever host the address names.
      const std::size_t at = icon.find("/pictures/");
      ASSERT_NE(at, std::string::npos) << icon;
      EXPECT_EQ(server.Request("GET", icon.substr(at)).status, 200) << icon;
      ASSERT_FALSE(card["cardItems"].empty());
      for (const json& item : card["cardItems"]) {
        for (const char* member : {"id", "point", "price", "description", "itemSwitch"}) {
          EXPECT_TRUE(item.contains(member)) << member;
        }
        EXPECT_GT(item["point"].get<int>(), 0);
      }
      // A card has two numbers: id is the kind of platform, 2 for PayPal, and cardId is the number
      // a request must send, here 12.
      if (card["id"] == 2) {
        paypal = true;
        EXPECT_EQ(card["cardId"], kPayPal);
        EXPECT_EQ(card["title"], "PayPal");
      }
      if (card["id"] == 4) {
        EXPECT_EQ(card["title"], lang == 0 ? "八达通" : "Octopus");
      }
    }
    EXPECT_TRUE(paypal);
  }
}

TEST_F(CashoutFixture, AcceptedRequestDebitsAndWaitsForReview) {
  server.Grant(player.uid, 30000);
  // The spaces around the account are deliberate: the stored request further down must have lost
  // them.
  auto reply = Exchange(kPayPal, kPayPal2, "  player@example.com ");
  ASSERT_EQ(reply.code(), 1) << reply.body;
  EXPECT_FALSE(reply.msg().empty());
  // The gold is taken when the request is accepted, not when an operator approves it: 30000 -
  // 20000 = 10000.
  EXPECT_EQ(server.Gold(player.uid), 10000);

  const json records = Records();
  ASSERT_EQ(records.size(), 1u);
  const json& r = records[0];
  EXPECT_EQ(r["cardId"], 2);  // the platform kind: PayPal
  EXPECT_EQ(r["cardName"], "PayPal");
  // Points travel as text here, while the status is a number; 0 means waiting for review.
  EXPECT_EQ(r["cardPoint"], "20000");
  EXPECT_EQ(r["cardPrice"], "$2");
  EXPECT_EQ(r["exchangeStatus"], 0);
  // The test clock starts at midnight UTC on 1 January 2026, which is eight hours later in
  // Shanghai.
  EXPECT_EQ(r["createTime"], "2026-01-01 08:00:00");  // the rules' zone, Asia/Shanghai
  // rfind with position 0 can only match at the start, so this checks that the icon is a full
  // address.
  EXPECT_EQ(r["exchangeIcon"].get<std::string>().rfind("http", 0), 0u);
  EXPECT_EQ(r["ReceiveAccountsType"], 2);
  for (const char* member : {"description", "type", "gameType"}) EXPECT_TRUE(r.contains(member));

  // Stored as trimmed, under review, nothing paid out.
  auto pending =
      InTx([](store::Tx& tx) { return api::ListCashouts(tx, api::CashoutStatus::UnderReview); });
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].uid, player.uid);
  EXPECT_EQ(pending[0].receive_account, "player@example.com");
  EXPECT_EQ(pending[0].point, 20000);

  // The balance history shows the debit first.
  auto history = server.Call(player, "/userCenter/cashLogHistory", {{"languageCode", 1}});
  ASSERT_EQ(history.code(), 1);
  // Two entries at least, the grant and the debit, with the newest in front.
  ASSERT_GE(history.data()["cashList"].size(), 2u);
  EXPECT_EQ(history.data()["cashList"][0]["rewardName"], "-20000");
  EXPECT_EQ(history.data()["cashList"][0]["remark"], "Cash-out");
}

TEST_F(CashoutFixture, EveryPlatformTakesItsOwnAccountForm) {
  struct Case {
    int card, item;
    std::string account;
    int code;
  };
  // Each platform has one form that passes and one that fails with code 4: the post account needs
  // a name after the #, and an e-mail address does not do for Octopus. No platform has more than
  // one accepted row, because by default a second PayPal request on the same day would be refused
  // for its number alone.
  const Case cases[] = {
      {kPayPal, kPayPal2, "not-an-email", 4},      {kPayPal, kPayPal2, "", 4},
      {kWechat, kWechat2, "wxid_player1", 1},      {kWechat, kWechat2, "12", 4},
      {kPost, kPost1, "00012345678901#王小明", 1}, {kPost, kPost1, "00012345678901", 4},
      {kOctopus, kOctopus1, "12345678(9)", 1},     {kOctopus, kOctopus1, "player@example.com", 4},
  };
  server.Grant(player.uid, 200000);
  std::int64_t gold = 200000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    auto reply = Exchange(c.card, c.item, c.account);
    EXPECT_EQ(reply.code(), c.code) << reply.body;
    // The expected balance falls only for accepted rows, so a refusal that took gold shows up at
    // its own row: three acceptances leave 140000.
    if (c.code == 1) gold -= 20000;
    EXPECT_EQ(server.Gold(player.uid), gold);
  }
  EXPECT_EQ(Records().size(), 3u);
}

TEST_F(CashoutFixture, APaymentCodeCashOutNeedsAnUploadedCode) {
  // Removes the code that SetUp stored, as if the player had not uploaded one.
  server.store().Transact(
      [&](store::Tx& tx) { core::Players(tx).SetWechatQrcode(player.uid, ""); });
  server.Grant(player.uid, 20000);
  for (const auto& [lang, text] : std::vector<std::pair<int, std::string>>{
           {1, "Please upload your payment QR code first."}, {0, "请先上传收款二维码"}}) {
    json request = ExchangeRequest(server, kWechat, kWechat2, "wxid_player1");
    // Replaces the English default of the request, so the refusal text is tested in both
    // languages.
    request["languageCode"] = lang;
    auto refused = server.Call(player, "/userCenter/exchange", request);
    EXPECT_EQ(refused.code(), 4) << refused.body;
    EXPECT_EQ(refused.msg(), text);
  }
  EXPECT_EQ(server.Gold(player.uid), 20000);
  EXPECT_TRUE(Records().empty());
  server.store().Transact([&](store::Tx& tx) {
    core::Players(tx).SetWechatQrcode(player.uid, "http://127.0.0.1/pictures/code.png");
  });
  // The same cash-out passes once a code is there, so the missing code was the only obstacle. A
  // balance equal to the price is enough and ends at exactly 0.
  EXPECT_EQ(Exchange(kWechat, kWechat2, "wxid_player1").code(), 1);
  EXPECT_EQ(server.Gold(player.uid), 0);
}

TEST_F(CashoutFixture, TheOperatorSeesARiskSummaryOfEveryRequest) {
  // Two accounts that entered each other's codes, one device, two level-ups close together.
  const Player friend_ = server.StartUp();
  LogIn(server, friend_);
  // The player enters the friend's code here and the friend enters the player's below; the summary
  // must point out that the invitation is mutual.
  ASSERT_EQ(server
                .Call(player, "/userCenter/invite",
                      {{"inviteCode", friend_.user_info["inviteCode"]},
                       {"uuid", server.NewGuid()},
                       {"languageCode", 1}})
                .code(),
            1);
  ASSERT_EQ(server
                .Call(friend_, "/userCenter/invite",
                      {{"inviteCode", player.user_info["inviteCode"]},
                       {"uuid", server.NewGuid()},
                       {"languageCode", 1}})
                .code(),
            1);
  // One hour passes before the level-ups, which gives the "1h 0m" since the first start. The clock
  // then stands still, so the gap between the two level-ups is 0 s.
  server.clock().AdvanceSeconds(3600);
  for (int level : {1, 2}) {
    ASSERT_EQ(server
                  .Call(player, "/velotrixGame/updateLevel",
                        {{"carLevel", level}, {"isDouble", false}, {"uuid", server.NewGuid()}})
                  .code(),
              1);
  }
  server.Grant(player.uid, 40000);
  ASSERT_EQ(Exchange(kPayPal, kPayPal2, "player@example.com").code(), 1);
  std::ostringstream out, err;
  // Runs the operator's command in this process on the server's own store and clock, with its text
  // caught in out.
  ASSERT_EQ(
      admin::RunAdminCommand({"cashouts"}, server.store(), server.clock().NowSeconds(), out, err),
      0)
      << err.str();
  const std::string text = out.str();
  // Only parts of the summary are compared. "0 of 0" shows that the request now waiting is in
  // neither count.
  for (const std::string& part : std::vector<std::string>{
           "risk: first start 1h 0m ago", "2 level-ups (shortest gap 0s", "1 device(s)",
           "invited by " + std::to_string(friend_.uid) + " (who this player invited)", "invited 1",
           "0 of 0 cash-out(s) refused so far"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
}

TEST_F(CashoutFixture, RefusalsChangeNothing) {
  struct Case {
    std::string name;
    std::int64_t gold;
    int card, item;
    int code;
  };
  // 19999 is one gold short of the price and gives code 2. The other two rows have gold enough and
  // fail on their ids with code 4: card 99 does not exist, and amount 1102 belongs to card 11.
  const Case cases[] = {
      {"not enough gold", 19999, kPayPal, kPayPal2, 2},
      {"unknown platform", 50000, 99, kPayPal2, 4},
      {"amount of another platform", 50000, kPayPal, kWechat2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own server, so no row sees gold or requests of another.
    TestServer fresh;
    Player p = fresh.StartUp();
    LogIn(fresh, p);
    fresh.Grant(p.uid, c.gold);
    auto reply = fresh.Call(p, "/userCenter/exchange",
                            ExchangeRequest(fresh, c.card, c.item, "player@example.com"));
    EXPECT_EQ(reply.code(), c.code) << reply.body;
    EXPECT_FALSE(reply.msg().empty());
    EXPECT_EQ(fresh.Gold(p.uid), c.gold);
  }

  // A guest without a logged-in account gets code 3, and code 2 for the records.
  TestServer fresh;
  Player guest = fresh.StartUp();
  fresh.Grant(guest.uid, 50000);
  // The guest has gold enough and a valid request, so the missing account alone causes the
  // refusal.
  auto reply = fresh.Call(guest, "/userCenter/exchange",
                          ExchangeRequest(fresh, kPayPal, kPayPal2, "player@example.com"));
  EXPECT_EQ(reply.code(), 3) << reply.body;
  EXPECT_EQ(fresh.Gold(guest.uid), 50000);
  EXPECT_EQ(fresh.Call(guest, "/userCenter/exchangeLog", {{"languageCode", 1}}).code(), 2);

  // A member of the wrong type is bad input.
  json bad = ExchangeRequest(fresh, kPayPal, kPayPal2, "player@example.com");
  bad["cardId"] = "twelve";
  // The sender is still the guest, yet the answer is HTTP 400 and not code 3: the types of the
  // members are checked before the account.
  EXPECT_EQ(fresh.Call(guest, "/userCenter/exchange", bad).status, 400);
}

TEST(CashoutLimits, EachLimitAnswersCodeFour) {
  struct Case {
    std::string name;
    std::function<void(core::Config&)> configure;
    std::vector<int> items;  // PayPal amounts asked for in order; the last one is refused
  };
  // Each row switches off or widens the limits that would refuse earlier than the one it tests.
  // All refusals share code 4, so a wrong limit answering first would go unnoticed.
  const Case cases[] = {
      {"once per player",
       [](core::Config& c) { c.rules.account.payout.platforms[0].daily_requests = 0; },
       {kPayPalOnce, kPayPalOnce}},
      {"daily requests", [](core::Config&) {}, {kPayPal2, kPayPal2}},
      {"daily gold",
       [](core::Config& c) {
         auto& p = c.rules.account.payout.platforms[0];
         // 0 means no limit on the number of requests; with the default the second one would be
         // refused for that and not for its gold.
         p.daily_requests = 0;
         // The first 20000 fits below 30000; the second would bring the day to 40000.
         p.daily_gold = 30000;
       },
       {kPayPal2, kPayPal2}},
      {"requests under review",
       [](core::Config& c) {
         // Two requests may wait for review at once, so the third is refused.
         c.rules.account.payout.max_pending = 2;
         c.rules.account.payout.platforms[0].daily_requests = 0;
       },
       {kPayPal2, kPayPal2, kPayPal2}},
      {"cash-out closed",
       [](core::Config& c) { c.rules.account.payout.enabled = false; },
       {kPayPal2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestServerOptions options;
    options.configure = c.configure;
    TestServer server(options);
    // The rows change platforms[0] by position; if PayPal moved in the rules, they would change
    // another platform's limits.
    ASSERT_EQ(server.config().rules.account.payout.platforms[0].card_id, kPayPal);
    Player p = server.StartUp();
    LogIn(server, p);
    // The longest row asks for 60000, so gold does not run out before the limit is reached.
    server.Grant(p.uid, 100000);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const std::int64_t before = server.Gold(p.uid);
      auto reply = server.Call(p, "/userCenter/exchange",
                               ExchangeRequest(server, kPayPal, c.items[i], "p@example.com"));
      // Only the final request of a row may fail; the ones before it must pass, which shows that
      // the limit does not act too early.
      const bool last = i + 1 == c.items.size();
      EXPECT_EQ(reply.code(), last ? 4 : 1) << reply.body;
      if (last) {
        EXPECT_EQ(server.Gold(p.uid), before);
      }
    }
  }

  // The daily limits start again at the zone's midnight (16:00 UTC for Asia/Shanghai), and a
  // refused (refunded) request does not use them up.
  TestServer server;
  Player p = server.StartUp();
  LogIn(server, p);
  server.Grant(p.uid, 100000);
  // Sends the same cash-out with a new uuid and returns its code, so each call counts as a further
  // request of the default rules.
  auto ask = [&] {
    return server
        .Call(p, "/userCenter/exchange",
              ExchangeRequest(server, kPayPal, kPayPal2, "p@example.com"))
        .code();
  };
  EXPECT_EQ(ask(), 1);
  // The start value is 08:00 in Shanghai, so local midnight comes 16 hours later. One second
  // before it the first request still counts as today's.
  server.clock().SetSeconds(1767225600 + 16 * 3600 - 1);  // 23:59:59 local
  EXPECT_EQ(ask(), 4);
  server.clock().SetSeconds(1767225600 + 16 * 3600);  // local midnight
  EXPECT_EQ(ask(), 1);
  store::TransactValue(server.store(), [&](store::Tx& tx) {
    // The newest request comes first, so this refuses the one made after midnight. It has to be
    // that one: refusing yesterday's would leave today's count at one, and the last call would
    // fail.
    auto mine = api::PlayerCashouts(tx, p.uid);
    return api::RefuseCashout(tx, mine[0].id, "wrong account", "op", server.clock().NowSeconds());
  });
  EXPECT_EQ(ask(), 1);
}

TEST_F(CashoutFixture, RepeatedUuidDebitsOnce) {
  server.Grant(player.uid, 50000);
  const json request = ExchangeRequest(server, kPayPal, kPayPal2, "player@example.com");
  auto first = server.Call(player, "/userCenter/exchange", request);
  // The same body with the same uuid gets the first answer again and takes no more gold: 50000 -
  // 20000 = 30000, with one record.
  auto again = server.Call(player, "/userCenter/exchange", request);
  ASSERT_EQ(first.code(), 1) << first.body;
  EXPECT_EQ(again.code(), first.code());
  EXPECT_EQ(again.msg(), first.msg());
  EXPECT_EQ(server.Gold(player.uid), 30000);
  EXPECT_EQ(Records().size(), 1u);

  // The same uuid with another request is refused and changes nothing.
  json other = request;
  // Only the amount changes and the uuid stays, so the server has to notice that this is no
  // repeat. The old answer with code 1 would tell the player that the new amount was accepted.
  other["itemId"] = kPayPalOnce;
  auto changed = server.Call(player, "/userCenter/exchange", other);
  EXPECT_NE(changed.code(), 1);
  EXPECT_EQ(server.Gold(player.uid), 30000);
  EXPECT_EQ(Records().size(), 1u);
}

TEST(CashoutConcurrency, ParallelRequestsNeverOverdraw) {
  testing::TestServerOptions options;
  // Switches off every limit but the balance, so the number of accepted requests depends on gold
  // alone.
  options.configure = [](core::Config& c) {
    auto& payout = c.rules.account.payout;
    payout.max_pending = 0;
    payout.platforms.resize(1);
    payout.platforms[0].daily_requests = 0;
    payout.platforms[0].daily_gold = 0;
    // At 1000 a request, 5500 gold pays for five and leaves 500; the other seven of the twelve
    // must be refused.
    payout.platforms[0].amounts[1].point = 1000;  // kPayPal2
  };
  TestServer server(options);
  Player p = server.StartUp();
  LogIn(server, p);
  server.Grant(p.uid, 5500);

  constexpr int kThreads = 12;
  // The bodies are made before the threads start, each with its own uuid, so none of them is taken
  // for a repeat of another.
  std::vector<json> requests;
  for (int i = 0; i < kThreads; ++i) {
    requests.push_back(ExchangeRequest(server, kPayPal, kPayPal2, "p@example.com"));
  }
  std::atomic<int> accepted{0}, refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // i is copied into the thread because the loop goes on changing it; the shared counters are
    // atomic and are used by reference.
    threads.emplace_back([&, i] {
      const int code = server.Call(p, "/userCenter/exchange", requests[i]).code();
      (code == 1 ? accepted : refused)++;
      // The one permitted refusal is code 2, not enough gold; a failure caused by the competing
      // transactions would show here as another code.
      if (code != 1) {
        EXPECT_EQ(code, 2);
      }
    });
  }
  // The totals are read only after all threads have ended.
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted.load(), 5);
  EXPECT_EQ(refused.load(), kThreads - 5);
  EXPECT_EQ(server.Gold(p.uid), 500);
  // The final balance alone could hide a debit that went below zero for a moment, so each ledger
  // entry's balance is checked as well. The lambda returns 0 only because TransactValue passes a
  // value back.
  store::TransactValue(server.store(), [&](store::Tx& tx) {
    for (const core::LedgerEntry& e : core::Ledger(tx, 0).History(p.uid, 1000)) {
      EXPECT_GE(e.balance, 0);
    }
    EXPECT_EQ(api::PlayerCashouts(tx, p.uid).size(), 5u);
    return 0;
  });
}

TEST_F(CashoutFixture, ReviewApprovesOrRefundsOnce) {
  // Two requests of 20000 each leave 20000, which makes a later refund easy to tell apart.
  server.Grant(player.uid, 60000);
  ASSERT_EQ(Exchange(kPayPal, kPayPal2, "player@example.com").code(), 1);
  ASSERT_EQ(Exchange(kWechat, kWechat2, "wxid_player1").code(), 1);
  EXPECT_EQ(server.Gold(player.uid), 20000);
  const std::int64_t now = server.clock().NowSeconds();
  // Without a status the list holds all requests, oldest first, so the PayPal one is ids[0]. The
  // player's own records below run the other way.
  auto ids = InTx([](store::Tx& tx) { return api::ListCashouts(tx, std::nullopt); });
  ASSERT_EQ(ids.size(), 2u);
  const std::int64_t paypal = ids[0].id, wechat = ids[1].id;

  // The gold went when the request was made, so approval changes the status but not the balance.
  auto approved = InTx([&](store::Tx& tx) { return api::ApproveCashout(tx, paypal, "op", now); });
  EXPECT_EQ(approved.outcome, api::ReviewOutcome::kDone);
  EXPECT_EQ(approved.request.status, api::CashoutStatus::Passed);
  EXPECT_EQ(server.Gold(player.uid), 20000);  // nothing comes back

  // A reason made only of white space counts as none. The request stays open after this, since the
  // refusal with a real reason still succeeds.
  auto bad = InTx([&](store::Tx& tx) { return api::RefuseCashout(tx, wechat, " \n ", "op", now); });
  EXPECT_EQ(bad.outcome, api::ReviewOutcome::kBadReason);
  auto refused = InTx([&](store::Tx& tx) {
    return api::RefuseCashout(tx, wechat, "The WeChat id does not exist", "op", now);
  });
  EXPECT_EQ(refused.outcome, api::ReviewOutcome::kDone);
  EXPECT_EQ(server.Gold(player.uid), 40000);  // refunded

  // A second review of either request changes nothing.
  struct Again {
    std::int64_t id;
    bool approve;
  };
  // Both decisions are tried on both requests. The worst mistake would be refusing the approved
  // one, which would give back gold already paid out, or refunding the refused one twice.
  for (const Again& a :
       {Again{paypal, true}, Again{paypal, false}, Again{wechat, true}, Again{wechat, false}}) {
    auto result = InTx([&](store::Tx& tx) {
      return a.approve ? api::ApproveCashout(tx, a.id, "op", now)
                       : api::RefuseCashout(tx, a.id, "again", "op", now);
    });
    EXPECT_EQ(result.outcome, api::ReviewOutcome::kAlreadyReviewed);
  }
  EXPECT_EQ(server.Gold(player.uid), 40000);
  // 999 is the id of no request here, and this has an outcome of its own, apart from a request
  // already reviewed.
  auto missing = InTx([&](store::Tx& tx) { return api::ApproveCashout(tx, 999, "op", now); });
  EXPECT_EQ(missing.outcome, api::ReviewOutcome::kNotFound);

  // The records show the outcome and the reason; the history shows the refund.
  const json records = Records();
  ASSERT_EQ(records.size(), 2u);
  // The statuses are 0 for waiting, 1 for approved and 2 for refused; the operator's reason
  // reaches the player as the description.
  EXPECT_EQ(records[0]["exchangeStatus"], 2);  // newest first: the WeChat request
  EXPECT_EQ(records[0]["description"], "The WeChat id does not exist");
  EXPECT_EQ(records[1]["exchangeStatus"], 1);
  auto history = server.Call(player, "/userCenter/cashLogHistory", {{"languageCode", 1}});
  // The refund is an entry of its own with a plus sign; it does not remove the earlier debit.
  EXPECT_EQ(history.data()["cashList"][0]["rewardName"], "+20000");
  EXPECT_EQ(history.data()["cashList"][0]["remark"], "Cash-out refund");
  auto pending =
      InTx([](store::Tx& tx) { return api::ListCashouts(tx, api::CashoutStatus::UnderReview); });
  EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace server
