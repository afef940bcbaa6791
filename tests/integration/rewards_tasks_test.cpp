// The task panel against the real server: the sign-in row with the server's states, a
// sign-in paid once even when retried after a time-out, the seventh day; the task lines with
// the server's progress, a claim after a video, "go" and the red dot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rewards/sign_in.h"
#include "tests/integration/support/reward_game.h"
#include "tests/server/support/harness.h"

namespace {

using game::CommunicateState;
using game::SingIn;
using game::TaskEntry;
using game::TaskManager;
using game::testing::RewardGame;
using game::testing::ScriptedHub;
using server::testing::TestServer;
using server::testing::TestServerOptions;

// Checks the sign-in row and the task lines of the task panel against the server. OpenTasks
// fetches both lists and rebuilds the panel, so the tests call it again whenever the server's
// state has changed. Gold moves in two steps: the server books it when it accepts a request, the
// game adds it 1.2 s after the reward panel is tapped. That is why TapRewardPanel and a wait of
// 1.5 s so often follow a sign-in or a claim. Days pass by moving the server's clock on by kDay.
constexpr std::int64_t kDay = 24 * 3600;

// The task panel as the hub opens it: sign-in and task lists requested, then the list built.
TaskManager& OpenTasks(RewardGame& g) {
  g.Passes([&] { g.center->GetSingInInfoEventToServer(); },
           g.center->GetSingInInfoEventToServerState);
  g.Passes([&] { g.center->GetTaskInfoEventToServer(); }, g.center->GetTaskInfoEventToServerState);
  TaskManager& tasks = *g.panels.tasks;
  // The panel is switched on only after both requests have passed, so the row and the lines are
  // built from fresh answers.
  tasks.gameObject().SetActive(true);
  tasks.CreateTasks();
  g.Advance(0.1);
  return tasks;
}

// The slots come in the order of the children, so day n is at position n - 1.
std::vector<SingIn*> Slots(TaskManager& tasks) {
  std::vector<SingIn*> out;
  for (engine::GameObject* o : tasks.SingParent->children())
    out.push_back(o->GetComponent<SingIn>());
  return out;
}

// The separator keeps its place as a null entry, so positions match what the player sees: the
// daily tasks, one null, the game tasks. Callers have to test an entry before using it.
std::vector<TaskEntry*> Lines(TaskManager& tasks) {
  std::vector<TaskEntry*> out;
  for (engine::GameObject* o : tasks.TaskEntryParent->children()) {
    if (o->activeSelf()) out.push_back(o->GetComponent<TaskEntry>());  // null for the separator
  }
  return out;
}

// Null when the task is not on the panel, as for one already claimed.
TaskEntry* Line(TaskManager& tasks, int taskId) {
  for (TaskEntry* e : Lines(tasks)) {
    if (e && e->_Task.taskId == taskId) return e;
  }
  return nullptr;
}

std::string TextOf(engine::Text* t) {
  // A missing text becomes a value that no test expects, so the comparison fails with a message
  // instead of a crash.
  return t ? t->text() : "<none>";
}

// Signs the slot that can be signed and waits for the answer.
void SignToday(RewardGame& g, SingIn& slot) {
  g.Tap(slot);
  // Waits as long as the condition holds, which means until the sign-in has passed or the reminder
  // reports an error. Nothing is asserted here, so the caller has to check which of the two it
  // was.
  g.Answer([&] {
    return g.center->SingInEventToServerState == CommunicateState::Communicating &&
           !g.reminder->shown();
  });
  g.Advance(0.1);
}

TEST(RewardsSignIn, TheRowShowsTheServersStatesAndPaysTheDayAfterTheServerAccepts) {
  TestServer server;
  RewardGame g(server, "sign-week");
  g.StartMainScene();
  // Three days signed in a row; the fourth day is open.
  for (int day = 1; day <= 3; ++day) {
    // The panel is opened anew on each day, because the next slot becomes open only with the list
    // fetched after the clock has moved.
    TaskManager& tasks = OpenTasks(g);
    SignToday(g, *Slots(tasks)[day - 1]);
    ASSERT_TRUE(g.hub->GoldsRewardPanelShown()) << g.Why();
    g.hub->TapRewardPanel();
    g.Advance(1.5);
    // Moved on after the third day too, so the loop ends on the morning of day four.
    server.clock().AdvanceSeconds(kDay);
  }
  TaskManager& tasks = OpenTasks(g);
  const std::vector<SingIn*> slots = Slots(tasks);
  ASSERT_EQ(slots.size(), 7u);
  const auto& rewards = server.config().rules.sign_in.rewards;
  // Positions 0 to 2 are signed, 3 is today, 4 and 5 are still to come, and 6 is the seventh day
  // with a picture of its own.
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE("day " + std::to_string(k + 1));
    SingIn& s = *slots[k];
    EXPECT_EQ(TextOf(s.DayText.get()), "Day " + std::to_string(k + 1));
    const auto& sprite = s.image->sprite();
    if (k < 3) {
      EXPECT_EQ(sprite, s.s_SingSuccess);
      // Without a listener a tap on a signed day cannot send a request.
      EXPECT_EQ(s.button->onClick.listenerCount(), 0u);
    } else if (k == 3) {
      EXPECT_EQ(sprite, s.s_CanSing);
      // Exactly one, although the panel has been opened four times by now: a listener added at
      // each opening would sign several times with one tap.
      EXPECT_EQ(s.button->onClick.listenerCount(), 1u);
    } else if (k < 6) {
      EXPECT_EQ(sprite, s.s_UnSing);
    } else {
      EXPECT_EQ(sprite, s.s_UnSingSevenTask);
    }
    // The seventh day hides its amount behind "?", the others show theirs, such as "+" and the
    // number from the server's rules.
    EXPECT_EQ(TextOf(s.RewardText.get()), k == 6 ? "?" : "+" + std::to_string(rewards[k]));
  }

