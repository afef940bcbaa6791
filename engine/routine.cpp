/*
 * Runs coroutines as steps of the frame loop. StartRoutine wraps a routine in a shared
 * RoutineState and runs it to its first wait; awaiting stores a Wait in the frame's promise, and
 * awaiting a child links the two promises. On each RunRoutines pass the scheduler follows those
 * links to the innermost frame, tests its wait and resumes it when ready. Every release goes
 * through FreeRoutine, which postpones it while the routine's own code is executing.
 */
#include "engine/routine.h"

#include "engine/engine.h"

namespace engine {
namespace detail {

Routine RoutinePromise::get_return_object() {
  RoutineCoro h = RoutineCoro::from_promise(*this);
  self = h;
  return Routine(h);
}

// Called when a frame has finished. Unlinking the child first makes the parent the innermost frame
// again before it continues. The child's frame is not freed here: the parent's awaiter still reads
// its value or error and then destroys it. Without a parent, the no-op handle returns control to
// ResumeRoutine.
coro::coroutine_handle<> PromiseBase::Return(PromiseBase& p) noexcept {
  if (PromiseBase* parent = p.parent) {
    parent->child = nullptr;
    return parent->self;
  }
  return coro::noop_coroutine();
}

namespace {

// Turns the length held in `until` into an end time: seconds(3) begun at game time 10 ends at 13.
// Alternatives are converted too, so they all count from the same moment.
void Begin(Wait& w, Engine& e) {
  w.frame = e.frameCount();
  if (w.kind == Wait::Kind::GameTime) w.until += e.time();
  if (w.kind == Wait::Kind::RealTime) w.until += e.unscaledTime();
  for (Wait& alternative : w.any) Begin(alternative, e);
}

}  // namespace

void BeginWait(PromiseBase& p, Wait w) {
  if (p.engine != nullptr) Begin(w, *p.engine);
  p.wait = std::move(w);
}

coro::coroutine_handle<> AttachChild(PromiseBase& parent, PromiseBase& child,
                                     const std::optional<std::pair<double, bool>>& limit) {
  child.engine = parent.engine;
  child.state = parent.state;
  child.parent = &parent;
  parent.child = &child;
  // Clears what an earlier timed child left behind, so that its expiry is not taken for this
  // one's.
  parent.child_deadline = {};
  if (limit && parent.engine != nullptr) {
    Engine& e = *parent.engine;
    Deadline& d = parent.child_deadline;
    d.active = true;
    d.real = limit->second;
    d.frame = e.frameCount();
    // A negative limit counts as 0. A limit of 5 set at time 20 expires at 25, on whichever clock
    // `real` selects.
    d.until = (limit->first > 0 ? limit->first : 0) + (d.real ? e.unscaledTime() : e.time());
  }
  return child.self;
}

WaitAwaiter ToWait(WaitAwaiter w) {
  return w;
}

WaitAwaiter ToWait(const RoutineHandle& h) {
  return h.operator co_await();
}

// The order matters: the awaited thing is alternative 0 and the limit is 1. TimedWaitAwaiter
// reports success for index 0, and Ready prefers the lowest, so a tie counts as in time.
TimedWaitAwaiter TimedWait(double t, bool real, WaitAwaiter w) {
  TimedWaitAwaiter a;
  a.wait.kind = Wait::Kind::Any;
  a.wait.any.push_back(std::move(w.wait));
  a.wait.any.push_back((real ? real_seconds(t) : seconds(t)).wait);
  return a;
}

}  // namespace detail

// The state may already be gone, which also means not running. A routine asked to stop counts as
// stopped even while its current step is still finishing.
bool RoutineHandle::running() const {
  auto s = state_.lock();
  return s && !s->finished && !s->stop_requested;
}

void RoutineHandle::Stop() const {
  auto s = state_.lock();
  if (s && s->engine) s->engine->StopRoutine(*this);
}

detail::WaitAwaiter RoutineHandle::operator co_await() const {
  detail::Wait w;
  w.kind = detail::Wait::Kind::Routine;
  // A weak reference, so waiting does not keep the other routine's state alive; an empty handle
  // ends the wait at the next test.
  w.other = state_;
  return {std::move(w)};
}

detail::WaitAwaiter seconds(double t) {
  detail::Wait w;
  w.kind = detail::Wait::Kind::GameTime;
  // Still a length here; it becomes an end time only when the wait is awaited, in BeginWait.
  w.until = t > 0 ? t : 0;
  return {std::move(w)};
}

detail::WaitAwaiter real_seconds(double t) {
  detail::Wait w;
  w.kind = detail::Wait::Kind::RealTime;
  w.until = t > 0 ? t : 0;
  return {std::move(w)};
}

detail::WaitAwaiter next_frame() {
  detail::Wait w;
  w.kind = detail::Wait::Kind::Frame;
  return {std::move(w)};
}

detail::WaitAwaiter until(std::function<bool()> pred) {
  detail::Wait w;
  w.kind = detail::Wait::Kind::Predicate;
  w.predicate = std::move(pred);
  return {std::move(w)};
}

// ---- the scheduler, part of the engine ----

namespace {

// Only the innermost frame holds a wait to test; the frames above it are suspended on their child.
detail::PromiseBase* Leaf(detail::PromiseBase* top) {
  detail::PromiseBase* p = top;
  while (p->child) p = p->child;
  return p;
}

// Whether a wait has ended; for Any, which alternative (the lowest ready one).
bool Ready(const detail::Wait& w, const Engine& e, int* which) {
  // Keeps even a zero-length wait from ending in the frame it began, so a loop awaiting seconds(0)
  // cannot spin within one frame.
  if (e.frameCount() <= w.frame) return false;
  switch (w.kind) {
    case detail::Wait::Kind::None:
    case detail::Wait::Kind::Frame:
      return true;
    case detail::Wait::Kind::GameTime:
      return e.time() >= w.until;
    case detail::Wait::Kind::RealTime:
      return e.unscaledTime() >= w.until;
    case detail::Wait::Kind::Predicate:
      // An empty predicate counts as ended, rather than blocking the routine forever.
      return !w.predicate || w.predicate();
    case detail::Wait::Kind::Routine: {
      auto other = w.other.lock();
      return !other || other->finished || other->stop_requested;
    }
    case detail::Wait::Kind::Any:
      // Stops at the first ready alternative, so predicates listed after it are not called in this
      // frame.
      for (std::size_t i = 0; i < w.any.size(); ++i) {
        int ignored = -1;
        if (Ready(w.any[i], e, &ignored)) {
          *which = static_cast<int>(i);
          return true;
        }
      }
      return false;
  }
  return false;
}

// The highest frame whose child's time ran out, or nullptr.
detail::PromiseBase* Expired(detail::PromiseBase* top, const Engine& e) {
  // Searches from the outermost frame: when nested limits have both passed, the outer one wins and
  // the whole chain below it is dropped.
  for (detail::PromiseBase* p = top; p != nullptr && p->child != nullptr; p = p->child) {
    const detail::Deadline& d = p->child_deadline;
    if (!d.active || e.frameCount() <= d.frame) continue;
    if ((d.real ? e.unscaledTime() : e.time()) >= d.until) return p;
  }
  return nullptr;
}

}  // namespace

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
  // On each early return the `routine` parameter still owns the frame and frees it.
  if (!routine.valid()) return {};
  if (tearing_down_) return {};
  if (owner.destroyed_ || owner.object_ == nullptr || !owner.object_->activeInHierarchy()) {
    Log("routine not started: the object '" + (owner.object_ ? owner.object_->path() : "") +
        "' is inactive or its component is destroyed");
    return {};
  }
  auto state = std::make_shared<detail::RoutineState>();
  state->engine = this;
  state->owner = &owner;
  detail::RoutineCoro top = routine.release();
  state->top = top;
  state->top_promise = &top.promise();
  // Must be set before the first resume: BeginWait needs the engine to fix end times, and children
  // inherit both pointers.
  state->top_promise->engine = this;
  state->top_promise->state = state.get();
  // Listed before it runs, so StopRoutines called during the first step finds it.
  routines_.push_back(state);
  ResumeRoutine(state);
  return RoutineHandle(state);
}

