// The reward panels on their own, with a scripted request centre: the cases a real server does
// not produce (a slot outside the ring, an answer that never comes, a short sign-in list) and
// closing a panel in the middle of its work.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/localization.h"
#include "engine/settings.h"
#include "game/core/user_data.h"
#include "game/rewards/claw_machine.h"
#include "game/rewards/lucky_draw.h"
#include "game/rewards/rewards_scene.h"
#include "game/rewards/sign_in.h"
#include "game/rewards/task_manager.h"
#include "tests/game/support/core_world.h"
#include "tests/game/support/fake_request_center.h"
#include "tests/game/support/scripted_hub.h"

namespace {

using game::Operation;
using game::testing::FakeRequestCenter;
using game::testing::ScriptedHub;

// Builds the reward panels on a world whose server answers and hub are scripted. The constructor
// installs the settings, texts and hub, starts the world with a player and a shop, and then builds
// the panels; a test switches on the panel it needs and moves time on by hand.
class RewardPanels : public ::testing::Test {
 protected:
  RewardPanels() : center(*world.eng) {
    // The process id keeps test programs that run side by side from sharing one settings file.
    settingsFile = std::filesystem::temp_directory_path() /
                   ("vx-reward-panels-" + std::to_string(::getpid()) + ".json");
    engine::Settings::Options o;
    o.file = settingsFile;
    world.eng->EmplaceService<engine::Settings>(o);
    world.eng->Service<engine::Localization>().LoadTree(std::filesystem::path(VX_SOURCE_DIR) /
                                                        "assets/localization");
    // Shared with the engine, so the tests can read the sounds and the reveal's state after the
    // panels have used the hub.
    hub = std::make_shared<ScriptedHub>(*world.eng);
    game::RewardHub::Install(*world.eng, hub);
    world.SetPlayer(12, -1);
    world.FillShop(88);
    world.Start();
    engine::GameObject* canvas = world.eng->CreateObject("UICanvas");
    // These objects exist, inactive, before BuildRewardPanels() runs on the canvas.
    for (const char* name : {"LuckyDrawPanel", "ClawMachinePanel", "TaskPanel"}) {
      world.eng->CreateObject(name, canvas)->SetActive(false);
    }
    panels = game::BuildRewardPanels(*world.eng, *canvas);
    world.Frame();
  }
  ~RewardPanels() override { std::filesystem::remove(settingsFile); }

