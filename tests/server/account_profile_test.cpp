// The wallet, the balance history, invitations, contacts, the privacy page and the reserved
// activities path, through the real server.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "server/core/ledger.h"
#include "server/core/players.h"
#include "tests/server/support/harness.h"

namespace server {
namespace {

using nlohmann::json;
using testing::Player;
using testing::TestServer;

// Binds an account directly in the store. The uid is part of the account id, so two players never
// share an account. Invitation codes need this, as a player without an account is answered 2.
void LogIn(TestServer& server, const Player& player) {
  server.store().Transact([&](store::Tx& tx) {
    core::Players(tx).SetAccount(player.uid, "acct-" + std::to_string(player.uid), "Tester", "",
                                 "1");
  });
}

// Books the amount at the time of the server's test clock, so advancing the clock before a call
// decides which day the row falls on. Each call passes a new GUID, so two credits never share one.
void Credit(TestServer& server, std::int64_t uid, std::int64_t amount, const std::string& reason) {
  server.store().Transact([&](store::Tx& tx) {
    core::Ledger(tx, server.clock().NowSeconds()).Credit(uid, amount, reason, server.NewGuid());
  });
}

std::string CodeOf(TestServer& server, const Player& p) {
  auto reply = server.Call(p, "/userCenter/inviteView", {{"languageCode", 1}});
  // This has to be EXPECT: the ASSERT macros return without a value and can't be used in a
  // function that returns one.
  EXPECT_EQ(reply.code(), 1) << reply.body;
  return reply.data()["inviteInfo"]["inviteCode"].get<std::string>();
}

// Leaving out the uuid gives each call a new GUID and so a new request. Passing the same uuid
// twice is how a test replays a request.
testing::HttpResult Enter(TestServer& server, const Player& p, const std::string& code,
                          const std::string& uuid = "") {
  return server.Call(p, "/userCenter/invite",
                     {{"inviteCode", code},
                      {"uuid", uuid.empty() ? server.NewGuid() : uuid},
                      {"languageCode", 1}});
}

TEST(AccountWallet, CountsEarningsOfAllTimeAndOfTodayFromTheLedger) {
  TestServer server;
  Player p = server.StartUp();
  const std::int64_t start = server.Gold(p.uid);  // whatever a new player is given
  // The clock starts at 08:00 local time, so this credit belongs to the first day and the 16 hours
  // added next land exactly on the following midnight.
  Credit(server, p.uid, 300, "wheel");
  // The next local day (Asia/Shanghai midnight is 16:00 UTC).
  server.clock().AdvanceSeconds(16 * 3600);
  Credit(server, p.uid, 50, "sign_in");
  Credit(server, p.uid, 70, "exchange_refund");  // a refund is not earned gold

  auto reply = server.Call(p, "/userCenter/MyWallet");
  ASSERT_EQ(reply.code(), 1) << reply.body;
  const json& data = reply.data();  // the members sit directly in "data"
  // The balance takes in every credit: 300 + 50 + 70 = 420 over the start. The earned total leaves
  // the refund of 70 out and comes to 350, with the starting gold counted as earned. Today's
  // figure holds only the 50 booked after midnight.
  EXPECT_EQ(data["userBullion"], start + 420);
  EXPECT_EQ(data["rewardCount"], start + 350);
  EXPECT_EQ(data["rewardCountToday"], 50);
  EXPECT_EQ(data["isExchange"], true);

  testing::TestServerOptions closed;
  // The configuration is fixed when the server is built, so the closed payout needs a second
  // server and a player of its own.
  closed.configure = [](core::Config& c) { c.rules.account.payout.enabled = false; };
  TestServer other(closed);
  Player q = other.StartUp();
  EXPECT_EQ(other.Call(q, "/userCenter/MyWallet").data()["isExchange"], false);
}

TEST(AccountWallet, HistoryListsLedgerRowsNewestFirstInTheLanguage) {
  TestServer server;
  Player p = server.StartUp();
  Credit(server, p.uid, 300, "wheel");
  server.clock().AdvanceSeconds(60);
  Credit(server, p.uid, 40, "some_new_reason");
  for (int lang : {0, 1}) {
    // The language goes out both in the body and as a header, with the same value in each.
    auto reply = server.Call(p, "/userCenter/cashLogHistory", {{"languageCode", lang}},
                             {{"languageCode", std::to_string(lang)}});
    ASSERT_EQ(reply.code(), 1) << reply.body;
    const json& list = reply.data()["cashList"];
    // A lower bound and not an exact size, because a new player may already have ledger rows from
    // starting up.
    ASSERT_GE(list.size(), 2u);
    for (const char* member : {"id", "rewardName", "remark", "time"}) {
      EXPECT_TRUE(list[0].contains(member)) << member;
    }
    EXPECT_EQ(list[0]["rewardName"], "+40");
    // A reason with no translation is shown as it was booked, in both languages, while "wheel"
    // below gets a text for each. A newly added reason therefore still yields a readable row.
    EXPECT_EQ(list[0]["remark"], "some_new_reason");
    EXPECT_EQ(list[0]["time"], "2026-01-01 08:01:00");
    EXPECT_EQ(list[1]["rewardName"], "+300");
    EXPECT_EQ(list[1]["remark"], lang == 0 ? "幸运转盘" : "Lucky wheel");
    // The ids fall strictly along with the times, so the order is also settled by id.
    EXPECT_GT(list[0]["id"].get<int>(), list[1]["id"].get<int>());
  }
}

// Two players with bound accounts. The rewards are read from the server's configuration, so the
// tests keep holding when the amounts are changed there.
struct InviteFixture : ::testing::Test {
  TestServer server;
  Player inviter = server.StartUp();
  Player invitee = server.StartUp();
  const std::int64_t inviter_reward = server.config().rules.account.invite.inviter_reward;
  const std::int64_t invitee_reward = server.config().rules.account.invite.invitee_reward;