// Runs one step, from `at` if given (a parent whose child timed out), otherwise from the innermost
// frame.
void Engine::ResumeRoutine(const std::shared_ptr<detail::RoutineState>& state,
                           detail::PromiseBase* at) {
  if (state->finished || !state->top) return;
  detail::PromiseBase* frame = at ? at : Leaf(state->top_promise);
  frame->wait = {};
  // While this is above 0, FreeRoutine only records the request, because a frame must not be
  // destroyed while it executes.
  ++state->running;
  frame->self.resume();
  --state->running;
  if (state->top.done()) {
    // Errors of children were rethrown in their parents, so only one that escaped the top frame
    // arrives here.
    if (auto error = state->top_promise->error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Log(std::string("routine ended by an exception: ") + e.what());
      } catch (...) {
        Log("routine ended by an unknown exception");
      }
    }
    // A normal end takes the same path as a stop, so the line below frees both.
    state->stop_requested = true;
  }
  if (state->stop_requested && state->running == 0) FreeRoutine(*state);
}

void Engine::FreeRoutine(detail::RoutineState& state) {
  if (state.finished) return;
  if (state.running > 0) {
    state.stop_requested = true;
    return;
  }
  // Set before destroying: destructors of the routine's locals may call Stop again, and that call
  // must return at once.
  state.finished = true;
  if (state.top) {
    coro::coroutine_handle<> top = std::exchange(state.top, {});
    state.top_promise = nullptr;
    // Destroying the top frame also destroys the awaiters in it, and each of those destroys its
    // child's frame, down the whole chain.
    top.destroy();
  }
}

