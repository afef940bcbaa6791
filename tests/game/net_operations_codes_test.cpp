/*
 * Checks what the center's own operations do with the answer codes of the server, calling each one
 * as the game does. A table of cases queues an answer, calls the operation and then looks at its
 * state, the message, the title and the effect of OK. Further tests follow data from an answer
 * into the store and into later requests, and the two requests that run without waiting panel or
 * time-out. The last ones cover texts reset at the call and a retry pressed after the center has
 * been destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object.h"
#include "game/net/communication_center.h"
#include "game/net/net_config.h"
#include "support/operations_world.h"

namespace {

using game::CommunicateState;
using game::CommunicationCenter;
using game::testing::FramedOperations;
using game::testing::OperationCase;
using game::testing::OpsWorld;
using testing_support::ScriptedHttpServer;

// The list is built on first use and kept for the whole run, so the returned reference stays
// valid. An unknown name throws, which makes a misspelt case fail instead of being skipped.
const OperationCase& Find(const std::string& name) {
  static const std::vector<OperationCase> ops = FramedOperations();
  for (const OperationCase& op : ops) {
    if (op.name == name) return op;
  }
  throw std::logic_error("no operation " + name);
}

// The kinds differ in what OK does: send again, just close, log in, or open the update address and
// quit.
enum class Shown { Nothing, Retry, Plain, Login, Update };

struct CodeCase {
  std::string operation;
  int code;
  Shown shown;
  std::string title;  // as shown; "Earlier" is the title the panel had before
  CommunicateState state;
};

// What each answer code shows, under which title, and where it leaves the state.
TEST(NetOperationCodes, EachCodeReachesItsMessageAndState) {
  const auto C = CommunicateState::Communicating;
  const auto P = CommunicateState::Passed;
  const auto N = CommunicateState::NotPassed;
  const std::string sorry = "Sorry!", ok = "Well done", convert = "Converted", earlier = "Earlier";
  // A code has no meaning of its own across operations. Code 2, for example, asks for an update at
  // start-up, for a login in the conversion records, and counts as passed for the sign-in
  // information. Code 0 is a plain refusal for some operations and a retry for others, so each
  // pair needs its own line.
  const std::vector<CodeCase> cases = {
      {"SendAppStartEventToServer", 0, Shown::Retry, sorry, C},
      {"SendAppStartEventToServer", 2, Shown::Update, sorry, C},
      {"SendAppStartEventToServer", 3, Shown::Nothing, earlier, P},
      {"SendAppStartEventToServer", 7, Shown::Nothing, earlier, P},
      {"SendLoginEventToServer", 0, Shown::Plain, sorry, C},
      {"SendLoginEventToServer", 2, Shown::Plain, sorry, C},
      {"GetUserGameInfoEventToServer", 0, Shown::Retry, sorry, C},
      {"GetUserGameInfoEventToServer", 2, Shown::Retry, sorry, C},
      {"SaveUserGameInfoEventToServer", 0, Shown::Retry, sorry, C},
      {"UpdateLevelEventToServer", 0, Shown::Plain, sorry, N},
      {"UpdateLevelEventToServer", 3, Shown::Retry, sorry, C},
      {"GetUserSpeedInfoEventToServer", 2, Shown::Retry, sorry, C},
      {"UseSpeedEventToServer", 0, Shown::Plain, sorry, N},
      {"UseSpeedEventToServer", 3, Shown::Retry, sorry, C},
      {"GETFlyBoxTIMEEventToServer", 0, Shown::Retry, sorry, C},
      {"FlyBoxRewardEventToServer", 0, Shown::Retry, sorry, C},
      {"GetTurnTableInfoEventToServer", 0, Shown::Retry, sorry, C},
      {"SendTurnTableEventToServer", 0, Shown::Plain, sorry, C},
      {"SendTurnTableEventToServer", 2, Shown::Retry, sorry, C},
      {"GetSingInInfoEventToServer", 2, Shown::Nothing, earlier, P},
      {"GetSingInInfoEventToServer", 0, Shown::Retry, sorry, C},
      {"SingInEventToServer", 2, Shown::Plain, sorry, C},
      {"SingInEventToServer", 0, Shown::Retry, sorry, C},
      {"GetTaskInfoEventToServer", 0, Shown::Retry, ok, C},
      {"GetTaskRewardEventToServer", 0, Shown::Plain, ok, C},
      {"GetWatchVideInfoEventToServer", 2, Shown::Plain, ok, C},
      {"GetWatchVideFreeRewardEventToServer", 0, Shown::Plain, ok, C},
      {"GetClawMachineInfoEventToServer", 0, Shown::Retry, sorry, C},
      {"UseClawMachineEventToServer", 2, Shown::Retry, sorry, C},
      {"GetConversionInfoEventToServer", 0, Shown::Retry, sorry, C},
      {"SendConversionEventToServer", 1, Shown::Plain, convert, P},
      {"SendConversionEventToServer", 3, Shown::Login, sorry, C},
      {"SendConversionEventToServer", 2, Shown::Plain, sorry, C},
      {"SendConversionEventToServer", 4, Shown::Plain, sorry, C},
      {"SendConversionEventToServer", 0, Shown::Retry, sorry, C},
      {"SendConversionRecordsEventToServer", 2, Shown::Login, sorry, C},
      {"SendConversionRecordsEventToServer", 0, Shown::Retry, sorry, C},
      {"GetBanaceOfPaymentsInfoEventToServer", 0, Shown::Retry, sorry, C},
      {"MyWalletEventToServer", 0, Shown::Retry, sorry, C},
      {"GetInviteInfoEventToServer", 0, Shown::Retry, sorry, C},
      {"SendInviteEventToServer", 1, Shown::Plain, earlier, P},
      {"SendInviteEventToServer", 2, Shown::Login, sorry, N},
      {"SendInviteEventToServer", 5, Shown::Plain, sorry, N},
      {"SendInviteEventToServer", 0, Shown::Plain, sorry, N},
      {"GetContactUrlInfoEventToServer", 0, Shown::Retry, sorry, C},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.operation + " code " + std::to_string(c.code));
    const OperationCase& op = Find(c.operation);
    // Each case gets its own world, so no message, state or request carries over from the one
    // before.
    OpsWorld w;
    // A title set beforehand shows whether the operation changed it. An invitation with code 1
    // shows a message and yet keeps "Earlier".
    w.reminder->ShowTitle("Earlier");
    // The state is a pointer to member, applied to this world's center. Starting from Passed means
    // that a case expecting Communicating fails if the call does not reset it.
    w.center->*op.state = CommunicateState::Passed;  // from an earlier use
    w.Answer(c.code, "server says " + std::to_string(c.code), op.data);
    op.call(*w.center);
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(w.center->*op.state, c.state);
    EXPECT_FALSE(w.waitShown());
    EXPECT_EQ(w.reminder->titleText(), c.title);
    if (c.shown == Shown::Nothing) {
      EXPECT_FALSE(w.reminder->shown());
      continue;
    }
    ASSERT_TRUE(w.reminder->shown());
    EXPECT_EQ(w.reminder->contentText(), "\nserver says " + std::to_string(c.code));
    // The close button belongs to the login prompt alone; the other messages leave just OK.
    EXPECT_EQ(w.reminder->closeButton->activeSelf(), c.shown == Shown::Login);
    switch (c.shown) {
      case Shown::Retry:
        EXPECT_EQ(w.reminder->okText(), "Try again");
        break;
      case Shown::Plain:
        EXPECT_EQ(w.reminder->okText(), "Ok");
        // An empty callback means that OK closes the message and starts nothing.
        EXPECT_FALSE(w.reminder->OkCallback);
        break;
      case Shown::Login:
        EXPECT_EQ(w.reminder->okText(), "Log in");
        // Closing the login prompt has no further effect, so the player can stay logged out.
        EXPECT_FALSE(w.reminder->CloseCallback);
        break;
      case Shown::Update:
        EXPECT_EQ(w.reminder->okText(), "Update");
        break;
      case Shown::Nothing:
        break;
    }
    if (c.shown == Shown::Retry) {
      // The retry sends the same request again.
      w.reminder->OK();
      ASSERT_TRUE(w.Settle());
      ASSERT_EQ(w.server.requests().size(), 2u);
      // The bodies are compared as sent, still encrypted, so a new uuid or any other changed field
      // would make them differ.
      EXPECT_EQ(w.server.requests()[1].body, w.server.requests()[0].body);
    }
  }
}

TEST(NetOperationCodes, StartUpMapsTheLoginStateAndKeepsAnAbsentRecord) {
  struct Case {
    // Null stands for an answer without a user record.
    nlohmann::json userInfo;
    game::AccountState account;
    int uid;
    std::string token;
  };
  // The login state may come as a number or as a string: 0 is not logged in, "1" is logged in, and
  // both 2 and -1 end up as banned.
  const std::vector<Case> cases = {
      {{{"uid", 7}, {"loginState", 0}, {"token", "a"}}, game::AccountState::NotLogin, 7, "a"},
      {{{"uid", 7}, {"loginState", "1"}, {"token", "b"}}, game::AccountState::LoginSuccess, 7, "b"},
      {{{"uid", 7}, {"loginState", 2}, {"token", "c"}}, game::AccountState::Banned, 7, "c"},
      {{{"uid", 7}, {"loginState", -1}, {"token", "d"}}, game::AccountState::Banned, 7, "d"},
      // No record: the previous one (uid 42, token "tok-0", never logged in) stays.
      {nullptr, game::AccountState::NotLogin, 42, "tok-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userInfo.dump());
    OpsWorld w;
    w.Answer(1, "",
             {{"isNewUser", 0}, {"userInfo", c.userInfo}, {"boxNum", 0}, {"isViewExchange", 0}});
    w.center->SendAppStartEventToServer();
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(w.center->SendAppStartEventToServerState, CommunicateState::Passed);
    EXPECT_EQ(w.store().AccountState, c.account);
    ASSERT_TRUE(w.store().UserInfo());
    EXPECT_EQ(w.store().UserInfo()->uid, c.uid);
    EXPECT_EQ(game::NetConfig::Of(w.engine()).Token, c.token);
    // The case without a record keeps the old token and is left out here, since it has no new
    // values to follow.
    if (c.token != "tok-0") {
      // Later requests carry the new token and the new uid.
      w.center->GetUserSpeedInfoEventToServer();
      ASSERT_TRUE(w.Settle());
      // The token travels in a header, while the uid is part of the encrypted parameter.
      EXPECT_EQ(w.server.requests().at(1).Header("Token"), c.token);
      EXPECT_EQ(w.Param(1), R"({"uid":7})");
    }
  }
}

TEST(NetOperationCodes, UpdatePromptOpensOnlyWebAddressesTwiceAndQuits) {
  struct Case {
    std::string url;
    // How often OK opens the address: twice for http and https, not at all for other text or an
    // empty string.
    int opened;
  };
  for (const Case& c : std::vector<Case>{{"https://store.example/velotrix", 2},
                                         {"http://store.example/v", 2},
                                         {"javascript:alert(1)", 0},
                                         {"", 0}}) {
    SCOPED_TRACE(c.url);
    OpsWorld w;
    std::vector<std::string> opened;
    game::NetConfig::Of(w.engine()).openUrl = [&opened](const std::string& u) {
      opened.push_back(u);
    };
    w.Answer(2, "Please update", {{"updateUrl", c.url}});
    w.center->SendAppStartEventToServer();
    ASSERT_TRUE(w.Settle());
    ASSERT_TRUE(w.reminder->shown());
    // Showing the prompt does not quit yet; that waits for OK.
    EXPECT_FALSE(w.engine().quitRequested());
    w.reminder->OK();
    // This builds a list with the address repeated c.opened times, so a count of 0 expects an
    // empty list.
    EXPECT_EQ(opened, std::vector<std::string>(c.opened, c.url));
    EXPECT_TRUE(w.engine().quitRequested());
    // The start-up operation does not pass after this prompt, even once OK has been pressed.
    EXPECT_EQ(w.center->SendAppStartEventToServerState, CommunicateState::Communicating);
  }
}

TEST(NetOperationCodes, CountryListRunsOutsideTheFrame) {
  struct Case {
    ScriptedHttpServer::Reply reply;
    CommunicateState state;
  };
  // Code 3 passes here and code 0 does not. In the last case the body has a passing code but the
  // HTTP status is 500, and the status decides.
  const std::vector<Case> cases = {
      {{200, R"({"code":3,"msg":"","data":{}})"}, CommunicateState::Passed},
      {{200, R"({"code":0,"msg":"no","data":{}})"}, CommunicateState::Communicating},
      {{500, R"({"code":1,"msg":"","data":{}})"}, CommunicateState::Communicating},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    OpsWorld w;
    // Starting from NotPassed makes the change to Communicating visible at the call.
    w.center->GetCountrysFromServerState = CommunicateState::NotPassed;
    w.server.Enqueue(c.reply);
    w.center->GetCountrysFormServer();
    EXPECT_EQ(w.center->GetCountrysFromServerState, CommunicateState::Communicating);
    EXPECT_FALSE(w.waitShown());
    EXPECT_EQ(w.engine().Find("TimeoutTimer"), nullptr);
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(w.server.requests().at(0).target, "/ios/area");
    // The form has a single field, the encrypted parameter, which holds an empty object.
    EXPECT_EQ(w.Form(0).size(), 1u);
    EXPECT_EQ(w.Param(0), "{}");
    EXPECT_EQ(w.center->GetCountrysFromServerState, c.state);
    EXPECT_FALSE(w.reminder->shown());
    // No time-out follows.
    w.Elapse(25);
    EXPECT_FALSE(w.reminder->shown());
  }
}

TEST(NetOperationCodes, AttributionReportRunsOutsideTheFrameAndIgnoresFailures) {
  // One refusal by code and one failed transport; the player must notice neither.
  for (const ScriptedHttpServer::Reply& reply : std::vector<ScriptedHttpServer::Reply>{
           {200, R"({"code":0,"msg":"x","data":{}})"}, {500, "down"}}) {
    SCOPED_TRACE(reply.body);
    OpsWorld w;
    w.server.Enqueue(reply);
    w.center->SendAppsFlyerInfoEventToServer("af_status=Non-organic&media=x");
    EXPECT_FALSE(w.waitShown());
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(w.server.requests().at(0).target, "/userCenter/appsflyerInstall");
    // The text is passed on unchanged as inviteCode. Its ampersand does not split the form,
    // because the whole object is encrypted before it goes in.
    EXPECT_EQ(w.Param(0), R"({"uid":42,"inviteCode":"af_status=Non-organic&media=x"})");
    EXPECT_FALSE(w.reminder->shown());
    w.Elapse(25);
    EXPECT_FALSE(w.reminder->shown());
  }
}

TEST(NetOperationCodes, MessagesAndTimesResetAtTheCallOrKeptOnFailure) {
  OpsWorld w;
  // Values left from earlier calls, so that the test can tell emptied from kept.
  w.center->FLYBOXTIME = 30;
  w.center->GetTaskRewardMsg = "+5 gold";
  w.center->GetFreeGoldMsg = "+7 gold";
  // The last field holds the reply back, which leaves time to look at the values between call and
  // answer. Both requests get the same body, so it does not matter which arrives first.
  const ScriptedHttpServer::Reply held{200, R"({"code":1,"msg":"","data":{"boxReward":45}})", false,
                                       true};
  w.server.Enqueue(held);
  w.server.Enqueue(held);
  w.center->GETFlyBoxTIMEEventToServer("u1");
  w.center->GetTaskRewardEventToServer("u2", 5, 2);
  // Emptied at the call, before any answer.
  EXPECT_EQ(w.center->FLYBOXTIME, 0);
  EXPECT_EQ(w.center->GetTaskRewardMsg, "");
  ASSERT_TRUE(w.PumpUntil([&] { return w.server.heldCount() == 2; }));
  w.server.ReleaseHeld();
  ASSERT_TRUE(w.Settle());
  // The answer's boxReward fills the time again after the call had set it to 0.
  EXPECT_EQ(w.center->FLYBOXTIME, 45);

  // A refused video claim keeps the previous claim's text.
  w.Answer(0, "no more videos");
  w.center->GetWatchVideFreeRewardEventToServer(1, 2, "u3");
  ASSERT_TRUE(w.Settle());
  EXPECT_TRUE(w.reminder->shown());
  EXPECT_EQ(w.center->GetFreeGoldMsg, "+7 gold");
}

}  // namespace

namespace {

// The message panel may outlive the scene of the center: Retry then does nothing.
TEST(NetOperationCodes, RetryAfterTheCenterIsGoneSendsNothing) {
  OpsWorld w;
  // Code 0 makes this operation offer a retry, so the panel now holds a callback that leads back
  // to the center.
  w.Answer(0, "busy");
  w.center->UseClawMachineEventToServer("u-1", 2);
  ASSERT_TRUE(w.Settle());
  ASSERT_TRUE(w.reminder->shown());
  // The step after Destroy lets the center go before OK is pressed. The panel and its callback
  // live on, so the callback has to notice that its center is gone; w.center must not be used
  // after this.
  w.engine().Destroy(&w.center->gameObject());
  w.Step();
  w.reminder->OK();
  ASSERT_TRUE(w.Settle());
  // The one request is the original; pressing OK added none.
  EXPECT_EQ(w.server.requests().size(), 1u);
}

}  // namespace
