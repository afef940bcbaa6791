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
//   engine::Task<int> Spin() { co_await engine::seconds(3); co_return 4; }
//   engine::Routine Wheel() {
//     const int slot = co_await Spin();                        // a value from a child
//     const std::size_t which = co_await engine::first_of(engine::until(answered),
//                                                         engine::seconds(10));
//     std::optional<int> again = co_await engine::timeout(5.0, Spin());  // nothing if late
//     const bool in_time = co_await engine::real_timeout(2.0, engine::until(answered));
//   }
//
// Rules:
// - StartCoroutine runs the routine at once up to its first wait; every later resumption
//   happens inside Engine::Tick, in the routine phase after the components' updates.
// - A wait set in frame N ends at the earliest in frame N + 1, whatever its length.
// - A routine whose owner component is destroyed, or whose owner's object becomes inactive
//   in the hierarchy, is dropped: it never resumes and its frame (with its locals, and the
//   frames of the children it awaits) is freed.
// - `co_await other_routine()` runs the other routine (a Routine, or a Task<T> that gives a T)
//   as a child: it starts at once and the parent continues as soon as the child returns (in
//   the same frame). An exception thrown by the child propagates to the parent.
// - `co_await handle` waits (tested once per frame) until an independently started routine
//   has finished or was stopped.
// - `first_of(w0, w1, ...)` waits for whichever of several waits (seconds, real_seconds,
//   next_frame, until, a RoutineHandle) ends first and gives its index; of several ending in
//   the same frame, the lowest index.
// - `timeout(t, x)` / `real_timeout(t, x)` wait for x, giving up after t seconds of game /
//   real time: for a wait, true when it ended in time; for a child Routine, true when it
//   returned in time; for a child Task<T>, its value or nothing. A wait or child that ends in
//   the frame the time runs out counts as in time. A child still running then is dropped
//   (freed, never resumed) and the parent goes on.
// - An exception that leaves a top-level routine ends that routine and is reported through
//   Engine::Log; it never crosses the frame loop.
// - A coroutine lambda must not capture: captures live in the lambda object, not in the
//   coroutine frame. Pass what the routine needs as parameters (they are copied into the frame).

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The coroutine library: <coroutine>, or <experimental/coroutine> where only that exists.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
}  // namespace engine::coro
#endif

// WebAssembly without its tail-call feature (which the browser build's Asyncify cannot
// handle) has no symmetric transfer: there an awaiter resumes the next frame itself, a
// nesting as deep as the routines' own.
#if defined(__EMSCRIPTEN__) && !defined(__wasm_tail_call__)
#define VX_NO_SYMMETRIC_TRANSFER 1
#endif

namespace engine {

class Engine;
class Component;
class Routine;
class RoutineHandle;
template <class T>
class Task;

namespace detail {

struct RoutineState;

// What a suspended routine frame waits for.
struct Wait {
  enum class Kind { None, Frame, GameTime, RealTime, Predicate, Routine, Any };
  Kind kind = Kind::None;
  long long frame = 0;  // the frame in which the wait began
  double until = 0.0;   // for GameTime / RealTime
  std::function<bool()> predicate;
  std::weak_ptr<RoutineState> other;
  std::vector<Wait> any;  // for Any: the alternatives
};

// A limit on how long a frame waits for its child (timeout, real_timeout).
struct Deadline {
  bool active = false;
  bool real = false;
  bool expired = false;
  long long frame = 0;
  double until = 0.0;
};

// The part of every routine frame's promise that the scheduler uses.
struct PromiseBase {
  Engine* engine = nullptr;
  RoutineState* state = nullptr;  // the top-level routine this frame belongs to
  PromiseBase* parent = nullptr;  // the frame awaiting this one, if any
  PromiseBase* child = nullptr;   // the frame this one awaits, if any
  coro::coroutine_handle<> self;
  Wait wait;
  int fired = -1;           // the alternative of an Any wait that ended it
  Deadline child_deadline;  // on the awaited child
  std::exception_ptr error;