  // Day 4: the gold is paid once, 1.2 s after the reward panel is tapped.
  const int gold = g.controller().Golds;
  const auto ledger = server.Gold(g.uid());
  SignToday(g, *slots[3]);
  // The server has paid already, while the game's own gold is still unchanged a few lines below.
  EXPECT_EQ(server.Gold(g.uid()) - ledger, rewards[3]);
  ASSERT_TRUE(g.hub->GoldsRewardPanelShown());
  EXPECT_EQ(g.hub->rewardTitle, g.Text("SignInSuccessfully"));
  EXPECT_EQ(g.hub->rewardText, g.Text("Congratulations") + " " + std::to_string(rewards[3]) + " " +
                                   g.Text("GoldBricks"));
  EXPECT_EQ(slots[3]->image->sprite(), slots[3]->s_SingSuccess);
  EXPECT_EQ(g.controller().Golds, gold);
  g.hub->TapRewardPanel();
  // The second tap is deliberate: it must not start a second payment.
  g.hub->TapRewardPanel();
  // 1.1 s is just short of the 1.2 s delay and nothing may have arrived; another 0.2 s makes 1.3
  // and passes it.
  g.Advance(1.1);
  EXPECT_EQ(g.controller().Golds, gold);
  g.Advance(0.2);
  EXPECT_EQ(g.controller().Golds, gold + rewards[3]);
  // A second tap on the day just signed does nothing.
  g.Tap(*slots[3]);
  g.Advance(0.5);
  EXPECT_EQ(server.Gold(g.uid()) - ledger, rewards[3]);
  EXPECT_EQ(g.controller().Golds, gold + rewards[3]);
}

