#pragma once

// Step routines: C++20 coroutines owned by a component and resumed by the frame loop.
//
//   engine::Routine Earn(double cycle) {
//     while (true) {
//       co_await engine::seconds(cycle);   // game time; 0 = a later frame
//       ...
//     }
//   }
//   handle = StartCoroutine(Earn(4.0));   // inside a Component
//
// Rules:
// - StartCoroutine runs the routine at once up to its first wait; every later resumption
//   happens inside Engine::Tick, in the routine phase after the components' updates.
// - A wait set in frame N ends at the earliest in frame N + 1, whatever its length.
// - A routine whose owner component is destroyed, or whose owner's object becomes inactive
//   in the hierarchy, is dropped: it never resumes and its frame (with its locals) is freed.
// - `co_await other_routine()` runs the other routine as a child: it starts at once and the
//   parent continues as soon as the child returns (in the same frame). An exception thrown by
//   the child propagates to the parent.
// - `co_await handle` waits (tested once per frame) until an independently started routine
//   has finished or was stopped.
// - An exception that leaves a top-level routine ends that routine and is reported through
//   Engine::Log; it never crosses the frame loop.
// - A coroutine lambda must not capture: captures live in the lambda object, not in the
//   coroutine frame. Pass what the routine needs as parameters (they are copied into the frame).

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Engine;
class Component;
class Routine;

namespace detail {

struct RoutineState;
struct RoutinePromise;
using RoutineCoro = std::coroutine_handle<RoutinePromise>;

// What a suspended routine frame waits for.
struct Wait {
  enum class Kind { None, Frame, GameTime, RealTime, Predicate, Routine };
  Kind kind = Kind::None;
  long long frame = 0;  // the frame in which the wait began
  double until = 0.0;   // for GameTime / RealTime
  std::function<bool()> predicate;
  std::weak_ptr<RoutineState> other;
};

struct RoutinePromise {
  Engine* engine = nullptr;
  RoutineState* state = nullptr;  // the top-level routine this frame belongs to
  RoutineCoro parent{};           // the frame awaiting this one, if any
  RoutineCoro child{};            // the frame this one awaits, if any
  Wait wait;
  std::exception_ptr error;

  Routine get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(RoutineCoro h) noexcept;
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { error = std::current_exception(); }
};

// A running top-level routine, owned by the engine's scheduler.
struct RoutineState {
  Engine* engine = nullptr;
  Component* owner = nullptr;
  RoutineCoro top{};
  bool finished = false;  // done, stopped or dropped; the frame is gone or about to go
  bool stop_requested = false;
  int running = 0;  // > 0 while the routine executes (a frame cannot be freed then)
};

// Marks the current routine frame as waiting; used by the awaiters below.
void BeginWait(RoutineCoro h, Wait w);

struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineCoro h) { BeginWait(h, std::move(wait)); }
  void await_resume() const noexcept {}
};

}  // namespace detail

// A routine that has not been started, or a child being awaited. Move-only; owns its frame.
class [[nodiscard]] Routine {
 public:
  using promise_type = detail::RoutinePromise;

  Routine() = default;
  explicit Routine(detail::RoutineCoro h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  bool valid() const { return static_cast<bool>(h_); }
  // Gives up ownership of the frame (the scheduler takes it).
  detail::RoutineCoro release() { return std::exchange(h_, {}); }

  // Awaiting a Routine runs it as a child of the awaiting routine.
  struct ChildAwaiter {
    detail::RoutineCoro child;
    ChildAwaiter(detail::RoutineCoro c) : child(c) {}
    ChildAwaiter(ChildAwaiter&& o) noexcept : child(std::exchange(o.child, {})) {}
    ChildAwaiter(const ChildAwaiter&) = delete;
    ~ChildAwaiter() {
      if (child) child.destroy();
    }
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(detail::RoutineCoro parent);
    void await_resume();
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter(release()); }

 private:
  detail::RoutineCoro h_{};
};

// Names a started routine; does not own it. Empty when the routine could not start.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : state_(std::move(s)) {}

  // True while the routine exists and has not finished or been stopped.
  bool running() const;
  explicit operator bool() const { return running(); }
  // Stops the routine: it never resumes and its frame is freed (at once, or right after the
  // current step when the routine stops itself). Stopping a finished routine does nothing.
  void Stop() const;

  // Waits until the routine has finished or was stopped (tested once per frame).
  detail::WaitAwaiter operator co_await() const;

  const std::weak_ptr<detail::RoutineState>& state() const { return state_; }

 private:
  std::weak_ptr<detail::RoutineState> state_;
};

// Waits `t` seconds of game time (scaled by the time scale). 0 or less = a later frame.
detail::WaitAwaiter seconds(double t);
// Waits `t` seconds of real time (unaffected by the time scale).
detail::WaitAwaiter real_seconds(double t);
// Waits until the next frame.
detail::WaitAwaiter next_frame();
// Waits until `pred` returns true; it is first tested in the next frame, then once per frame.
detail::WaitAwaiter until(std::function<bool()> pred);

}  // namespace engine
