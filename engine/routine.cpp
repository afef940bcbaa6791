#include "engine/routine.h"

#include "engine/engine.h"

namespace engine {
namespace detail {

Routine RoutinePromise::get_return_object() {
  return Routine(RoutineCoro::from_promise(*this));
}

std::coroutine_handle<> RoutinePromise::FinalAwaiter::await_suspend(RoutineCoro h) noexcept {
  RoutineCoro parent = h.promise().parent;
  if (parent) {
    parent.promise().child = {};
    return parent;
  }
  return std::noop_coroutine();
}

void BeginWait(RoutineCoro h, Wait w) {
  RoutinePromise& p = h.promise();
  Engine* e = p.engine;
  if (e != nullptr) {
    w.frame = e->frameCount();
    if (w.kind == Wait::Kind::GameTime) w.until += e->time();
    if (w.kind == Wait::Kind::RealTime) w.until += e->unscaledTime();
  }
  p.wait = std::move(w);
}

}  // namespace detail

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(detail::RoutineCoro parent) {
  detail::RoutinePromise& cp = child.promise();
  cp.engine = parent.promise().engine;
  cp.state = parent.promise().state;
  cp.parent = parent;
  parent.promise().child = child;
  return child;
}

void Routine::ChildAwaiter::await_resume() {
  if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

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
  w.other = state_;
  return {std::move(w)};
}

detail::WaitAwaiter seconds(double t) {
  detail::Wait w;
  w.kind = detail::Wait::Kind::GameTime;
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
detail::RoutineCoro Leaf(detail::RoutineCoro top) {
  detail::RoutineCoro h = top;
  while (h.promise().child) h = h.promise().child;
  return h;
}
}  // namespace

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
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
  state->top = routine.release();
  state->top.promise().engine = this;
  state->top.promise().state = state.get();
  routines_.push_back(state);
  ResumeRoutine(state);
  return RoutineHandle(state);
}

void Engine::ResumeRoutine(const std::shared_ptr<detail::RoutineState>& state) {
  if (state->finished || !state->top) return;
  detail::RoutineCoro leaf = Leaf(state->top);
  leaf.promise().wait = {};
  ++state->running;
  leaf.resume();
  --state->running;
  if (state->top.done()) {
    if (auto error = state->top.promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Log(std::string("routine ended by an exception: ") + e.what());
      } catch (...) {
        Log("routine ended by an unknown exception");
      }
    }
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
  state.finished = true;
  if (state.top) {
    detail::RoutineCoro top = std::exchange(state.top, {});
    top.destroy();
  }
}

void Engine::StopRoutine(const RoutineHandle& handle) {
  auto state = handle.state().lock();
  if (state && state->engine == this) FreeRoutine(*state);
}

void Engine::StopRoutines(Component& owner) {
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
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::shared_ptr<detail::RoutineState> s = routines_[i];
    if (s->finished) continue;
    Component* owner = s->owner;
    if (owner->destroyed_ || !owner->object_->activeInHierarchy()) {
      FreeRoutine(*s);
      continue;
    }
    detail::RoutineCoro leaf = Leaf(s->top);
    const detail::Wait& w = leaf.promise().wait;
    if (frame_ <= w.frame) continue;
    bool ready = false;
    switch (w.kind) {
      case detail::Wait::Kind::None:
      case detail::Wait::Kind::Frame:
        ready = true;
        break;
      case detail::Wait::Kind::GameTime:
        ready = time_ >= w.until;
        break;
      case detail::Wait::Kind::RealTime:
        ready = unscaled_time_ >= w.until;
        break;
      case detail::Wait::Kind::Predicate: {
        // Counted as running: the condition may stop its own routine, which must not free
        // the frame (and the condition) while it is being called.
        ++s->running;
        try {
          ready = !w.predicate || w.predicate();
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
        break;
      }
      case detail::Wait::Kind::Routine: {
        auto other = w.other.lock();
        ready = !other || other->finished || other->stop_requested;
        break;
      }
    }
    if (ready) ResumeRoutine(s);
  }
  std::erase_if(routines_, [](const auto& s) { return s->finished; });
}

}  // namespace engine