TEST(RewardsSignIn, ARefusedSignInShowsTheServersMessageAndPaysNothing) {
  TestServer server;
  RewardGame g(server, "sign-refused");
  g.StartMainScene();
  TaskManager& tasks = OpenTasks(g);
  SignToday(g, *Slots(tasks)[0]);
  g.hub->TapRewardPanel();
  g.Advance(1.5);
  // A slot the game shows as open although the server has today signed already.
  SingIn& second = *Slots(tasks)[1];
  protocol::SingInfo day2 = second.singInfo;
  // The slot's data is copied and its status changed, then given back to the slot. That makes it
  // accept a tap, although the server will refuse the second sign-in of the day.
  day2.signStatus = SingIn::kCanSign;
  second.SetSingInfo(day2);
  const int gold = g.controller().Golds;
  const auto ledger = server.Gold(g.uid());
  // The panel of the first sign-in is closed explicitly, so that one shown later could only come
  // from the refused request.
  g.hub->CloseGoldsRewardPanel();
  g.Tap(second);
  g.Answer([&] { return !g.reminder->shown(); });
  ASSERT_TRUE(g.reminder->shown());
  EXPECT_EQ(g.reminder->okText(), "Ok");
  // A refused request stays in Communicating. The state alone would therefore never end a wait,
  // which is why the waits in these tests also look at the reminder.
  EXPECT_EQ(g.center->SingInEventToServerState, CommunicateState::Communicating);
  g.reminder->OK();
  g.Advance(1.5);
  EXPECT_FALSE(g.hub->GoldsRewardPanelShown());
  // The slot still shows as open, since only an accepted sign-in changes its picture.
  EXPECT_EQ(second.image->sprite(), second.s_CanSing);
  EXPECT_EQ(g.controller().Golds, gold);
  EXPECT_EQ(server.Gold(g.uid()), ledger);
}

TEST(RewardsSignIn, ASignInRetriedAfterATimeOutIsPaidOnce) {
  TestServer server;
  RewardGame g(server, "sign-timeout");
  g.StartMainScene();
  TaskManager& tasks = OpenTasks(g);
  SingIn& first = *Slots(tasks)[0];
  const auto ledger = server.Gold(g.uid());
  const int reward = first.singInfo.signReward;

  g.Tap(first);
  // One frame longer than the whole time-out lets the request run out at once, before its answer
  // has been handled.
  g.eng->Tick(game::RequestFrameHost::kTimeoutSeconds + 1.0);
  ASSERT_TRUE(g.reminder->shown());
  EXPECT_EQ(g.reminder->contentText(), "\n" + g.Text("TIMEOUT"));
  // The first attempt reaches the server and is paid there; its late answer is ignored.
  g.Answer([&] { return server.Gold(g.uid()) == ledger; });
  // Fifty frames without game time give the late answer the chance to come in. It belongs to a
  // request that was given up and must not open the reward panel.
  for (int i = 0; i < 50; ++i) g.eng->Tick(0.0);
  EXPECT_FALSE(g.hub->GoldsRewardPanelShown());

  g.reminder->OK();  // Retry: the same request again
  g.Answer([&] { return g.center->SingInEventToServerState == CommunicateState::Communicating; });
  g.Advance(0.1);
  ASSERT_EQ(g.center->SingInEventToServerState, CommunicateState::Passed) << g.Why();
  ASSERT_TRUE(g.hub->GoldsRewardPanelShown());
  // Noted after the retry has passed but before the reward panel is tapped, so the game's payment
  // is still to come.
  const int gold = g.controller().Golds;
  g.hub->TapRewardPanel();
  g.Advance(1.5);
  // Two requests have reached the server, yet the ledger has grown by one reward.
  EXPECT_EQ(server.Gold(g.uid()) - ledger, reward);
  EXPECT_EQ(g.controller().Golds, gold + reward);
}

TEST(RewardsSignIn, TheSeventhDayKeepsItsRewardHiddenUntilSigned) {
  TestServer server;
  RewardGame g(server, "sign-seventh");
  g.StartMainScene();
  for (int day = 1; day <= 6; ++day) {
    // Each round opens the panel, signs the slot of that day and lets the payment finish before
    // the clock moves to the next day.
    SignToday(g, *Slots(OpenTasks(g))[day - 1]);
    g.hub->TapRewardPanel();
    g.Advance(1.5);
    server.clock().AdvanceSeconds(kDay);
  }
  TaskManager& tasks = OpenTasks(g);
  SingIn& seventh = *Slots(tasks)[6];
  // The seventh day has its own pictures for open and signed, separate from those of the other
  // six.
  EXPECT_EQ(seventh.image->sprite(), seventh.s_CanSingSevenTask);
  EXPECT_EQ(TextOf(seventh.RewardText.get()), "?");
  const auto ledger = server.Gold(g.uid());
  SignToday(g, seventh);
  // The amount is taken from the server's rules, because the slot shows only "?" until it is
  // signed.
  const int reward = server.config().rules.sign_in.rewards[6];
  EXPECT_EQ(server.Gold(g.uid()) - ledger, reward);
  EXPECT_EQ(seventh.image->sprite(), seventh.s_SingSuccessSevenTask);
  EXPECT_EQ(TextOf(seventh.RewardText.get()), std::to_string(reward) + " " + g.Text("GoldBricks"));

  // Signed today: the server refuses another sign-in and pays nothing.
  g.hub->TapRewardPanel();
  g.Advance(1.5);
  // Sent through the center and not by a tap, because the row gives a signed day nothing to tap.
  // The refusal must come from the server itself.
  g.center->SingInEventToServer(g.Guid(), 7);
  g.Answer([&] { return !g.reminder->shown(); });
  EXPECT_EQ(server.Gold(g.uid()) - ledger, reward);
}

