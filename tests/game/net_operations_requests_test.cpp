/*
 * Drives each framed operation of the communication center against a scripted server and checks
 * the request it sends, the state it leaves and the data it stores. The first three tests share
 * one table, in which a case brings its call, a pointer to its state member, the expected path and
 * param, a complete answer and the check for what that answer stores. An answer has to be queued
 * before the call; the call only starts the exchange, and Settle carries it to its end. Each run
 * builds its own OpsWorld, so request counts, states and stored values never carry over from one
 * case to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/localization.h"
#include "game/net/communication_center.h"
#include "protocol/game_records.h"
#include "support/operations_world.h"

namespace {

using game::CommunicateState;
using game::testing::FramedOperations;
using game::testing::OperationCase;
using game::testing::OpsWorld;
using testing_support::ScriptedHttpServer;

// Every framed operation sends its request object with the members in order to its path,
// stores what a complete answer carries and passes.
TEST(NetOperations, EachSendsItsRequestAndStoresTheAnswer) {
  for (const OperationCase& op : FramedOperations()) {
    SCOPED_TRACE(op.name);
    OpsWorld w;
    w.engine().Service<engine::Localization>().SetLanguage("Chinese");
    w.Answer(1, op.msg, op.data);
    op.call(*w.center);
    // Checked before Settle: the call itself must already have moved the state to Communicating,
    // since a feature that starts waiting right after the call would otherwise see an older state.
    EXPECT_EQ(w.center->*op.state, CommunicateState::Communicating);
    // A failed ASSERT returns from the whole test, so the operations after this one in the table
    // are not run.
    ASSERT_TRUE(w.Settle());

    ASSERT_EQ(w.server.requests().size(), 1u);
    EXPECT_EQ(w.server.requests()[0].target, op.path);
    const protocol::FormFields form = w.Form(0);
    if (op.name == "SendAppStartEventToServer") {
      // The device text first and in the clear, then "param".
      ASSERT_EQ(form.size(), 2u);
      EXPECT_EQ(form[0],
                (std::pair<std::string, std::string>{"device", R"({"deviceId":"dev 1&2"})"}));
    } else {
      ASSERT_EQ(form.size(), 1u);
    }
    // With one field or with two, "param" has to come last, so back() serves both shapes.
    EXPECT_EQ(form.back().first, "param");
    EXPECT_EQ(w.Param(0), op.param);

    EXPECT_EQ(w.center->*op.state, CommunicateState::Passed);
    EXPECT_FALSE(w.waitShown());
    // The case brings its own expectations here, as each operation stores different members.
    op.stored(w);
  }
}

// A transport error offers a retry that sends the very same request, "uuid" included (the
// invitation offers no retry and is left out).
TEST(NetOperations, RetryAfterTransportErrorRepeatsTheRequest) {
  for (const OperationCase& op : FramedOperations()) {
    if (op.name == "SendInviteEventToServer") continue;
    SCOPED_TRACE(op.name);
    OpsWorld w;
    // Replies are served in the order they are queued: the first request meets the hang-up, and
    // the complete answer stays in line for the retry.
    ScriptedHttpServer::Reply hangUp;
    hangUp.hangUp = true;
    w.server.Enqueue(hangUp);
    w.Answer(1, op.msg, op.data);
    op.call(*w.center);
    ASSERT_TRUE(w.Settle());
    ASSERT_TRUE(w.reminder->shown());
    EXPECT_EQ(w.reminder->okText(), "Try again");
    // The failure does not end the operation: it stays Communicating while the player decides, so
    // a wait for Passed goes on through the retry.
    EXPECT_EQ(w.center->*op.state, CommunicateState::Communicating);

    // OK hides the reminder and runs the retry, which then takes the second queued reply.
    w.reminder->OK();
    ASSERT_TRUE(w.Settle());
    ASSERT_EQ(w.server.requests().size(), 2u);
    EXPECT_EQ(w.server.requests()[1].target, op.path);
    // The encoded bodies are compared as they were sent, so a retry that built its request again
    // with a new "uuid" would fail here.
    EXPECT_EQ(w.server.requests()[1].body, w.server.requests()[0].body);
    EXPECT_EQ(w.center->*op.state, CommunicateState::Passed);
  }
}

// A success whose "data" lacks a member the operation reads ends without a message and
// without storing any of the other members; the state stays Communicating.
TEST(NetOperations, AnswerLackingAMemberEndsCleanly) {
  for (const OperationCase& op : FramedOperations()) {
    // One run for each required member: an operation that needs three members is tried three
    // times, each time with a different one gone. An empty list means no run at all.
    for (const std::string& member : op.required) {
      SCOPED_TRACE(op.name + " without " + member);
      OpsWorld w;
      // Erasing works on a copy, so the next round starts again from the complete data.
      nlohmann::json partial = op.data;
      partial.erase(member);
      w.Answer(1, op.msg, partial);
      op.call(*w.center);
      ASSERT_TRUE(w.Settle());
      EXPECT_EQ(w.center->*op.state, CommunicateState::Communicating);
      EXPECT_FALSE(w.reminder->shown());
      EXPECT_FALSE(w.waitShown());

      // What the complete answer would have stored is not there.
      OpsWorld fresh;
      // The expected values come from an untouched world where the defaults belong to the store or
      // the center, so this test need not change when a default does. All fields are checked for
      // every operation, whichever of them it would have written.
      EXPECT_EQ(w.store().MergeNextReward, fresh.store().MergeNextReward);
      EXPECT_EQ(w.store().boxNum, fresh.store().boxNum);
      EXPECT_EQ(w.store().isNewUser, fresh.store().isNewUser);
      EXPECT_EQ(w.store().UserInfo(), fresh.store().UserInfo());
      EXPECT_EQ(w.store().SO(), fresh.store().SO());
      EXPECT_EQ(w.store().AccountData().uploadwechat, "");
      EXPECT_EQ(w.store().AccountData().privacyPolicyUrl, "");
      EXPECT_EQ(w.center->luckyCount, fresh.center->luckyCount);
      EXPECT_EQ(w.center->TurnTableMsg, "");
      EXPECT_EQ(w.center->TurnTableId, 0);
      EXPECT_EQ(w.center->InviteReward, 0);
      EXPECT_EQ(game::NetConfig::Of(w.engine()).Token, "tok-0");
    }
  }
}

// Here the members are present but one of them cannot be read, while its neighbours are good. An
// operation therefore has to read everything before it stores anything: in the board case
// "nextReward" is a valid "1#2", yet MergeNextReward must still be empty because "gameInfo" does
// not parse.
TEST(NetOperations, MembersOfTheWrongKindEndCleanly) {
  struct Case {
    std::string name;
    std::function<void(game::CommunicationCenter&)> call;
    // A pointer to a data member lets one loop read the state of whichever operation the case
    // calls.
    CommunicateState game::CommunicationCenter::*state;
    // Holds any JSON value, not just an object: the wallet case sends the plain string "none" as
    // its whole data.
    nlohmann::json data;
  };
  using C = game::CommunicationCenter;
  const std::vector<Case> cases = {
      {"boxNum not a number",
       [](C& c) { c.SendAppStartEventToServer(); },
       &C::SendAppStartEventToServerState,
       {{"isNewUser", 0}, {"userInfo", nullptr}, {"boxNum", "many"}, {"isViewExchange", 0}}},
      {"userInfo not an object",
       [](C& c) { c.SendAppStartEventToServer(); },
       &C::SendAppStartEventToServerState,
       {{"isNewUser", 0}, {"userInfo", "x"}, {"boxNum", 1}, {"isViewExchange", 0}}},
      {"board text unreadable",
       [](C& c) { c.GetUserGameInfoEventToServer(); },
       &C::GetUserGameInfoEventToServerState,
       {{"nextReward", "1#2"}, {"boxReward", 1}, {"gameInfo", "{not json"}, {"goodsInfo", "[]"}}},
      {"slots not a list",
       [](C& c) { c.GetTurnTableInfoEventToServer(); },
       &C::GetTurnTableInfoEventToServerState,
       {{"luckRoundInfo",
         {{"truntable", {{"id", 1}}}, {"luckyCount", 1}, {"luckyRoundDiskCount", 2}}}}},
      {"wallet not an object", [](C& c) { c.MyWalletEventToServer(); },
       &C::MyWalletEventToServerState, "none"},
      {"car won is a fraction",
       [](C& c) { c.UseClawMachineEventToServer("u", 1); },
       &C::UseClawMachineEventToServerState,
       {{"rewardCar", 1.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpsWorld w;
    w.Answer(1, "", c.data);
    c.call(*w.center);
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(w.center->*c.state, CommunicateState::Communicating);
    EXPECT_FALSE(w.reminder->shown());
    EXPECT_EQ(w.store().MergeNextReward, "");
    // The first two cases differ in what they prove: with "userInfo" as text the answer carries a
    // usable boxNum of 1, and that must not be stored either.
    EXPECT_EQ(w.store().boxNum, 0);
  }
}

TEST(NetOperations, AShopLevelAboveTheServersLimitKeepsTheShopAsItWas) {
  // Levels at the limit are used; one above it (here near 2^31, whose price would not fit in
  // memory) keeps the previous list and is reported, while the rest of the answer is stored.
  for (const int level : {protocol::kMaxShopLevel, protocol::kMaxShopLevel + 1, 2147483000}) {
    SCOPED_TRACE(level);
    OpsWorld w;
    // One entry here against 88 in the answer, so the final list shows clearly whether it was kept
    // or replaced.
    const std::vector<game::StoreCar> before = {{1, 0, "old", 3, 0}};
    w.store().SSCO().listStoreCar = before;
    std::vector<game::StoreCar> sent(88);
    for (int i = 0; i < 88; ++i) sent[i] = {i + 1, i, std::nullopt, 1, 0};
    // Only the car at index 40 gets the level under test; the other 87 stay ordinary. A single
    // entry above the limit is enough to refuse the entire list.
    sent[40].level = level;
    w.Answer(1, "",
             {{"nextReward", "5#10"},
              {"boxReward", 60},
              {"gameInfo", R"({"listCars":[{"index":2,"parkingIndex":3}],"listBoxes":[]})"},
              {"goodsInfo", protocol::WriteGoodsInfo(sent)}});
    w.center->GetUserGameInfoEventToServer();
    ASSERT_TRUE(w.Settle());
    // Holds for all three levels: refusing the shop list does not fail the answer, so the reward
    // text and the one car on the board are stored and the operation passes.
    EXPECT_EQ(w.center->GetUserGameInfoEventToServerState, CommunicateState::Passed);
    EXPECT_EQ(w.store().MergeNextReward, "5#10");
    ASSERT_EQ(w.store().SO().listCars.size(), 1u);
    bool reported = false;
    // The flag gathers over all log lines, so the report may stand anywhere among them.
    for (const auto& line : w.logs) reported |= line.find("above the limit") != std::string::npos;
    // Only the first of the three levels takes this branch; the limit plus one and 2147483000 take
    // the other.
    if (level <= protocol::kMaxShopLevel) {
      EXPECT_EQ(w.store().SSCO().listStoreCar, sent);
      EXPECT_FALSE(reported);
    } else {
      EXPECT_EQ(w.store().SSCO().listStoreCar, before);
      EXPECT_TRUE(reported);
    }
  }
}

}  // namespace