  // Stays declared before center, which is constructed from this world's engine.
  game::testing::CoreWorld world;
  FakeRequestCenter center;
  std::shared_ptr<ScriptedHub> hub;
  game::RewardPanels panels;
  std::filesystem::path settingsFile;
};

TEST_F(RewardPanels, AWinningSlotOutsideTheRingStillStopsTheLight) {
  center.PassWith(Operation::SendTurnTableEventToServer, [](FakeRequestCenter& c) {
    c.TurnTableId = 9;  // the ring has eight lamps
    c.TurnTableType = 1;
    c.TurnTableRewardNum = 5;
    c.TurnTableMsg = "5 gold";
  });
  game::LuckyDraw& wheel = *panels.luckyDraw;
  wheel.gameObject().SetActive(true);
  world.Run(0.6);
  wheel.TurnTableLottery();
  world.Run(15.0, 0.02);
  // The slot cannot be shown, yet the reward itself counts: the gold panel opens, the light ends
  // on lamp 0 and the bad slot is logged.
  EXPECT_TRUE(wheel.GoldsRewardPanel->activeSelf());
  EXPECT_FALSE(wheel.isTurning);
  EXPECT_EQ(wheel.LitLamp(), 0);
  EXPECT_TRUE(world.Logged("not on a ring of 8 lamps"));
}

TEST_F(RewardPanels, ANewSpinReplacesOneLeftWaitingOnARefusedAnswer) {
  game::LuckyDraw& wheel = *panels.luckyDraw;
  wheel.gameObject().SetActive(true);
  world.Run(0.6);
  center.Hold(Operation::SendTurnTableEventToServer);
  wheel.TurnTableLottery();
  world.Run(0.5);
  // While the answer is missing the light does not turn, so the wheel can be started again.
  EXPECT_FALSE(wheel.isTurning);
  center.PassWith(Operation::SendTurnTableEventToServer, [](FakeRequestCenter& c) {
    c.TurnTableId = 3;
    c.TurnTableType = 1;
    c.TurnTableRewardNum = 5;
  });
  wheel.TurnTableLottery();
  EXPECT_EQ(center.CountOf(Operation::SendTurnTableEventToServer), 2u);
  // One light runs: the first lamp stays lit for the first step's whole 0.5 s.
  world.Frame(0.05);
  EXPECT_EQ(wheel.LitLamp(), 0);
  world.Run(0.4);
  // 0.05 + 0.4 = 0.45 s have passed since the new spin, still inside the first step's 0.5 s.
  EXPECT_EQ(wheel.LitLamp(), 0);
  world.Run(15.0, 0.02);
  int rewardSounds = 0;
  for (const std::string& s : hub->sounds) rewardSounds += s == "GetReward" ? 1 : 0;
  // Two spins were started and one may pay out. Had the first gone on waiting, it would have taken
  // the same Passed answer and played the sound again.
  EXPECT_EQ(rewardSounds, 1);
  // Slots count from 1 and lamps from 0, so slot 3 lights lamp 2. By the same step slot 9 in the
  // test above gives 8, one past the last lamp, 7.
  EXPECT_EQ(wheel.LitLamp(), 2);
}

TEST_F(RewardPanels, ClosingTheClawMachineDuringAGrabHidesTheRevealAndLeavesItReady) {
  // The gold has to cover ClawMachine_BuyGolds, so that the button's click leads to a grab.
  world.controller().Golds = 100;
  world.controller().ClawMachine_BuyGolds = 10;
  world.controller().ClawMachine_AllGoldCount = 5;
  center.PassWith(Operation::UseClawMachineEventToServer,
                  [](FakeRequestCenter& c) { c.ClawMachineCar = 4; });
  game::ClawMachine& claw = *panels.clawMachine;
  claw.gameObject().SetActive(true);
  world.Frame();
  claw.BuyBtn->onClick.Invoke({});
  // Runs just past the paw's time, when the reveal is up. The assertion makes sure that the panel
  // is really closed in the middle of a grab.
  world.Run(game::ClawMachine::kPawSeconds + 0.1);
  ASSERT_TRUE(hub->revealVisible);
  claw.gameObject().SetActive(false);
  // Checked with no frame in between: closing the panel has to hide the reveal at once, since a
  // closed panel cannot be relied on to do it later.
  EXPECT_FALSE(hub->revealVisible);
  claw.gameObject().SetActive(true);
  world.Frame();
  // A grab cut short must not leave its lock behind, or the reopened panel would refuse both
  // buttons.
  EXPECT_TRUE(claw.BuyBtn->interactable());
  EXPECT_TRUE(claw.WatchBtn->interactable());
  EXPECT_FALSE(claw.grabbing());
}

TEST_F(RewardPanels, ASignInListShorterThanTheRowLeavesTheLastSlotsEmpty) {
  game::UserData& data = world.data();
  // Two entries for a row of seven slots: indexes 0 and 1 are filled, 2 to 6 have no data.
  data.signList = std::vector<protocol::SingInfo>{{1, 5, 1, 10, 2, 1}, {2, 5, 2, 20, 1, 1}};
  data.dailyTaskList = std::vector<protocol::task>{};
  data.gameTaskList = std::vector<protocol::task>{};
  game::TaskManager& tasks = *panels.tasks;
  tasks.gameObject().SetActive(true);
  tasks.CreateTasks();
  const auto slots = tasks.SingParent->children();
  ASSERT_EQ(slots.size(), 7u);
  // One listener exactly: with two, a single click would act twice.
  EXPECT_EQ(slots[1]->GetComponent<game::SingIn>()->button->onClick.listenerCount(), 1u);
  for (std::size_t k = 2; k < slots.size(); ++k) {
    auto* slot = slots[k]->GetComponent<game::SingIn>();
    EXPECT_EQ(slots[k]->Find("Text")->GetComponent<engine::Text>()->text(), "");
    // A signDay of 0 marks a slot without an entry; with no listener on its button either, a tap
    // there does nothing.
    EXPECT_EQ(slot->singInfo.signDay, 0);
    EXPECT_EQ(slots[k]->GetComponent<engine::Button>()->onClick.listenerCount(), 0u);
  }
  // Both lists present and empty: the "no tasks" sign shows.
  EXPECT_TRUE(tasks.noTasksReminder->activeSelf());
}

TEST_F(RewardPanels, WhenEveryTaskIsReceivedThereAreNoLinesAndNoSign) {
  game::UserData& data = world.data();
  protocol::task done{1, "Sign in", 2, "", 10, 1, 1, 1, 1};
  // The list holds a task, but a received one, so it yields no line. The sign stays hidden all the
  // same, because it stands for empty lists and not for a lack of visible lines.
  data.dailyTaskList = std::vector<protocol::task>{done};
  data.gameTaskList = std::vector<protocol::task>{};
  game::TaskManager& tasks = *panels.tasks;
  tasks.gameObject().SetActive(true);
  tasks.CreateTasks();
  int active = 0;
  // Counts active children, since the parent may also hold inactive ones.
  for (engine::GameObject* o : tasks.TaskEntryParent->children()) active += o->activeSelf() ? 1 : 0;
  EXPECT_EQ(active, 0);
  EXPECT_FALSE(tasks.noTasksReminder->activeSelf());

  // Only game tasks: no separator.
  protocol::task open{101, "Unlock", 2, "", 100, 0, 0, 9, 3};
  data.gameTaskList = std::vector<protocol::task>{open};
  // Called a second time on the same panel: the lines are made anew from the current lists, and
  // the received daily task still adds neither a line nor a separator.
  tasks.CreateTasks();
  active = 0;
  for (engine::GameObject* o : tasks.TaskEntryParent->children()) {
    if (!o->activeSelf()) continue;
    ++active;
    EXPECT_NE(o->GetComponent<game::TaskEntry>(), nullptr) << "no separator";
  }
  EXPECT_EQ(active, 1);
}

// A task line's name, reward and button stand side by side; the padlock of a locked task lies
// on the button, no larger than it.
TEST_F(RewardPanels, ATaskLinesPartsDoNotOverlap) {
  // A long name is the hard case, as it has to end before the gold picture begins.
  world.data().dailyTaskList = std::vector<protocol::task>{
      {1, "Play the claw machine once more today", 5, "", 30, 0, 0, 1, 0}};
  world.data().gameTaskList = std::vector<protocol::task>{};
  game::TaskManager& tasks = *panels.tasks;
  tasks.gameObject().SetActive(true);
  tasks.CreateTasks();
  engine::GameObject* line = nullptr;
  for (engine::GameObject* o : tasks.TaskEntryParent->children()) {
    // The component check leaves out children that are not task lines, such as a separator.
    if (o->activeSelf() && o->GetComponent<game::TaskEntry>() != nullptr) line = o;
  }
  ASSERT_NE(line, nullptr);
  auto rect = [&](const char* name) {
    engine::GameObject* o = line->Find(name);
    EXPECT_NE(o, nullptr) << name;
    // EXPECT_NE does not end the lambda, and ASSERT_NE cannot be used in one that returns a value,
    // so a missing part yields an empty rectangle and not a null access.
    return o != nullptr ? o->WorldRect() : engine::Rect{};
  };
  auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
    // Strict comparisons let parts touch: spans 0 to 10 and 10 to 20 do not overlap, because 10 <
    // 10 is false.
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
  };
  const char* row[] = {"Title", "Gold", "Reward", "RewardImage"};
  // Compares neighbours, three pairs for four parts; stopping at i + 1 keeps row[i + 1] inside the
  // array.
  for (std::size_t i = 0; i + 1 < std::size(row); ++i) {
    EXPECT_FALSE(overlap(rect(row[i]), rect(row[i + 1]))) << row[i] << " / " << row[i + 1];
  }
  const engine::Rect lock = rect("Lock");
  const engine::Rect button = rect("RewardImage");
  EXPECT_LE(lock.width, button.width);
  EXPECT_LE(lock.height, button.height);
  EXPECT_TRUE(overlap(lock, button));
}

}  // namespace
