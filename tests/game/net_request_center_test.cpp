/*
 * Checks how a feature talks to the request center: it gets the center through RequestCenter::Of,
 * sends, waits until the operation's state is Passed and then reads the result fields.
 * FakeRequestCenter takes the place of the scene's center for this, recording calls and letting
 * the test set fields and states by hand. The remaining tests cover which center Of returns and
 * how operations map to their state fields and names.
 */
#include "game/net/request_center.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "game/net/communication_center.h"
#include "support/core_world.h"
#include "support/fake_request_center.h"

namespace game {
namespace {

using testing::CoreWorld;
using testing::FakeRequestCenter;

// A feature the way the interface's comment shows it: one spin, then the prize is read.
class Spinner : public engine::Component {
 public:
  // Starts at -1, which neither prize in the test equals, so an unfinished wait can be told from a
  // finished one.
  int prize = -1;

  engine::Routine Spin() {
    RequestCenter& center = RequestCenter::Of(engine());
    center.SendTurnTableEventToServer("spin-" + std::to_string(7));  // a temporary argument
    // The send has to come before this wait: it resets the state, and a Passed left by an earlier
    // spin would otherwise end the wait at once with the old prize.
    co_await engine::until(center.PassedWait(Operation::SendTurnTableEventToServer));
    prize = center.TurnTableRewardNum;
  }
};

TEST(NetRequestCenter, AFeatureWaitsForTheStandInAndReadsWhatItFilled) {
  CoreWorld world;
  FakeRequestCenter center(*world.eng);
  auto* spinner = world.eng->CreateObject("wheel")->AddComponent<Spinner>();
  center.State(Operation::SendTurnTableEventToServer) = CommunicateState::Passed;  // earlier spin

  // Runs Spin up to its wait straight away: the call is already recorded before any Tick.
  spinner->StartCoroutine(spinner->Spin());
  ASSERT_EQ(center.CountOf(Operation::SendTurnTableEventToServer), 1u);
  EXPECT_EQ(center.calls()[0].args["uuid"], "spin-7");
  EXPECT_EQ(center.SendTurnTableEventToServerState, CommunicateState::Communicating);
  // Time alone must not end the wait; the prize stays -1 while the state is Communicating.
  for (int i = 0; i < 3; ++i) world.eng->Tick(0.1);
  EXPECT_EQ(spinner->prize, -1);

  // The answer arrives: records first, then the state.
  center.TurnTableRewardNum = 50;
  center.State(Operation::SendTurnTableEventToServer) = CommunicateState::Passed;
  world.eng->Tick(0.1);
  EXPECT_EQ(spinner->prize, 50);

  // A scripted operation passes at once.
  center.PassWith(Operation::SendTurnTableEventToServer,
                  [](FakeRequestCenter& c) { c.TurnTableRewardNum = 80; });
  // The script fills in 80 during the send, so a single Tick is enough for the second spin to
  // finish.
  spinner->StartCoroutine(spinner->Spin());
  world.eng->Tick(0.1);
  EXPECT_EQ(spinner->prize, 80);
  EXPECT_EQ(center.CountOf(Operation::SendTurnTableEventToServer), 2u);
  EXPECT_EQ(center.CountOf(Operation::GetTurnTableInfoEventToServer), 0u);
}

TEST(NetRequestCenter, TheSceneCenterServesUnlessAStandInIsInstalled) {
  CoreWorld world;
  RequestCenter& real = RequestCenter::Of(*world.eng);
  // The cast turns the pointer into one to the base class, so both sides compare the same part of
  // the object.
  EXPECT_EQ(&real, static_cast<RequestCenter*>(CommunicationCenter::Existing(*world.eng)));
  {
    FakeRequestCenter fake(*world.eng);
    EXPECT_EQ(&RequestCenter::Of(*world.eng), &fake);
    FakeRequestCenter other(*world.eng);
    EXPECT_EQ(&RequestCenter::Of(*world.eng), &other);
    RequestCenter::Uninstall(*world.eng, fake);  // not the installed one: nothing changes
    EXPECT_EQ(&RequestCenter::Of(*world.eng), &other);
  }
  EXPECT_EQ(&RequestCenter::Of(*world.eng), &real);
}

TEST(NetRequestCenter, EveryOperationHasItsOwnNamedState) {
  CoreWorld world;
  FakeRequestCenter center(*world.eng);
  // Sets drop duplicates: two operations sharing a field or a name would leave fewer entries than
  // kOperationCount.
  std::set<const CommunicateState*> fields;
  std::set<std::string_view> names;
  for (Operation op : AllOperations()) {
    fields.insert(&center.State(op));
    names.insert(OperationName(op));
  }
  EXPECT_EQ(fields.size(), kOperationCount);
  EXPECT_EQ(names.size(), kOperationCount);
  EXPECT_EQ(&center.State(Operation::UseSpeedEventToServer), &center.UseSpeedEventToServerState);
  // The enumerator is spelled "Form" and the field "From"; the mapping has to join them despite
  // that.
  EXPECT_EQ(&center.State(Operation::GetCountrysFormServer), &center.GetCountrysFromServerState);
  EXPECT_EQ(&center.State(Operation::GetContactUrlInfoEventToServer),
            &center.GetContactUrlInfoEventToServerState);
  EXPECT_EQ(OperationName(Operation::GETFlyBoxTIMEEventToServer), "GETFlyBoxTIMEEventToServer");
}

}  // namespace
}  // namespace game