  coro::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
#ifdef VX_NO_SYMMETRIC_TRANSFER
    template <class P>
    void await_suspend(coro::coroutine_handle<P> h) noexcept {
      Return(h.promise()).resume();
    }
#else
    template <class P>
    coro::coroutine_handle<> await_suspend(coro::coroutine_handle<P> h) noexcept {
      return Return(h.promise());
    }
#endif
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept {
    return {};
  }
  void unhandled_exception() {
    error = std::current_exception();
  }

  // Where a finished frame continues: its parent, or back to the scheduler.
  static coro::coroutine_handle<> Return(PromiseBase& p) noexcept;
};

struct RoutinePromise : PromiseBase {
  Routine get_return_object();
  void return_void() {}
};

template <class T>
struct TaskPromise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object();
  void return_value(T v) { value.emplace(std::move(v)); }
};

using RoutineCoro = coro::coroutine_handle<RoutinePromise>;

// A running top-level routine, owned by the engine's scheduler.
struct RoutineState {
  Engine* engine = nullptr;
  Component* owner = nullptr;
  coro::coroutine_handle<> top{};
  PromiseBase* top_promise = nullptr;
  bool finished = false;  // done, stopped or dropped; the frame is gone or about to go
  bool stop_requested = false;
  int running = 0;  // > 0 while the routine executes (a frame cannot be freed then)
};

// Marks the frame as waiting; used by the awaiters below.
void BeginWait(PromiseBase& p, Wait w);
// Links `child` under `parent` (and sets the deadline, if any); returns the child to run.
coro::coroutine_handle<> AttachChild(PromiseBase& parent, PromiseBase& child,
                                     const std::optional<std::pair<double, bool>>& limit);

struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(coro::coroutine_handle<P> h) {
    BeginWait(h.promise(), std::move(wait));
  }
  void await_resume() const noexcept {}
};

// first_of and timeout over waits: an Any wait whose result is the alternative that ended it.
struct AnyAwaiter {
  Wait wait;
  PromiseBase* promise = nullptr;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(coro::coroutine_handle<P> h) {
    promise = &h.promise();
    promise->fired = -1;
    BeginWait(*promise, std::move(wait));
  }
  std::size_t await_resume() const noexcept {
    return promise && promise->fired >= 0 ? static_cast<std::size_t>(promise->fired) : 0;
  }
};

struct TimedWaitAwaiter : AnyAwaiter {
  bool await_resume() const noexcept { return AnyAwaiter::await_resume() == 0; }
};

// Runs a child frame: owns it until it is done (or dropped with the awaiting frame).
template <class P>
struct ChildAwaiterBase {
  coro::coroutine_handle<P> child;
  std::optional<std::pair<double, bool>> limit;  // seconds, real time
  PromiseBase* parent = nullptr;

  explicit ChildAwaiterBase(coro::coroutine_handle<P> c,
                            std::optional<std::pair<double, bool>> l = std::nullopt)
      : child(c), limit(l) {}
  ChildAwaiterBase(ChildAwaiterBase&& o) noexcept
      : child(std::exchange(o.child, {})), limit(o.limit), parent(o.parent) {}
  ChildAwaiterBase(const ChildAwaiterBase&) = delete;
  ~ChildAwaiterBase() {
    if (child) child.destroy();
  }
  bool await_ready() const noexcept { return !child || child.done(); }
#ifdef VX_NO_SYMMETRIC_TRANSFER
  template <class Q>
  void await_suspend(coro::coroutine_handle<Q> h) {
    parent = &h.promise();
    AttachChild(*parent, child.promise(), limit).resume();
  }
#else
  template <class Q>
  coro::coroutine_handle<> await_suspend(coro::coroutine_handle<Q> h) {
    parent = &h.promise();
    return AttachChild(*parent, child.promise(), limit);
  }
#endif
  // True when the child was dropped because its time ran out.
  bool TimedOut() {
    if (parent == nullptr) return false;
    const bool expired = parent->child_deadline.expired;
    parent->child_deadline = {};
    return expired;
  }
  void Rethrow() const {
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
  }
};

