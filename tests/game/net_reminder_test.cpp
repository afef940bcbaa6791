#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/localization.h"
#include "game/net/communication_center.h"
#include "game/net/net_scene.h"
#include "game/net/reminder.h"
#include "game/net/timeout_timer.h"
#include "support/net_world.h"

namespace {

using game::testing::NetWorld;

TEST(NetReminder, ShowSetsTextsButtonsAndActions) {
  NetWorld w;
  auto* anim = w.reminder->gameObject().GetComponent<engine::Animator>();
  ASSERT_TRUE(anim);
  w.reminder->socialButton->SetActive(true);
  w.reminder->OKButton->SetActive(false);
  w.reminder->ShowTitle("Title");

  std::vector<std::string> ran;
  w.reminder->Show(
      "first", [&] { ran.push_back("ok1"); }, "Go", true, [&] { ran.push_back("close1"); });
  EXPECT_TRUE(w.reminder->shown());
  EXPECT_EQ(w.reminder->contentText(), "\nfirst");
  EXPECT_EQ(w.reminder->okText(), "Go");
  EXPECT_EQ(w.reminder->titleText(), "Title");  // Show leaves the title alone
  EXPECT_TRUE(w.reminder->closeButton->activeSelf());
  EXPECT_TRUE(w.reminder->OKButton->activeSelf());
  EXPECT_FALSE(w.reminder->socialButton->activeSelf());
  EXPECT_EQ(anim->currentClip(), "OpenReminder");

  // A later message replaces the earlier one and its actions.
  w.reminder->Show(
      "second", [&] { ran.push_back("ok2"); }, "Fine", false, nullptr);
  EXPECT_EQ(w.reminder->contentText(), "\nsecond");
  EXPECT_FALSE(w.reminder->closeButton->activeSelf());
  w.reminder->Close();
  EXPECT_FALSE(w.reminder->shown());
  EXPECT_TRUE(ran.empty());

  // OK hides the panel before its action, so the action may show a new message.
  w.reminder->Show(
      "third", [&] { w.reminder->Show("again", nullptr, "Ok", false, nullptr); }, "Go", false,
      nullptr);
  w.reminder->OK();
  EXPECT_TRUE(w.reminder->shown());
  EXPECT_EQ(w.reminder->contentText(), "\nagain");
  EXPECT_EQ(w.clicks, 2);
}

TEST(NetReminder, LabelsShowTheTextsAndButtonsAreBoundWhenItStarts) {
  NetWorld w;
  int oks = 0;
  int closes = 0;
  w.reminder->Show(
      "Body", [&] { ++oks; }, "Go", true, [&] { ++closes; });
  w.reminder->ShowTitle("Head");
  EXPECT_EQ(w.reminder->content->text(), "\nBody");
  EXPECT_EQ(w.reminder->okButtonText->text(), "Go");
  EXPECT_EQ(w.reminder->TieleText->text(), "Head");
  w.Step();  // the panel starts and binds its buttons
  w.reminder->OKButton->GetComponent<engine::Button>()->onClick.Invoke(nullptr);
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(w.reminder->shown());
  w.reminder->Show("Again", nullptr, "Ok", true, [&] { ++closes; });
  w.Step();  // starting again does not bind twice
  w.reminder->closeButton->GetComponent<engine::Button>()->onClick.Invoke(nullptr);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(oks, 1);
}

// The panels of the scene: wired where the operations and the transport look for them,
// hidden, and while shown they take the presses meant for what lies below them.
TEST(NetPanels, BuiltPanelsAreWiredHiddenAndStopPressesBelow) {
  NetWorld w;
  engine::Engine& e = w.engine();
  int below = 0;
  engine::GameObject* under = e.CreateObject("ShopButton");
  under->SetSize({1080.0f, 1920.0f});
  under->AddComponent<engine::Image>();
  under->AddComponent<engine::Button>()->onClick.AddListener([&] { ++below; });
  const game::NetPanels panels = game::BuildNetPanels(e);
  auto& center = game::CommunicationCenter::Instance(e);
  EXPECT_EQ(center.reminderPanel.get(), panels.reminder);
  EXPECT_EQ(center.waitPanel.get(), panels.waitPanel);
  EXPECT_EQ(game::ReminderProxy::Instance(e).reminder.get(), panels.reminder);
  EXPECT_FALSE(panels.reminder->shown());
  EXPECT_FALSE(panels.waitPanel->activeSelf());

  const auto click = [&](engine::Vec2 world) {
    const engine::Vec2 screen = e.camera().WorldToScreenPoint(world);
    e.input().PointerDown(screen);
    e.input().PointerUp(screen);
    w.Step();
  };
  click({0.0f, 700.0f});
  EXPECT_EQ(below, 1);

  center.ShowWaitPanel();
  click({0.0f, 700.0f});
  EXPECT_EQ(below, 1);
  center.HideWaitPanel();

  int oks = 0;
  panels.reminder->Show(
      "Body", [&] { ++oks; }, "Go", false, nullptr);
  w.Step();  // the panel starts and binds its buttons
  click({0.0f, 700.0f});
  EXPECT_EQ(below, 1);
  EXPECT_TRUE(panels.reminder->shown());
  // The OK button, pressed through the pointer routing.
  const engine::Rect ok = panels.reminder->OKButton->WorldRect();
  click(ok.center());
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(panels.reminder->shown());
  click({0.0f, 700.0f});
  EXPECT_EQ(below, 2);

  // The opening clip plays on real time: a paused game still sees the whole panel.
  e.SetTimeScale(0.0);
  panels.reminder->Show("Paused", nullptr, "Ok", false, nullptr);
  EXPECT_LT(panels.reminder->gameObject().localScale().x, 1.0f);
  w.Elapse(0.5);
  w.Elapse(0.0);
  EXPECT_FLOAT_EQ(panels.reminder->gameObject().localScale().x, 1.0f);
}

TEST(NetTimeoutTimer, CountsInRealTimeAndShowsTheRightMessage) {
  NetWorld w;
  struct Case {
    bool withRetry;
    bool showReminder;
    const char* button;  // expected, or nullptr when nothing is shown
  };
  for (const Case& c :
       {Case{true, true, "Try again"}, Case{false, true, "Ok"}, Case{true, false, nullptr}}) {
    w.reminder->Hide();
    game::TimeoutTimer* timer = game::TimeoutTimer::CreateTimeoutTimer(w.engine());
    int timeouts = 0;
    int retries = 0;
    timer->ReminderPanel = w.reminder;
    timer->ShowReminderWhenTimeout = c.showReminder;
    timer->TimeoutCallback = [&] { ++timeouts; };
    if (c.withRetry) timer->TimeoutRetryCallback = [&] { ++retries; };
    timer->StartTiming(20);
    // A stopped game clock does not stretch the countdown.
    w.engine().SetTimeScale(0.0);
    w.Elapse(19.9);
    EXPECT_FALSE(timer->IsTimeout);
    w.Elapse(0.2);
    EXPECT_TRUE(timer->IsTimeout);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(w.reminder->shown(), c.button != nullptr);
    if (c.button) {
      EXPECT_EQ(w.reminder->contentText(), "\nThe server did not answer.");
      EXPECT_EQ(w.reminder->okText(), c.button);
      EXPECT_EQ(w.reminder->titleText(), "Sorry!");
      w.reminder->OK();
      EXPECT_EQ(retries, c.withRetry ? 1 : 0);
    }
    w.engine().SetTimeScale(1.0);
    timer->StopTimingAndDestroy();
    w.Step();
  }
  EXPECT_EQ(w.engine().Find("TimeoutTimer"), nullptr);
}

TEST(NetTimeoutTimer, StoppedTimerNeverFires) {
  NetWorld w;
  game::TimeoutTimer* timer = game::TimeoutTimer::CreateTimeoutTimer(w.engine());
  int timeouts = 0;
  timer->TimeoutCallback = [&] { ++timeouts; };
  timer->StartTiming(5);
  w.Elapse(2);
  timer->StopTiming();
  w.Elapse(10);
  EXPECT_FALSE(timer->IsTimeout);
  timer->StartTiming(5);
  timer->RemoverAllTimeoutCallback();
  w.Elapse(6);
  EXPECT_TRUE(timer->IsTimeout);
  EXPECT_EQ(timeouts, 0);
}

}  // namespace