TEST(RewardsTasks, TheListShowsDailyTasksTheSeparatorAndGameTasksWithTheServersProgress) {
  TestServer server;
  RewardGame g(server, "tasks-list");
  g.StartMainScene();
  // Two spins count towards the daily "spin 3 times" and the game "spin 50 times" tasks.
  for (int i = 0; i < 2; ++i) {
    // The spins are sent directly, without the wheel's panel, since only the server's count
    // matters here. Each one has passed before the next is sent.
    g.Passes([&] { g.center->SendTurnTableEventToServer(g.Guid()); },
             g.center->SendTurnTableEventToServerState);
  }
  TaskManager& tasks = OpenTasks(g);
  const auto& rules = server.config().rules.tasks;
  const std::vector<TaskEntry*> lines = Lines(tasks);
  // One line for each daily task, one for the separator, one for each game task.
  ASSERT_EQ(lines.size(), rules.daily.size() + 1 + rules.game.size());
  for (std::size_t i = 0; i < rules.daily.size(); ++i) {
    ASSERT_NE(lines[i], nullptr);
    EXPECT_EQ(lines[i]->_Task.taskId, rules.daily[i].id);
    EXPECT_FALSE(lines[i]->_isGameTask);
  }
  EXPECT_EQ(lines[rules.daily.size()], nullptr) << "the separator";
  EXPECT_TRUE(lines.back()->_isGameTask);
  EXPECT_FALSE(tasks.noTasksReminder->activeSelf());

  TaskEntry& spin = *Line(tasks, 2);  // daily: spin the wheel 3 times
  // Two of three spins: the text, the slider's value and its maximum all have to tell the same
  // progress.
  EXPECT_EQ(TextOf(spin.taskSliderText.get()), "2/3");
  EXPECT_FLOAT_EQ(spin.taskSlider->value(), 2.0f);
  EXPECT_FLOAT_EQ(spin.taskSlider->maxValue(), 3.0f);
  EXPECT_EQ(TextOf(spin.TaskRewardNum.get()), "+20");
  EXPECT_EQ(TextOf(spin.taskName.get()), "Spin the lucky wheel 3 times");
  EXPECT_TRUE(spin.taskRewardImage->activeSelf());
  // The claim button is hidden while the task is unfinished, and the picture of the reward is
  // shown in its place.
  EXPECT_FALSE(spin.taskButton->gameObject().activeSelf());
  // The same two spins count for the long-term task as well.
  EXPECT_EQ(TextOf(Line(tasks, 105)->taskSliderText.get()), "2/50");

  // Opening again rebuilds the list from the pool without adding lines.
  tasks.CreateTasks();
  EXPECT_EQ(Lines(tasks).size(), lines.size());
}