WaitAwaiter ToWait(WaitAwaiter w);
WaitAwaiter ToWait(const RoutineHandle& h);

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
  struct ChildAwaiter : detail::ChildAwaiterBase<detail::RoutinePromise> {
    using ChildAwaiterBase::ChildAwaiterBase;
    void await_resume() { Rethrow(); }
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter(release()); }

 private:
  detail::RoutineCoro h_{};
};

// A child routine that gives a value to the routine awaiting it: `T v = co_await task;`.
// It runs only as a child (of a Routine or another Task). Move-only; owns its frame.
template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Coro = coro::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Coro h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }

  bool valid() const { return static_cast<bool>(h_); }
  Coro release() { return std::exchange(h_, {}); }

  struct ChildAwaiter : detail::ChildAwaiterBase<promise_type> {
    using detail::ChildAwaiterBase<promise_type>::ChildAwaiterBase;
    T await_resume() {
      this->Rethrow();
      return std::move(*this->child.promise().value);
    }
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter(release()); }

 private:
  Coro h_{};
};

template <class T>
Task<T> detail::TaskPromise<T>::get_return_object() {
  auto h = coro::coroutine_handle<TaskPromise<T>>::from_promise(*this);
  self = h;
  return Task<T>(h);
}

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

// Waits for whichever wait ends first; gives its index (see the rules above).
template <class... W>
detail::AnyAwaiter first_of(W&&... waits) {
  static_assert(sizeof...(W) > 0, "first_of needs at least one wait");
  detail::AnyAwaiter a;
  a.wait.kind = detail::Wait::Kind::Any;
  (a.wait.any.push_back(detail::ToWait(std::forward<W>(waits)).wait), ...);
  return a;
}

namespace detail {
TimedWaitAwaiter TimedWait(double t, bool real, WaitAwaiter w);
}  // namespace detail

// Waits for a wait, at most `t` seconds of game time; true when it ended in time.
inline detail::TimedWaitAwaiter timeout(double t, detail::WaitAwaiter w) {
  return detail::TimedWait(t, false, std::move(w));
}
inline detail::TimedWaitAwaiter timeout(double t, const RoutineHandle& h) {
  return detail::TimedWait(t, false, detail::ToWait(h));
}
// The same in real time.
inline detail::TimedWaitAwaiter real_timeout(double t, detail::WaitAwaiter w) {
  return detail::TimedWait(t, true, std::move(w));
}
inline detail::TimedWaitAwaiter real_timeout(double t, const RoutineHandle& h) {
  return detail::TimedWait(t, true, detail::ToWait(h));
}

namespace detail {

struct TimedRoutineAwaiter : ChildAwaiterBase<RoutinePromise> {
  using ChildAwaiterBase::ChildAwaiterBase;
  bool await_resume() {
    if (TimedOut()) return false;
    Rethrow();
    return true;
  }
};

template <class T>
struct TimedTaskAwaiter : ChildAwaiterBase<TaskPromise<T>> {
  using ChildAwaiterBase<TaskPromise<T>>::ChildAwaiterBase;
  std::optional<T> await_resume() {
    if (this->TimedOut()) return std::nullopt;
    this->Rethrow();
    return std::move(this->child.promise().value);
  }
};

}  // namespace detail

// Runs a child routine, at most `t` seconds of game time; true when it returned in time.
inline detail::TimedRoutineAwaiter timeout(double t, Routine r) {
  return detail::TimedRoutineAwaiter(r.release(), std::make_pair(t, false));
}
inline detail::TimedRoutineAwaiter real_timeout(double t, Routine r) {
  return detail::TimedRoutineAwaiter(r.release(), std::make_pair(t, true));
}
// Runs a child task, at most `t` seconds of game time; its value, or nothing when late.
template <class T>
detail::TimedTaskAwaiter<T> timeout(double t, Task<T> task) {
  return detail::TimedTaskAwaiter<T>(task.release(), std::make_pair(t, false));
}
template <class T>
detail::TimedTaskAwaiter<T> real_timeout(double t, Task<T> task) {
  return detail::TimedTaskAwaiter<T>(task.release(), std::make_pair(t, true));
}

}  // namespace engine
