/*
 * Counts down in real time on a game object of its own, then shows the time-out message and calls
 * back. The panel and callbacks are read only when the time runs out, so they must be set by then.
 */
#include "game/net/timeout_timer.h"

#include "engine/localization.h"
#include "engine/object.h"
#include "game/net/reminder.h"

namespace game {

TimeoutTimer* TimeoutTimer::CreateTimeoutTimer(engine::Engine& engine) {
  return engine.CreateObject("TimeoutTimer")->AddComponent<TimeoutTimer>();
}

void TimeoutTimer::StartTiming(float seconds) {
  // Without this a restarted timer would have two countdowns, and both would fire.
  StopTiming();
  countdown_ = StartCoroutine(Countdown(seconds));
}

void TimeoutTimer::StopTiming() {
  if (countdown_) StopCoroutine(countdown_);
  countdown_ = {};
}

void TimeoutTimer::Destroy() {
  engine().Destroy(&gameObject());
}

engine::Routine TimeoutTimer::Countdown(float seconds) {
  IsTimeout = false;
  auto wait = engine::real_seconds(seconds);
  co_await wait;
  // Set before the message and the callback, so that both already see the attempt as timed out.
  IsTimeout = true;
  Reminder* panel = ReminderPanel.get();
  if (ShowReminderWhenTimeout && panel) {
    const auto& texts = engine().Service<engine::Localization>();
    if (TimeoutRetryCallback) {
      panel->Show(texts.Get("TIMEOUT"), TimeoutRetryCallback, texts.Get("Retry"), false, nullptr);
    } else {
      panel->Show(texts.Get("TIMEOUT"), nullptr, "Ok", false, nullptr);
    }
    panel->ShowTitle(texts.Get("Sorry"));
  }
  // Runs a copy, which stays valid even if the action replaces TimeoutCallback or destroys the
  // timer.
  if (Action action = TimeoutCallback) action();
}

}  // namespace game