TEST(RewardsTasks, AFinishedTaskIsClaimedAfterAVideoAndLeavesThePanel) {
  TestServer server;
  RewardGame g(server, "tasks-claim");
  g.StartMainScene();
  TaskManager& first = OpenTasks(g);
  SignToday(g, *Slots(first)[0]);  // finishes the daily sign-in task
  g.hub->TapRewardPanel();
  g.Advance(1.5);

  // Opened again to fetch the progress; the list from the first opening still had the sign-in
  // unfinished.
  TaskManager& tasks = OpenTasks(g);
  TaskEntry* line = Line(tasks, 1);
  ASSERT_NE(line, nullptr);
  // A finished task shows the opposite of an unfinished one: the button is there and the reward's
  // picture is gone.
  EXPECT_TRUE(line->taskButton->gameObject().activeSelf());
  EXPECT_FALSE(line->taskRewardImage->activeSelf());

  // A skipped video claims nothing.
  g.hub->video = ScriptedHub::Video::Skip;
  g.Tap(*line->taskButton);
  g.Advance(0.5);
  EXPECT_FALSE(g.hub->GoldsRewardPanelShown());
  EXPECT_FALSE(g.wait->activeSelf());

  g.hub->video = ScriptedHub::Video::Finish;
  // The three starting values are noted after the skipped video, so they also cover anything it
  // might have changed.
  const int videos = g.hub->videos;
  const int gold = g.controller().Golds;
  const auto ledger = server.Gold(g.uid());
  g.Tap(*line->taskButton);
  g.Answer([&] {
    return g.center->GetTaskRewardEventToServerState == CommunicateState::Communicating &&
           !g.reminder->shown();
  });
  g.Advance(0.1);
  EXPECT_EQ(g.hub->videos, videos + 1);
  ASSERT_TRUE(g.hub->GoldsRewardPanelShown()) << g.Why();
  EXPECT_EQ(g.hub->rewardTitle, g.Text("GetRewards"));
  // The text on the panel is the server's message and is not put together by the game.
  EXPECT_EQ(g.hub->rewardText, g.center->GetTaskRewardMsg);
  EXPECT_EQ(server.Gold(g.uid()) - ledger, 10);
  EXPECT_TRUE(line->gameObject().activeSelf()) << "the line waits for the reward panel";
  g.hub->TapRewardPanel();
  g.Advance(1.5);
  // Both sides have gained the same 10, the server when it accepted the claim and the game after
  // the tap.
  EXPECT_EQ(g.controller().Golds, gold + 10);
  EXPECT_FALSE(line->gameObject().activeSelf()) << "the claimed line left the panel";

  // The next opening no longer lists it; the server refuses a second claim.
  EXPECT_EQ(Line(OpenTasks(g), 1), nullptr);
  // The panel no longer has a line to tap, so the second claim is sent through the center.
  g.center->GetTaskRewardEventToServer(g.Guid(), 1, 1);
  g.Answer([&] { return !g.reminder->shown(); });
  EXPECT_EQ(server.Gold(g.uid()) - ledger, 10);
}

TEST(RewardsTasks, GoOpensTheFeatureOfTheTask) {
  struct Case {
    int taskId;
    int level;
    bool speedUp;
    int speedUps;
    // What the hub was asked to do, in order: the task panel has to be hidden before the feature
    // opens. Empty means that the player stays on the panel.
    std::vector<std::string> opened;
    const char* toast;
  };
  // The three rows for task 4 are a speed-up that is available, one already running and none left.
  // The two for task 5 lie on either side of the unlock, index 8 and index 9.
  const Case cases[] = {
      {2, 0, false, 1, {"hide tasks", "wheel"}, nullptr},
      {3, 0, false, 1, {"hide tasks", "shop"}, nullptr},
      {4, 0, false, 1, {"hide tasks", "speed-up"}, nullptr},
      {4, 0, true, 1, {}, "Accelerating"},
      {4, 0, false, 0, {}, "NotEnoughTimes"},
      {5, 8, false, 1, {}, "Level10ToUnlock"},
      {5, 9, false, 1, {"hide tasks", "claw machine"}, nullptr},
      {7, 0, false, 1, {}, nullptr},  // buying cars: nowhere to go
  };
  TestServer server;
  RewardGame g(server, "tasks-go");
  g.StartMainScene();
  for (const Case& c : cases) {
    SCOPED_TRACE("task " + std::to_string(c.taskId) + " level " + std::to_string(c.level));
    // The game's state is set before the panel is opened, so the lines are built from the values
    // of this row.
    g.controller().UnclockedMaxIndex = c.level;
    g.controller().is_SpeedUP = c.speedUp;
    g.controller().SpeedUPTimes = c.speedUps;
    TaskManager& tasks = OpenTasks(g);
    TaskEntry* line = Line(tasks, c.taskId);
    ASSERT_NE(line, nullptr);
    if (c.taskId == 5) {
      // Index 9 is level ten: the lock shows at 8 and is gone at 9.
      EXPECT_EQ(line->TaskLock->activeSelf(), c.level < 9);
    }
    // All rows share one game, so the hub's records are emptied before the tap.
    g.hub->opened.clear();
    g.hub->toasts.clear();
    // The tap goes to the line's background and not to the claim button, which is hidden on an
    // unfinished task.
    g.Tap(*line->Bg);
    EXPECT_EQ(g.hub->opened, c.opened);
    if (c.toast) {
      ASSERT_EQ(g.hub->toasts.size(), 1u);
      EXPECT_EQ(g.hub->toasts[0], g.Text(c.toast));
    } else {
      EXPECT_TRUE(g.hub->toasts.empty());
    }
  }
}