void Engine::StopRoutine(const RoutineHandle& handle) {
  auto state = handle.state().lock();
  if (state && state->engine == this) FreeRoutine(*state);
}

void Engine::StopRoutines(Component& owner) {
  // Indexed, with a copied pointer, because freeing a frame runs destructors that could start a
  // routine and reallocate the vector.
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    std::shared_ptr<detail::RoutineState> s = routines_[i];
    if (!s->finished && s->owner == &owner) FreeRoutine(*s);
  }
}

std::size_t Engine::routineCount() const {
  std::size_t n = 0;
  for (const auto& s : routines_) n += (!s->finished && !s->stop_requested) ? 1 : 0;
  return n;
}

void Engine::RunRoutines() {
  // Routines started during this pass are appended beyond `count` and get their first test in a
  // later one.
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::shared_ptr<detail::RoutineState> s = routines_[i];
    if (s->finished) continue;
    Component* owner = s->owner;
    if (owner->destroyed_ || !owner->object_->activeInHierarchy()) {
      // Inactivity ends the routine for good; reactivating the object does not bring it back.
      FreeRoutine(*s);
      continue;
    }
    detail::PromiseBase* leaf = Leaf(s->top_promise);
    // Counted as running: a condition may stop its own routine, which must not free the
    // frame (and the condition) while it is being called.
    bool ready = false;
    int which = -1;
    ++s->running;
    try {
      ready = Ready(leaf->wait, *this, &which);
    } catch (const std::exception& e) {
      Log(std::string("routine condition threw; routine stopped: ") + e.what());
      s->stop_requested = true;
    } catch (...) {
      Log("routine condition threw; routine stopped");
      s->stop_requested = true;
    }
    --s->running;
    if (s->stop_requested) {
      FreeRoutine(*s);
      continue;
    }
    // Readiness is checked before the limits, so a child whose last wait ends in the frame its
    // time runs out can still return in time.
    if (ready) {
      // Stored before resuming, because AnyAwaiter reads it as its result; it is -1 for other
      // kinds of wait.
      leaf->fired = which;
      ResumeRoutine(s);
    } else if (detail::PromiseBase* late = Expired(s->top_promise, *this)) {
      // The child's time ran out: it is unlinked (its awaiter frees it) and the frame that
      // waited for it goes on.
      late->child_deadline.expired = true;
      late->child = nullptr;
      ResumeRoutine(s, late);
    }
  }
  // Removal waits until the loop is over so that the indices stay valid.
  std::erase_if(routines_, [](const auto& s) { return s->finished; });
}

}  // namespace engine
