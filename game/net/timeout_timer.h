// The time-out of one request attempt: a component on a scene object of its own that counts
// down in real time (a paused or slowed game clock does not stretch it).
//
// At the end of the countdown: IsTimeout becomes true; if ShowReminderWhenTimeout and a panel
// is set, the panel shows the localized "TIMEOUT" with TimeoutRetryCallback as OK action and
// the localized "Retry" as button (or, without a retry callback, no OK action and "Ok"), no
// close button, titled with the localized "Sorry"; then TimeoutCallback runs. The timer is not
// destroyed at time-out.
#pragma once

#include <functional>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/routine.h"
#include "engine/weak.h"

namespace game {

class Reminder;

class TimeoutTimer : public engine::Component {
 public:
  using Action = std::function<void()>;

  bool IsTimeout = false;
  engine::WeakRef<Reminder> ReminderPanel;
  bool ShowReminderWhenTimeout = false;
  Action TimeoutCallback;
  Action TimeoutRetryCallback;

  // A new, empty scene object "TimeoutTimer" with a new timer on it.
  static TimeoutTimer* CreateTimeoutTimer(engine::Engine& engine);

  // Starts the countdown (replacing a running one).
  void StartTiming(float seconds);
  // Stops the countdown if there is one.
  void StopTiming();
  // Destroys the timer's scene object, and with it the timer (at the end of the frame).
  void Destroy();
  void StopTimingAndDestroy() {
    StopTiming();
    Destroy();
  }
  void RemoverAllTimeoutCallback() { TimeoutCallback = nullptr; }

 private:
  engine::Routine Countdown(float seconds);
  engine::RoutineHandle countdown_;
};

}  // namespace game
