/*
 * Checks the frame that the communication center puts around a request: state, waiting panel,
 * time-out, messages and retry. An operation goes through Run to a scripted HTTP server, and its
 * answer comes back to a callback that sets the state or shows a message on the reminder panel;
 * pressing OK there may send the request again. Time and traffic advance when a test asks for it,
 * through Elapse, Step, PumpUntil or Settle, so a test can hold an answer back and pass the
 * 20-second limit on purpose. The later tests compare the table of framed operations with its
 * expected contents and check requests that run without the frame.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/net/communication_center.h"
#include "game/net/timeout_timer.h"
#include "protocol/aes_encryption.h"
#include "protocol/network_url.h"
#include "protocol/records.h"
#include "protocol/requests.h"
#include "support/net_world.h"

namespace {

using game::CommunicateState;
using game::CommunicationCenter;
using game::MessageTitle;
using testing_support::ScriptedHttpServer;

// Adds to the shared center world what these tests look at: whether a time-out timer is still
// alive and what a request carried.
class FrameWorld : public game::testing::CenterWorld {
 public:
  // Timers are found by the name of their object, so renaming that object would make the checks
  // for no timers pass without proof.
  bool timersLeft() const { return engine_ptr()->Find("TimeoutTimer") != nullptr; }
  const engine::Engine* engine_ptr() const { return eng.get(); }

  // The decrypted "param" of the i-th request the server received.
  nlohmann::ordered_json Param(std::size_t i) const {
    // Undoes the sending steps in reverse: split the form, decrypt the parameter, parse the JSON.
    // The ordered JSON type keeps the fields in the order sent, so comparisons and dump() depend
    // on that order too.
    const auto form = protocol::DecodeForm(server.requests().at(i).body);
    const auto param =
        protocol::ReadRequestParam(protocol::AESEncryption::DEFAULT_KEY, form.value());
    return param.value();
  }
};

// A framed operation with the common shape of answer codes: 1 passes, 0 shows the plain
// message, others the retry message. `state` is the operation's state property.
void StartOperation(CommunicationCenter& c, game::Operation operation, CommunicateState* state,
                    std::string uuid) {
  // The retry captures the uuid by value and starts the whole operation again, so a repeated
  // request carries the same identifier but gets a new timer. The center and the state are held by
  // reference and pointer and must outlive it. The body is the same for each operation; the path
  // comes from the operation.
  c.Run({.operation = operation,
         .state = state,
         .retry = [&c, operation, state, uuid] { StartOperation(c, operation, state, uuid); },
         .request = protocol::ToJson(protocol::UseSpeedRequest{7, uuid, 1}),
         .onAnswer =
             [&c, state](const protocol::Answer& a, const CommunicationCenter::Action& retry) {
               // Code 1 alone changes the state. After another code it stays Communicating, the
               // value Run gave it at the start.
               if (a.code == 1) {
                 *state = CommunicateState::Passed;
               } else if (a.code == 0) {
                 c.ShowPlainMessage(a.msg);
               } else {
                 c.ShowRetryMessage(a.msg, retry);
               }
             }});
}

// The server keeps this answer back until ReleaseHeld. Its default body carries the passing code,
// so a late answer that was wrongly accepted would show up as Passed.
ScriptedHttpServer::Reply Held(std::string body = R"({"code":1,"msg":"late","data":{}})") {
  ScriptedHttpServer::Reply r{200, std::move(body)};
  r.hold = true;
  return r;
}

TEST(NetFrame, TimeOutIgnoresTheLateAnswerAndRetryRepeatsTheRequest) {
  FrameWorld w;
  auto& state = w.center->UseSpeedEventToServerState;
  // Starting from Passed shows that Run itself resets the state.
  state = CommunicateState::Passed;  // left over from an earlier use
  w.server.Enqueue(Held());
  StartOperation(*w.center, game::Operation::UseSpeedEventToServer, &state, "uuid-1");
  EXPECT_EQ(state, CommunicateState::Communicating);
  EXPECT_TRUE(w.waitShown());
  // The request has to reach the server before time passes; otherwise the time-out would be tested
  // without an exchange under way.
  ASSERT_TRUE(w.PumpUntil([&] { return w.server.heldCount() == 1; }));

  // 19.5 s show nothing and 0.6 s more, 20.1 s in all, show the message, which places the limit
  // between the two.
  w.Elapse(19.5);
  EXPECT_FALSE(w.reminder->shown());
  w.Elapse(0.6);
  ASSERT_TRUE(w.reminder->shown());
  EXPECT_EQ(w.reminder->contentText(), "\nThe server did not answer.");
  EXPECT_EQ(w.reminder->okText(), "Try again");
  EXPECT_EQ(w.reminder->titleText(), "Sorry!");
  // Without a close button, trying again is the one way on from this message.
  EXPECT_FALSE(w.reminder->closeButton->activeSelf());
  EXPECT_FALSE(w.waitShown());
  EXPECT_EQ(state, CommunicateState::Communicating);

  // The answer arrives 25 s after the request: nothing changes.
  w.Elapse(5.0);
  w.server.ReleaseHeld();
  ASSERT_TRUE(w.Settle());
  EXPECT_EQ(state, CommunicateState::Communicating);
  EXPECT_TRUE(w.reminder->shown());
  EXPECT_EQ(w.reminder->contentText(), "\nThe server did not answer.");

  // Retry sends the very same request again and destroys the timed-out timer.
  w.reminder->OK();
  EXPECT_TRUE(w.waitShown());
  // The second request has no scripted answer; the server's default answer passes the operation.
  ASSERT_TRUE(w.Settle());
  EXPECT_EQ(state, CommunicateState::Passed);
  ASSERT_EQ(w.server.requests().size(), 2u);
  // Comparing the decrypted parameters covers each field, the uuid included, so the server can
  // recognise the repeat.
  EXPECT_EQ(w.Param(1), w.Param(0));
  EXPECT_EQ(w.Param(1)["uuid"], "uuid-1");
  EXPECT_EQ(w.server.requests()[1].target, "/velotrixReward/userSpeed");
  EXPECT_FALSE(w.waitShown());
  EXPECT_FALSE(w.timersLeft());
}

// A save that times out is dropped in the transport, not only its answer ignored: nothing of
// it is left on its way to arrive after the newer save, which the retry sends; the old
// exchange's answer is never read.
TEST(NetFrame, ATimedOutSaveIsDroppedInTheTransportAndTheRetrySendsTheNewestBoard) {
  FrameWorld w;
  auto& state = w.center->SaveUserGameInfoEventToServerState;
  // The old answer has a failing code, so reading it would bring up a message that the last checks
  // would notice.
  w.server.Enqueue(Held(R"({"code":0,"msg":"the old save","data":{}})"));
  w.center->SaveUserGameInfoEventToServer("board-1", std::nullopt, -1, "10", "1", 0, 0);
  ASSERT_TRUE(w.PumpUntil([&] { return w.server.heldCount() == 1; }));
  // A save made while another is on its way sends nothing by itself: the server sees two requests
  // in total, the held one and the retry. The retry carries "board-2", the state of the latest
  // call.
  w.center->SaveUserGameInfoEventToServer("board-2", std::nullopt, -1, "20", "1", 0, 0);
  w.Elapse(20.1);
  ASSERT_TRUE(w.reminder->shown());
  EXPECT_EQ(w.client().active(), 0u) << "the timed-out save is still on its way";

  w.reminder->OK();
  ASSERT_TRUE(w.Settle());
  EXPECT_EQ(state, CommunicateState::Passed);
  ASSERT_EQ(w.server.requests().size(), 2u);
  EXPECT_EQ(w.Param(1)["gameInfo"], "board-2");
  w.server.ReleaseHeld();
  // A few steps give the released old answer a chance to be handled before the test says that it
  // had no effect.
  for (int i = 0; i < 5; ++i) w.Step();
  EXPECT_EQ(state, CommunicateState::Passed);
  EXPECT_FALSE(w.reminder->shown());
  EXPECT_FALSE(w.timersLeft());
}

// Runs each row of the table against the real frame, so the flags there are checked as behaviour.
// After the time-out the panel is still up if it was shown at the start and the row does not hide
// it.
TEST(NetFrame, WaitingPanelOfEveryOperationAtStartAndTimeOut) {
  for (const game::FrameRow& row : game::FrameTable()) {
    SCOPED_TRACE(std::string(game::OperationName(row.operation)));
    FrameWorld w;
    CommunicateState state = CommunicateState::Passed;
    w.server.Enqueue(Held());
    StartOperation(*w.center, row.operation, &state, "u");
    EXPECT_EQ(w.waitShown(), row.waitPanelAtStart);
    EXPECT_EQ(state, CommunicateState::Communicating);
    ASSERT_TRUE(w.PumpUntil([&] { return w.server.heldCount() == 1; }));
    EXPECT_EQ(w.server.requests().at(0).target, row.path);
    w.Elapse(20.1);
    EXPECT_TRUE(w.reminder->shown());
    EXPECT_EQ(w.waitShown(), row.waitPanelAtStart && !row.hidePanelAtTimeout);
  }
}

// Two operations share one waiting panel and nothing counts them: the claw machine's answer hides
// it while the wheel is still waiting.
TEST(NetFrame, FirstAnswerHidesTheSharedWaitingPanel) {
  FrameWorld w;
  auto& wheel = w.center->GetTurnTableInfoEventToServerState;
  auto& claw = w.center->GetClawMachineInfoEventToServerState;
  w.server.Enqueue(Held());
  w.server.Enqueue({200, R"({"code":1,"msg":"","data":{}})"});
  StartOperation(*w.center, game::Operation::GetTurnTableInfoEventToServer, &wheel, "a");
  // Replies are handed out in the order they were queued, so the wheel's request must have taken
  // the held one before the second operation starts.
  ASSERT_TRUE(w.PumpUntil([&] { return w.server.heldCount() == 1; }));
  StartOperation(*w.center, game::Operation::GetClawMachineInfoEventToServer, &claw, "b");
  ASSERT_TRUE(w.PumpUntil([&] { return claw == CommunicateState::Passed; }));
  EXPECT_FALSE(w.waitShown());
  EXPECT_EQ(wheel, CommunicateState::Communicating);
  w.server.ReleaseHeld();
  // The wheel's answer is late but within its time limit, so it still counts although the panel
  // has gone.
  ASSERT_TRUE(w.PumpUntil([&] { return wheel == CommunicateState::Passed; }));
  EXPECT_FALSE(w.reminder->shown());
}

TEST(NetFrame, TransportErrorMessages) {
  struct Case {
    game::Operation operation;
    bool retryOffered;
  };
  using O = game::Operation;
  // A failed transport offers a retry for the first two operations, while the invitation shows a
  // plain message that OK merely closes.
  for (const Case& c :
       {Case{O::FlyBoxRewardEventToServer, true}, Case{O::SendLoginEventToServer, true},
        Case{O::SendInviteEventToServer, false}}) {
    SCOPED_TRACE(std::string(game::OperationName(c.operation)));
    FrameWorld w;
    CommunicateState state = CommunicateState::Communicating;
    w.server.Enqueue({503, "busy"});
    StartOperation(*w.center, c.operation, &state, "same-uuid");
    ASSERT_TRUE(w.PumpUntil([&] { return w.reminder->shown(); }));
    EXPECT_FALSE(w.waitShown());
    // The text is the HTTP status line; the body "busy" is not shown.
    EXPECT_EQ(w.reminder->contentText(), "\nHTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(w.reminder->titleText(), "Sorry!");
    EXPECT_EQ(state, CommunicateState::Communicating);
    ASSERT_TRUE(w.Settle());
    // The error ends the exchange and its timer, so no time-out message can follow the one already
    // shown.
    EXPECT_FALSE(w.timersLeft());
    EXPECT_EQ(w.reminder->okText(), c.retryOffered ? "Try again" : "Ok");
    w.reminder->OK();
    ASSERT_TRUE(w.Settle());
    if (c.retryOffered) {
      ASSERT_EQ(w.server.requests().size(), 2u);
      EXPECT_EQ(w.Param(1)["uuid"], "same-uuid");
      EXPECT_EQ(state, CommunicateState::Passed);
    } else {
      EXPECT_EQ(w.server.requests().size(), 1u);
    }
  }
}

TEST(NetFrame, FailureCodesShowTheirMessage) {
  struct Case {
    const char* answer;
    const char* button;
    bool resent;  // after OK
  };
  // These codes follow the mapping in StartOperation: 0 gives a plain message and 5 falls into the
  // retry branch.
  const Case cases[] = {
      {R"({"code":0,"msg":"Not now","data":{}})", "Ok", false},
      {R"({"code":5,"msg":"Try later","data":{}})", "Try again", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    FrameWorld w;
    auto& state = w.center->SendTurnTableEventToServerState;
    w.server.Enqueue({200, c.answer});
    StartOperation(*w.center, game::Operation::SendTurnTableEventToServer, &state, "spin-1");
    ASSERT_TRUE(w.Settle());
    ASSERT_TRUE(w.reminder->shown());
    EXPECT_EQ(w.reminder->okText(), c.button);
    // A failure code leaves the operation unfinished, whichever message it shows.
    EXPECT_EQ(state, CommunicateState::Communicating);
    w.reminder->OK();
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(w.server.requests().size(), c.resent ? 2u : 1u);
    if (c.resent) {
      EXPECT_EQ(w.Param(1)["uuid"], "spin-1");
    }
  }
}

TEST(NetFrame, AnswerMissingWhatTheOperationNeedsEndsCleanly) {
  FrameWorld w;
  auto& state = w.center->MyWalletEventToServerState;
  // The answer is valid JSON with a passing code but has no "data", so it gets as far as the
  // callback, which throws before setting the state.
  w.server.Enqueue({200, R"({"code":1,"msg":""})"});
  w.center->Run({.operation = game::Operation::MyWalletEventToServer,
                 .state = &state,
                 .request = protocol::ToJson(protocol::MyWalletRequest{7}),
                 .onAnswer = [&state](const protocol::Answer& a, const auto&) {
                   if (!a.data.is_object()) throw std::runtime_error("\"data\" is missing");
                   state = CommunicateState::Passed;
                 }});
  ASSERT_TRUE(w.Settle());
  EXPECT_EQ(state, CommunicateState::Communicating);
  // The frame catches the exception and still hides the panel and removes the timer. The user sees
  // no message; the reason goes to the log.
  EXPECT_FALSE(w.waitShown());
  EXPECT_FALSE(w.reminder->shown());
  EXPECT_FALSE(w.timersLeft());
  bool reported = false;
  for (const auto& line : w.logs) reported |= line.find("\"data\" is missing") != std::string::npos;
  EXPECT_TRUE(reported);
  // No time-out message later either.
  w.Elapse(25);
  EXPECT_FALSE(w.reminder->shown());
}

TEST(NetFrame, PromptsAndTitles) {
  FrameWorld w;
  std::vector<std::string> opened;
  // The hook collects the addresses instead of opening them.
  game::NetConfig::Of(w.engine()).openUrl = [&](const std::string& url) { opened.push_back(url); };

  w.center->ShowLoginPrompt("Please log in");
  EXPECT_EQ(w.reminder->okText(), "Log in");
  // The login prompt can be closed without logging in, unlike the plain messages checked below.
  EXPECT_TRUE(w.reminder->closeButton->activeSelf());
  EXPECT_EQ(w.reminder->titleText(), "Sorry!");
  w.reminder->Close();
  EXPECT_FALSE(w.reminder->shown());

  struct TitleCase {
    MessageTitle title;
    const char* expected;
  };
  // The order of the cases matters: Unchanged comes first, while "before" is still the title,
  // since each later case replaces it.
  w.reminder->ShowTitle("before");
  for (const TitleCase& t :
       {TitleCase{MessageTitle::Unchanged, "before"}, TitleCase{MessageTitle::OK, "Well done"},
        TitleCase{MessageTitle::Convert, "Converted"}, TitleCase{MessageTitle::Sorry, "Sorry!"}}) {
    w.center->ShowPlainMessage("done", t.title);
    EXPECT_EQ(w.reminder->titleText(), t.expected);
    EXPECT_EQ(w.reminder->okText(), "Ok");
    EXPECT_FALSE(w.reminder->closeButton->activeSelf());
  }

  // An address that is not a web address is not opened, but OK quits the application all the same.
  w.center->ShowUpdatePrompt("A new version is out", "javascript:alert(1)");
  EXPECT_EQ(w.reminder->okText(), "Update");
  w.reminder->OK();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(w.engine().quitRequested());

  // A second world is needed because the first one has already been asked to quit. The list of
  // opened addresses is shared and still empty.
  FrameWorld w2;
  game::NetConfig::Of(w2.engine()).openUrl = [&](const std::string& url) { opened.push_back(url); };
  w2.center->ShowUpdatePrompt("A new version is out", "https://store.example/velotrix");
  w2.reminder->OK();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example/velotrix",
                                              "https://store.example/velotrix"}));
  EXPECT_TRUE(w2.engine().quitRequested());
}

TEST(NetFrame, UnframedRequestShowsNothing) {
  FrameWorld w;
  int answers = 0;
  // An unframed request that fails ends silently: its callback is not called and no message
  // appears.
  w.server.Enqueue({500, "down"});
  w.center->RunUnframed(protocol::NetworkCommunicationURL::INTERFACE_SEND_APPSFLAYERINFO,
                        protocol::ToJson(protocol::AppsFlyerRequest{7, "media"}),
                        [&](const protocol::Answer&) { ++answers; });
  EXPECT_FALSE(w.waitShown());
  EXPECT_FALSE(w.timersLeft());
  ASSERT_TRUE(w.Settle());
  EXPECT_EQ(answers, 0);
  EXPECT_FALSE(w.reminder->shown());
  // This callback adds the code, so a total of 1 means one answer, with code 1, arrived.
  w.center->RunUnframed(protocol::NetworkCommunicationURL::INTERFACE_CHOOSE_COUNTRY,
                        protocol::ToJson(protocol::EmptyRequest{}),
                        [&](const protocol::Answer& a) { answers += a.code; });
  ASSERT_TRUE(w.Settle());
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(w.Param(1).dump(), "{}");
}

// StartOperation would answer code 9 with "Try again". The "Ok" button shows that the center dealt
// with the code before the callback could.
TEST(NetFrame, CodeNineNeverReachesTheOperation) {
  FrameWorld w;
  auto& state = w.center->GetContactUrlInfoEventToServerState;
  w.server.Enqueue({200, R"({"code":9,"msg":"Closed for maintenance","data":{}})"});
  StartOperation(*w.center, game::Operation::GetContactUrlInfoEventToServer, &state, "u");
  ASSERT_TRUE(w.Settle());
  EXPECT_EQ(state, CommunicateState::Communicating);
  EXPECT_EQ(w.reminder->contentText(), "\nClosed for maintenance");
  EXPECT_EQ(w.reminder->okText(), "Ok");
  EXPECT_TRUE(w.timersLeft());  // its time-out still runs
}

TEST(NetFrame, TableCoversEveryFramedOperation) {
  const auto& table = game::FrameTable();
  std::set<std::string_view> names;
  std::set<std::string_view> kept;
  std::set<std::string_view> quiet;
  // Collects the rows that differ from the usual flags, so that the exceptions can be compared as
  // whole sets and a changed flag shows up by name.
  for (const auto& row : table) {
    const std::string_view name = game::OperationName(row.operation);
    names.insert(name);
    EXPECT_TRUE(protocol::NetworkCommunicationURL::Find(row.path)) << name;
    EXPECT_EQ(row.path, game::OperationPath(row.operation)) << name;
    if (!row.hidePanelAtTimeout) kept.insert(name);
    if (!row.waitPanelAtStart) quiet.insert(name);
    EXPECT_EQ(row.plainMessageOnTransportError,
              row.operation == game::Operation::SendInviteEventToServer);
  }
  // A set counts distinct names, so a row listed twice does not make up for one that is absent.
  EXPECT_EQ(names.size(), 27u);
  EXPECT_EQ(kept, (std::set<std::string_view>{
                      "SendLoginEventToServer", "GetTaskInfoEventToServer",
                      "GetTaskRewardEventToServer", "GetWatchVideInfoEventToServer",
                      "GetWatchVideFreeRewardEventToServer", "SendInviteEventToServer"}));
  EXPECT_EQ(quiet, (std::set<std::string_view>{"SaveUserGameInfoEventToServer",
                                               "GetSingInInfoEventToServer"}));
  // These two operations run unframed and must have no row.
  EXPECT_FALSE(game::FindFrameRow(game::Operation::GetCountrysFormServer));
  EXPECT_FALSE(game::FindFrameRow(game::Operation::SendAppsFlyerInfoEventToServer));
}

TEST(NetFrame, GuidsHaveTheStandardForm) {
  FrameWorld w;
  const std::string a = game::NewGuid(w.engine());
  const std::string b = game::NewGuid(w.engine());
  EXPECT_NE(a, b);
  // Another engine seeded alike draws other identifiers: they do not come from its generator.
  FrameWorld same;
  const std::string c = game::NewGuid(same.engine());
  EXPECT_NE(c, a);
  for (const std::string& g : {a, b, c}) {
    // 32 hexadecimal digits and 4 hyphens make 36 characters. In a version 4 UUID the digit at
    // index 14 is 4, and the one at index 19, which holds the variant, is 8, 9, a or b.
    ASSERT_EQ(g.size(), 36u);
    for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(g[i], '-') << g;
    EXPECT_EQ(g[14], '4') << g;
    EXPECT_NE(std::string("89ab").find(g[19]), std::string::npos) << g;
  }
}

}  // namespace

TEST(NetFrame, UnusableAnswerIsReportedUnderTheOperationsName) {
  FrameWorld w;
  auto& state = w.center->MyWalletEventToServerState;
  w.server.Enqueue({200, R"({"code":1,"msg":"","data":{}})"});
  w.center->Run({.operation = game::Operation::MyWalletEventToServer,
                 .state = &state,
                 .request = protocol::ToJson(protocol::MyWalletRequest{7}),
                 .onAnswer = [](const protocol::Answer&, const auto&) {
                   // The answer itself is complete; the exception alone makes it unusable.
                   throw std::runtime_error("no wallet");
                 }});
  ASSERT_TRUE(w.Settle());
  bool named = false;
  for (const auto& line : w.logs) {
    // The log line must hold the operation's name as well as the exception's text, so that a
    // failure can be traced to its request.
    named |= line.find("MyWalletEventToServer: unusable answer: no wallet") != std::string::npos;
  }
  EXPECT_TRUE(named);
}