TEST(RewardsTasks, GoOnTheFlyingGiftTellsTheTimeToTheNextGift) {
  TestServer server;
  RewardGame g(server, "tasks-fly");
  g.StartMainScene();
  struct Case {
    game::FlyGiftInfo gift;
    std::string toast;
    bool leaves;
  };
  // The first row does nothing and stays on the panel. The second tells the 25 seconds left. In
  // the third the time is already past, at -3, so the full 60 is told. The fourth leaves the panel
  // without a toast.
  const Case cases[] = {
      {{false, false, 10, 60}, "", false},
      {{true, false, 25, 60}, "25", true},
      {{true, false, -3, 60}, "60", true},
      {{true, true, 25, 60}, "", true},
  };
  for (const Case& c : cases) {
    g.hub->flyGift = c.gift;
    TaskManager& tasks = OpenTasks(g);
    g.hub->opened.clear();
    g.hub->toasts.clear();
    g.Tap(*Line(tasks, 6)->Bg);
    if (c.toast.empty()) {
      EXPECT_TRUE(g.hub->toasts.empty());
    } else {
      ASSERT_EQ(g.hub->toasts.size(), 1u);
      // Only the number is looked for, so the wording around it can change.
      EXPECT_NE(g.hub->toasts[0].find(c.toast), std::string::npos) << g.hub->toasts[0];
    }
    EXPECT_EQ(g.hub->opened.empty(), !c.leaves);
  }
}

TEST(RewardsTasks, TheRedDotShowsWhileADailyTaskIsUnclaimed) {
  TestServer server(TestServerOptions{.configure = [](server::core::Config& c) {
    // With a single daily task one claim is enough to turn the dot off; the other daily tasks
    // would keep it on.
    c.rules.tasks.daily.resize(1);  // only the sign-in task
  }});
  RewardGame g(server, "tasks-dot");
  g.StartMainScene();
  // This game has only the reward panels and no hub button, so a bare one is made with a child
  // named like the real one's dot.
  engine::GameObject* button = g.eng->CreateObject("TaskButton");
  engine::GameObject* dot = button->CreateChild("TaskPoint");
  TaskManager& tasks = OpenTasks(g);
  game::ShowTaskPoint(button, g.store());
  EXPECT_TRUE(dot->activeSelf());

  SignToday(g, *Slots(tasks)[0]);
  g.hub->TapRewardPanel();
  // Opened again so that the sign-in task is now finished and its claim button can be tapped.
  TaskManager& again = OpenTasks(g);
  g.Tap(*Line(again, 1)->taskButton);
  g.Answer([&] {
    return g.center->GetTaskRewardEventToServerState == CommunicateState::Communicating &&
           !g.reminder->shown();
  });
  g.Advance(0.1);
  g.hub->TapRewardPanel();
  g.Advance(1.5);
  // The list has not been fetched again at this point, so the claim itself must have updated the
  // stored task.
  game::ShowTaskPoint(button, g.store());
  EXPECT_FALSE(dot->activeSelf()) << "the claim marks the stored task as received";
  // Now the list comes from the server, whose state has to give the same result.
  OpenTasks(g);
  game::ShowTaskPoint(button, g.store());
  EXPECT_FALSE(dot->activeSelf()) << "the server agrees";
  // The daily task is gone, but the game tasks are still listed, so the note for an empty list
  // stays hidden.
  EXPECT_FALSE(g.panels.tasks->noTasksReminder->activeSelf());
}

}  // namespace
