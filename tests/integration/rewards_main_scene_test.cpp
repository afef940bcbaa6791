// The reward panels in the whole main scene of a started game against the real server: opened
// through the hub's buttons, paid through the hub's reward panel, with the ad layer's
// simulated videos.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/localization.h"
#include "engine/settings.h"
#include "game/board/car.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/platform/ads_manager.h"
#include "game/rewards/claw_machine.h"
#include "game/rewards/lucky_draw.h"
#include "game/rewards/sign_in.h"
#include "game/rewards/task_manager.h"
#include "game/scenes/main_scene.h"
#include "game/ui/guide_manager.h"
#include "game/ui/ui_manager.h"
#include "tests/integration/support/reward_game.h"
#include "tests/server/support/harness.h"

namespace {

using game::CommunicateState;
using game::testing::DeviceGuid;
using game::testing::Game;
using server::testing::TestServer;
using server::testing::TestServerOptions;

// A started game showing its main scene, with the reward panels the main scene fills.
class Started {
 public:
  // Brings a game to the state in which the main scene can be used. Settings and texts come first,
  // then the start-up requests one after the other, and the scene is built only when their answers
  // are stored. The name decides the device and with it the player, so each test gives its own.
  Started(TestServer& server, const std::string& name) : g(server, DeviceGuid(name)) {
    // The device and the process id in the name keep the settings of different tests and of
    // parallel runs apart.
    settings = std::filesystem::temp_directory_path() /
               ("vx-rewards-main-" + DeviceGuid(name) + "-" + std::to_string(::getpid()));
    engine::Settings::Options o;
    o.file = settings;
    g.eng->EmplaceService<engine::Settings>(o);
    g.eng->Service<engine::Localization>().LoadTree(std::filesystem::path(VX_SOURCE_DIR) /
                                                    "assets/localization");
    // Save requests from the game are dropped here, so none of them leaves the test.
    g.eng->Service<game::GameSaveChannel>().send = [](const game::GameSaveRequest&) {};
    auto& c = *g.center;
    Pass([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState);
    Pass([&] { c.GetUserGameInfoEventToServer(); }, c.GetUserGameInfoEventToServerState);
    Pass([&] { c.GetUserSpeedInfoEventToServer(); }, c.GetUserSpeedInfoEventToServerState);
    Pass([&] { c.GetClawMachineInfoEventToServer(); }, c.GetClawMachineInfoEventToServerState);
    Pass([&] { c.GetTaskInfoEventToServer(); }, c.GetTaskInfoEventToServerState);
    // The user is known only after the requests above have passed. The tests look up the server's
    // ledger by this id.
    uid = g.store().UserInfo()->uid;
    scene = game::BuildMainScene(*g.eng);
    g.eng->Tick(0.02);
    // The guide is removed before a test taps anything.
    game::GuideManager::Instance(*g.eng).DestoryThis();
    // These 2.2 s count for the flying gift, whose first flight is timed from the start.
    Run(2.2);
  }
  ~Started() { std::filesystem::remove(settings); }

  // The ASSERT macros return without a value and cannot be used in a constructor, hence this
  // helper. A failure leaves only this call, and the constructor goes on. The state is taken by
  // reference, so that its changes during the wait are seen.
  void Pass(const std::function<void()>& start, const CommunicateState& state) {
    ASSERT_EQ(g.Run(start, state), CommunicateState::Passed) << g.Why();
  }
  // Frames of game time; each also lets the network answer.
  void Run(double seconds, double dt = 0.05) { g.Frames(seconds, dt); }
  // Frames without game time until `done` holds (bounded).
  bool Until(const std::function<bool()>& done) { return g.Until(done); }
  void Tap(engine::GameObject* object) {
    ASSERT_NE(object, nullptr);
    // The tap goes to a place on the screen and not straight to the object, so the object has to
    // be where the player could hit it.
    g.TapAt(object->position());
  }
  // A null component is passed on as a null object, so the check above reports it instead of the
  // test crashing.
  void Tap(engine::Component* c) { Tap(c ? &c->gameObject() : nullptr); }

  game::UIManager& hub() { return *scene.hub; }
  game::Controller& controller() { return *scene.controller; }
  engine::GameObject* Panel(const char* name) { return scene.canvas->Find(name); }
  // Gives null both when the panel is not found and when it lacks the component, so tests assert
  // the result before they use it.
  template <class T>
  T* In(const char* panel) {
    engine::GameObject* p = Panel(panel);
    return p ? p->GetComponent<T>() : nullptr;
  }
  bool RewardShown() { return hub().GoldsRewardPanel->activeSelf(); }
  std::string Toast() {
    engine::GameObject* popups = hub().PopUps.get();
    // Popups that are hidden may still hold an old text, so only a visible one counts; otherwise
    // the result is empty.
    if (popups == nullptr || !popups->activeSelf()) return "";
    auto* text = popups->GetComponentInChildren<engine::Text>(true);
    return text ? text->text() : "";
  }

  // Declared before scene, and so destroyed after it: the scene refers to objects that live in
  // this game's engine.
  Game g;
  std::filesystem::path settings;
  std::int64_t uid = 0;
  game::MainScene scene;
};

TEST(RewardsMainScene, TheTaskButtonOpensTasksWhereTheDayIsSignedAndItsTaskClaimed) {
  TestServer server;
  Started s(server, "main-tasks");
  engine::GameObject* dot = s.hub().TaskButton->gameObject().Find("TaskPoint");
  ASSERT_NE(dot, nullptr);

  s.Tap(s.hub().TaskButton.get());
  // The hub asks the server for the lists first, so the panel opens some frames after the tap.
  ASSERT_TRUE(s.Until([&] { return s.Panel("TaskPanel")->activeSelf(); })) << s.g.Why();
  s.Run(0.2);
  auto* tasks = s.In<game::TaskManager>("TaskPanel");
  ASSERT_NE(tasks, nullptr);
  EXPECT_TRUE(dot->activeSelf());
  auto* day1 = tasks->SingParent->GetChild(0)->GetComponent<game::SingIn>();
  ASSERT_EQ(day1->singInfo.signStatus, game::SingIn::kCanSign);

  // The game's gold and the server's are noted separately, because the server pays at once and the
  // game only after the reward panel is tapped.
  const int gold = s.controller().Golds;
  const auto ledger = server.Gold(s.uid);
  s.Tap(day1);
  ASSERT_TRUE(s.Until([&] { return s.RewardShown(); })) << s.g.Why();
  EXPECT_EQ(s.hub().GRP_TitleText->text(), s.g.Text("SignInSuccessfully"));
  s.Tap(s.hub().GoldsRewardPanel.get());
  // The gold is added 1.2 s after the tap, so 1.4 s is just enough.
  s.Run(1.4);
  EXPECT_FALSE(s.RewardShown());
  EXPECT_EQ(s.controller().Golds, gold + day1->singInfo.signReward);
  EXPECT_EQ(server.Gold(s.uid) - ledger, day1->singInfo.signReward);

  // Closed and opened again: the sign-in task is finished and is claimed after a video.
  s.Tap(s.hub().CloseUIPanelBtn.get());
  s.Run(0.2);
  EXPECT_FALSE(s.Panel("TaskPanel")->activeSelf());
  s.Tap(s.hub().TaskButton.get());
  ASSERT_TRUE(s.Until([&] { return s.Panel("TaskPanel")->activeSelf(); }));
  s.Run(0.2);
  game::TaskEntry* line = nullptr;
  for (engine::GameObject* o : tasks->TaskEntryParent->children()) {
    auto* e = o->GetComponent<game::TaskEntry>();
    // Lines that are switched off are skipped, as is the separator, which has no TaskEntry. Task 1
    // is the daily sign-in.
    if (e && o->activeSelf() && e->_Task.taskId == 1) line = e;
  }
  ASSERT_NE(line, nullptr);
  // Noted before the tap; the claim must ask for exactly one video.
  const int videos = game::AdsManager::Instance(*s.g.eng).videosRequested;
  s.Tap(line->taskButton.get());
  s.Run(0.1);
  ASSERT_TRUE(s.Until([&] { return s.RewardShown(); })) << s.g.Why();
  EXPECT_EQ(game::AdsManager::Instance(*s.g.eng).videosRequested, videos + 1);
  s.Tap(s.hub().GoldsRewardPanel.get());
  s.Run(1.4);
  EXPECT_FALSE(line->gameObject().activeInHierarchy());
  // Both rewards are now in the ledger, the day's and the task's. The claimed line is hidden but
  // not destroyed, so its numbers can still be read.
  EXPECT_EQ(server.Gold(s.uid) - ledger, day1->singInfo.signReward + line->_Task.rewardNum);
  EXPECT_EQ(s.controller().Golds, gold + day1->singInfo.signReward + line->_Task.rewardNum);
}

// The line of a task on the open task panel.
game::TaskEntry* LineOf(game::TaskManager& tasks, int taskId) {
  for (engine::GameObject* o : tasks.TaskEntryParent->children()) {
    auto* e = o->GetComponent<game::TaskEntry>();
    // The separator between the daily and the game tasks has no TaskEntry, so the pointer is
    // tested first.
    if (e && o->activeSelf() && e->_Task.taskId == taskId) return e;
  }
  return nullptr;
}

TEST(RewardsMainScene, GoOnATaskLeavesTheTaskPanelForItsFeature) {
  TestServer server;
  Started s(server, "main-go");
  auto open = [&] {
    s.Tap(s.hub().TaskButton.get());
    // EXPECT and not ASSERT, because the lambda returns a value and an ASSERT would return without
    // one.
    EXPECT_TRUE(s.Until([&] { return s.Panel("TaskPanel")->activeSelf(); })) << s.g.Why();
    s.Run(0.2);
    return s.In<game::TaskManager>("TaskPanel");
  };
  // The flying gift's task tells the time to the next gift.
  game::TaskManager* tasks = open();
  ASSERT_NE(tasks, nullptr);
  s.Tap(&LineOf(*tasks, 6)->gameObject());
  // The first gift flies 60 s after the start, a little over 2 s ago.
  const std::string toast = s.Toast();
  const std::string format = s.g.Text("FlyBoxTime");
  // The text before the placeholder must match, and the number starts at the same position. With a
  // format such as "Next gift in {0} s", at is 13 and the seconds are read from there.
  const std::size_t at = format.find("{0}");
  ASSERT_NE(at, std::string::npos);
  // The placeholder has three characters, so a toast with at least one digit in its place is
  // longer than the format without them. This also keeps the reads at that position inside the
  // string.
  ASSERT_GT(toast.size(), format.size() - 3) << toast;
  EXPECT_EQ(toast.substr(0, at), format.substr(0, at));
  // atoi stops at the first character that is not a digit, so the words after the number do not
  // matter.
  const int seconds = std::atoi(toast.c_str() + at);
  // About 2.4 s of game time have passed, 2.2 in the constructor and 0.2 after opening, which
  // leaves a little under 58 of the 60 seconds.
  EXPECT_GE(seconds, 55);
  EXPECT_LE(seconds, 58);
  EXPECT_FALSE(s.Panel("TaskPanel")->activeSelf());
  s.Run(1.2);

  // The wheel's task opens the wheel.
  tasks = open();
  s.Tap(&LineOf(*tasks, 2)->gameObject());
  EXPECT_FALSE(s.Panel("TaskPanel")->activeSelf());
  EXPECT_TRUE(s.Until([&] { return s.Panel("LuckyDrawPanel")->activeSelf(); })) << s.g.Why();
}

TEST(RewardsMainScene, TheWheelButtonOpensTheWheelWhichSpinsPaysAndCloses) {
  TestServer server;
  Started s(server, "main-wheel");
  s.Tap(s.hub().LuckyDrawBtn.get());
  ASSERT_TRUE(s.Until([&] { return s.Panel("LuckyDrawPanel")->activeSelf(); })) << s.g.Why();
  s.Run(0.6);
  auto* wheel = s.In<game::LuckyDraw>("LuckyDrawPanel");
  ASSERT_NE(wheel, nullptr);
  // The slots carry the server's names.
  EXPECT_EQ(wheel->LuckyDrawBg->Find("0/Name")->GetComponent<engine::Text>()->text(),
            s.g.store().Turntabledata->at(0).rewardName);

  s.Tap(wheel->StartBtn.get());
  s.Run(0.1);
  // Waits without game time for the server's answer. The turning itself needs game time and gets
  // it in the 12 s that follow.
  ASSERT_TRUE(s.Until([&] {
    return s.g.center->SendTurnTableEventToServerState == CommunicateState::Passed;
  })) << s.g.Why();
  s.Run(12.0);
  // This is the wheel's own reward panel, not the hub's that the tasks use.
  ASSERT_TRUE(wheel->GoldsRewardPanel->activeSelf());
  s.Tap(wheel->GoldsRewardPanel.get());
  s.Run(1.5);
  EXPECT_FALSE(wheel->GoldsRewardPanel->activeSelf());
  s.Tap(wheel->CloseBtn.get());
  s.Run(0.6);
  EXPECT_FALSE(s.Panel("LuckyDrawPanel")->activeSelf());
}

TEST(RewardsMainScene, TheClawMachineOpensFromLevelTenAndItsCarIsRevealed) {
  {
    // The block ends this game and its server before the second pair is made. A new player under
    // the default rules is below level ten, so no setting is needed.
    SCOPED_TRACE("locked");
    TestServer server;
    Started s(server, "main-claw-locked");
    s.Tap(s.hub().ClawMachineBtn.get());
    s.Run(0.1);
    EXPECT_FALSE(s.Panel("ClawMachinePanel")->activeSelf());
    EXPECT_EQ(s.Toast(), s.g.Text("Level10ToUnlock"));
  }
  TestServer server(TestServerOptions{.configure = [](server::core::Config& c) {
    c.rules.new_player.user_level = 12;
    c.rules.new_player.gold = 100;
  }});
  Started s(server, "main-claw");
  s.Tap(s.hub().ClawMachineBtn.get());
  s.Run(0.1);
  ASSERT_TRUE(s.Panel("ClawMachinePanel")->activeSelf());
  auto* claw = s.In<game::ClawMachine>("ClawMachinePanel");
  ASSERT_NE(claw, nullptr);
  s.Tap(claw->BuyBtn.get());
  ASSERT_TRUE(s.Until([&] {
    return s.g.center->UseClawMachineEventToServerState == CommunicateState::Passed;
  })) << s.g.Why();
  s.Run(0.1);
  const int won = s.g.center->ClawMachineCar;
  // The new player's board is empty, so the won car goes to the first space.
  EXPECT_EQ(s.scene.parking->Getspace(0)->GetCar()->index, won);
  s.Run(game::ClawMachine::kPawSeconds);
  // The reveal is the hub's object, not the claw panel's, and starts when the claw's time is over.
  EXPECT_TRUE(s.hub().LuckyBoxSpawnCar->activeSelf());
  EXPECT_EQ(
      s.hub().LuckyBoxSpawnCar->Find("bg/Car/TextBg/Text")->GetComponent<engine::Text>()->text(),
      std::to_string(won + 1));
  s.Run(game::ClawMachine::kRevealSeconds + 0.1);
  EXPECT_FALSE(s.hub().LuckyBoxSpawnCar->activeSelf());
  // 100 - 30 = 70. The price is not set in this test, so the result rests on the server's default
  // of 30.
  EXPECT_EQ(s.controller().Golds, 70);
  EXPECT_EQ(server.Gold(s.uid), 70);

  // The shared close button closes it.
  s.Tap(s.hub().CloseUIPanelBtn.get());
  s.Run(0.1);
  EXPECT_FALSE(s.Panel("ClawMachinePanel")->activeSelf());
}

}  // namespace