  void SetUp() override {
    LogIn(server, inviter);
    LogIn(server, invitee);
  }
};

TEST_F(InviteFixture, ViewCarriesTheCodeAndShareTexts) {
  auto reply = server.Call(inviter, "/userCenter/inviteView", {{"languageCode", 1}});
  ASSERT_EQ(reply.code(), 1) << reply.body;
  const json& info = reply.data()["inviteInfo"];
  for (const char* member : {"inviteReward", "inviteNumber", "inviteCode", "shareTitle",
                             "shareContent", "shareUrl", "inviteImage", "disabled"}) {
    EXPECT_TRUE(info.contains(member)) << member;
  }
  const std::string code = info["inviteCode"];
  EXPECT_FALSE(code.empty());
  // The code is already handed out at start-up, and the view must repeat it rather than make a new
  // one.
  EXPECT_EQ(code, inviter.user_info["inviteCode"]);
  EXPECT_NE(code, CodeOf(server, invitee));
  EXPECT_NE(info["shareContent"].get<std::string>().find(code), std::string::npos);
  EXPECT_NE(info["shareUrl"].get<std::string>().find(code), std::string::npos);
  const std::string image = info["inviteImage"];
  // The image comes as an address with something before the path. What follows from "/pictures/"
  // on is requested to prove that a picture is really served there.
  ASSERT_NE(image.find("/pictures/"), std::string::npos) << image;
  EXPECT_EQ(server.Request("GET", image.substr(image.find("/pictures/"))).status, 200) << image;
  EXPECT_EQ(info["inviteReward"], 0);
  EXPECT_EQ(info["inviteNumber"], 0);
  EXPECT_EQ(info["disabled"], false);
}

TEST_F(InviteFixture, AcceptedCodeRewardsBothSidesOnce) {
  const std::int64_t a = server.Gold(inviter.uid), b = server.Gold(invitee.uid);
  const std::string uuid = server.NewGuid();
  // Typed in small letters, the code is still the inviter's.
  std::string code = CodeOf(server, inviter);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold.
  for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto reply = Enter(server, invitee, code, uuid);
  ASSERT_EQ(reply.code(), 1) << reply.body;
  EXPECT_EQ(reply.data()["reward"], invitee_reward);
  EXPECT_FALSE(reply.msg().empty());
  EXPECT_EQ(server.Gold(inviter.uid), a + inviter_reward);
  EXPECT_EQ(server.Gold(invitee.uid), b + invitee_reward);

  // A replay of the same request pays nothing again.
  auto replay = Enter(server, invitee, code, uuid);
  // The repeated uuid answers 1 like the first time. With a new uuid the same player would get 4,
  // the answer for a second code, as the refusal test shows.
  EXPECT_EQ(replay.code(), 1);
  EXPECT_EQ(server.Gold(inviter.uid), a + inviter_reward);
  EXPECT_EQ(server.Gold(invitee.uid), b + invitee_reward);

  // The two views differ after one invitation. The inviter sees one invited player and can still
  // enter a code of their own, so "disabled" stays false. The invitee has used up the one code a
  // player may enter, so it turns true, and their reward is what they received for entering it.
  auto seen_by_inviter = server.Call(inviter, "/userCenter/inviteView", {{"languageCode", 1}});
  EXPECT_EQ(seen_by_inviter.data()["inviteInfo"]["inviteNumber"], 1);
  EXPECT_EQ(seen_by_inviter.data()["inviteInfo"]["inviteReward"], inviter_reward);
  EXPECT_EQ(seen_by_inviter.data()["inviteInfo"]["disabled"], false);
  auto seen_by_invitee = server.Call(invitee, "/userCenter/inviteView", {{"languageCode", 1}});
  EXPECT_EQ(seen_by_invitee.data()["inviteInfo"]["disabled"], true);
  EXPECT_EQ(seen_by_invitee.data()["inviteInfo"]["inviteReward"], invitee_reward);
}

TEST_F(InviteFixture, RefusedCodesPayNothing) {
  Player third = server.StartUp();
  LogIn(server, third);
  // This uses up the third player's one code before the cases begin, so that the case for a second
  // code can offer one that is otherwise valid.
  ASSERT_EQ(Enter(server, third, CodeOf(server, inviter)).code(), 1);
  Player guest = server.StartUp();  // not logged in

  struct Case {
    std::string name;
    const Player* who;
    std::string code;
    int answer;
  };
  // The codes are fetched while this table is built, so the requests for them are over before any
  // balance is compared. The answers tell the reasons apart: 2 not logged in, 3 own code, 4
  // already used one, 5 no such code, with an empty code treated as unknown.
  const Case cases[] = {
      {"own code", &invitee, CodeOf(server, invitee), 3},
      {"unknown code", &invitee, "NOSUCHCODE", 5},
      {"empty code", &invitee, "", 5},
      {"second code of a player", &third, CodeOf(server, invitee), 4},
      {"not logged in", &guest, CodeOf(server, inviter), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Balances are read anew for each case, which keeps the reward from the accepted code above
    // out of the comparison. All four players are watched, since a wrong payment could reach
    // either side.
    const std::int64_t a = server.Gold(inviter.uid), b = server.Gold(invitee.uid),
                       t = server.Gold(third.uid), g = server.Gold(guest.uid);
    auto reply = Enter(server, *c.who, c.code);
    EXPECT_EQ(reply.code(), c.answer) << reply.body;
    EXPECT_FALSE(reply.msg().empty());
    EXPECT_EQ(server.Gold(inviter.uid), a);
    EXPECT_EQ(server.Gold(invitee.uid), b);
    EXPECT_EQ(server.Gold(third.uid), t);
    EXPECT_EQ(server.Gold(guest.uid), g);
  }
}

TEST(AccountPages, ContactsPrivacyAndActivities) {
  TestServer server;
  for (int lang : {0, 1}) {
    // The contact request has no "uid" and needs no token.
    auto reply = server.Post("/userCenter/contactUs", {{"languageCode", lang}},
                             {{"languageCode", std::to_string(lang)}});
    ASSERT_EQ(reply.code(), 1) << reply.body;
    const json& data = reply.data();
    ASSERT_FALSE(data["contactUs"].empty());
    for (const json& c : data["contactUs"]) {
      // Searching backwards from position 0 can match only at the start, so this is a test for the
      // prefix.
      EXPECT_EQ(c["url"].get<std::string>().rfind("https://", 0), 0u);
      EXPECT_FALSE(c["name"].get<std::string>().empty());
    }
    EXPECT_EQ(data["privacyPolicyUrl"], "/privacy");
    EXPECT_EQ(data["privacyPolicyName"], lang == 0 ? "隐私政策" : "Privacy Policy");
  }

  auto page = server.Request("GET", "/privacy");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.Header("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page.body.find("<h1>Velotrix Privacy Policy</h1>"), std::string::npos);

  auto activities = server.Post("/userCenter/appActivities", json::object());
  EXPECT_EQ(activities.code(), 1) << activities.body;
  // With nothing to show, the answer is still an array and still a success, not null or a missing
  // member.
  EXPECT_TRUE(activities.json["data"].is_array());
  EXPECT_TRUE(activities.json["data"].empty());
}

}  // namespace
}  // namespace server
