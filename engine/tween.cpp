/*
 * Animates values over time. A factory wraps a getter and a setter in a tween bound to a game
 * object or component and hands it to the engine's TweenManager, which advances its top-level
 * tweens after LateUpdate. Goto turns a position into a cycle and a time within it, GotoCycle
 * applies yoyo and easing, and GotoLocal writes the value or, in a sequence, moves the children.
 * Handles lock the shared state on each call and do nothing once it is gone. Delay and loops must
 * be set before a tween joins a sequence, which records its length on insertion.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/render.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Eases

float EaseValue(Ease ease, float t) {
  constexpr float kPi = 3.14159265358979323846f;
  constexpr float kBack = 1.70158f;
  // Both ends return exact values here, so a finished tween lands on its target without rounding
  // error from the formulas below.
  if (!(t > 0.0f)) return 0.0f;  // also NaN
  if (t >= 1.0f) return 1.0f;
  // Four parabolas that meet at height 1. At x = 2 / 2.75 the second gives 7.5625 * (0.5 / 2.75)^2
  // + 0.75 = 0.25 + 0.75 = 1, and the last one reaches 1 at x = 1.
  auto out_bounce = [](float x) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (x < 1.0f / d) return n * x * x;
    if (x < 2.0f / d) {
      x -= 1.5f / d;
      return n * x * x + 0.75f;
    }
    if (x < 2.5f / d) {
      x -= 2.25f / d;
      return n * x * x + 0.9375f;
    }
    x -= 2.625f / d;
    return n * x * x + 0.984375f;
  };
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    // The back eases leave the range 0 to 1: at t = 0.5 this gives 0.3377 - 0.4254, about -0.088.
    // Code that takes the fraction must accept values outside the range.
    case Ease::InBack:
      return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      constexpr float c = kBack * 1.525f;
      return t < 0.5f
                 ? (std::pow(2.0f * t, 2.0f) * ((c + 1.0f) * 2.0f * t - c)) / 2.0f
                 : (std::pow(2.0f * t - 2.0f, 2.0f) * ((c + 1.0f) * (t * 2.0f - 2.0f) + c) + 2.0f) /
                       2.0f;
    }
    case Ease::InBounce:
      // The bounce played from its other end: time and value are both mirrored.
      return 1.0f - out_bounce(1.0f - t);
    case Ease::OutBounce:
      return out_bounce(t);
    case Ease::OutElastic:
      // A sine whose swing shrinks as 2^(-10t), around the target 1. At t = 0.15 the sine is 1 and
      // the result about 1.35, well past the end.
      return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) +
             1.0f;
  }
  return t;
}

namespace detail {

namespace {

// Turns negative, NaN and infinite times into 0, so the lengths built from them stay finite and
// the clamps in Goto and Move get valid bounds.
float Clean(float seconds) {
  return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

}  // namespace

// What a tween is bound to; it is dropped when that goes.
struct Binding {
  WeakRef<GameObject> object;
  WeakRef<Component> component;
  // Used for comparison with KillOf's target and as a mark that something was bound. It is not
  // dereferenced, so it may outlive the object.
  const Object* id = nullptr;

  // A component counts as gone when its game object is destroyed as well. A component binding
  // leaves object empty, so once its reference yields nothing the second test fails too and the
  // result is false.
  bool alive() const {
    if (id == nullptr) return false;
    if (const Component* c = component.get()) {
      return !c->destroyed() && !c->gameObject().destroyed();
    }
    if (const GameObject* o = object.get()) return !o->destroyed();
    return false;
  }
};

class TweenManager;

// Holds the playback state and the position arithmetic shared by value tweens and sequences. A
// subclass supplies the length of one cycle and the way to show a moment within it.
class TweenBase {
 public:
  TweenBase(Engine& engine, Binding binding)
      : engine_(&engine), binding_(std::move(binding)), created_frame_(engine.frameCount()) {}
  virtual ~TweenBase() = default;
  TweenBase(const TweenBase&) = delete;
  TweenBase& operator=(const TweenBase&) = delete;

  // One cycle.
  virtual float Duration() const = 0;
  // Moves to a time in one cycle (`time` eased, `fraction` = time / duration eased).
  virtual void GotoLocal(float time, float fraction, bool fire) = 0;
  // Back to the start of a cycle (for a restarted loop); sequences reset their children.
  virtual void EnterCycleForward() {}
  virtual void EnterCycleBackward() {}
  // This tween's binding and those of everything inside it.
  virtual bool AllAlive() const { return binding_.alive(); }
  // Called at the end of ResetToStart, for state that must be cleared along with the position.
  virtual void ResetMarks() {}

  // The delay counts once, not per loop: delay 1, duration 2 and 3 loops make 7. Endless tweens
  // have infinite length, so playing forward does not reach their end.
  float FullLength() const {
    if (loops_ < 0) return std::numeric_limits<float>::infinity();
    return delay_ + Duration() * static_cast<float>(loops_);
  }

  // Moves to a position in [0, FullLength()].
  void Goto(float p, bool fire) {
    p = std::clamp(p, 0.0f, FullLength());
    position_ = p;
    if (p < delay_) {
      // A tween that has not started shows nothing during its delay, so its start value is read
      // when the delay is over and not before.
      if (cycle_ >= 0) {
        // Back into the delay: show the start.
        GotoCycle(0, 0.0f, false);
        cycle_ = 0;
      }
      return;
    }
    const float d = Duration();
    const float q = p - delay_;
    int cycle = 0;
    float local = 0.0f;
    // There is no cycle length to divide by. The last cycle is chosen, and GotoCycle uses fraction
    // 1 for it, so an instant tween shows its end value.
    if (d <= 0.0f) {
      cycle = loops_ < 0 ? 0 : loops_ - 1;
      local = 0.0f;
    } else {
      const double c = std::floor(static_cast<double>(q) / d);
      // Capped before the cast, because converting a double outside the int range is undefined.
      cycle = c > 1e9 ? 1000000000 : static_cast<int>(c);
      local = q - static_cast<float>(cycle) * d;
      // The very end belongs to the last cycle. With d = 2, 3 loops and q = 6, c is 3; this makes
      // it cycle 2 at local 2, the end of the third run and not the start of a fourth.
      if (loops_ >= 0 && cycle >= loops_) {
        cycle = loops_ - 1;
        local = d;
      }
      // The float subtraction above can land slightly outside the cycle.
      local = std::clamp(local, 0.0f, d);
    }
    if (cycle_ < 0) cycle_ = 0;  // the first move starts in the first cycle
    if (cycle > cycle_) {
      // Finish the cycles passed over (at most the last one matters besides callbacks).
      int from = cycle_;
      // After a long frame at most two passed cycles are replayed: going from 0 to 10 finishes 8
      // and 9 and then shows 10. Sequence callbacks in the cycles left out do not run.
      if (cycle - from > 2) from = cycle - 2;
      for (int k = from; k < cycle; ++k) {
        GotoCycle(k, d, fire);
        // A restarted loop puts the children back to their start before the next cycle. A yoyo
        // loop leaves them at the end, where its next cycle begins.
        if (loop_type_ == LoopType::Restart) EnterCycleForward();
      }
    } else if (cycle < cycle_) {
      int from = cycle_;
      if (from - cycle > 2) from = cycle + 2;
      for (int k = from; k > cycle; --k) {
        // Walking back shows the start of each cycle that is left, and callbacks stay silent.
        GotoCycle(k, 0.0f, false);
        if (loop_type_ == LoopType::Restart) EnterCycleBackward();
      }
    }
    cycle_ = cycle;
    GotoCycle(cycle, local, fire);
  }

  void GotoCycle(int cycle, float local, bool fire) {
    const float d = Duration();
    float l = local;
    // Odd yoyo cycles run the clock in reverse: with d = 2, local 0.5 becomes 1.5. The ease is
    // applied to the mirrored time, so the way back retraces the same curve.
    if (loop_type_ == LoopType::Yoyo && cycle % 2 == 1) l = d - local;
    const float fraction = d > 0.0f ? EaseValue(ease_, l / d) : 1.0f;
    // The time is eased as well: halfway through d = 2 with OutQuad the fraction is 0.75 and the
    // time 1.5. A sequence therefore runs its whole timeline through its ease.
    GotoLocal(d * fraction, fraction, fire);
  }

  // Back to position 0 showing the start; marks the tween as not started.
  void ResetToStart() {
    // A tween that has shown nothing is left alone; moving it could make it read its start value
    // too early.
    if (cycle_ >= 0) {
      Goto(0.0f, false);
      GotoCycle(0, 0.0f, false);
    }
    // Set after the moves, since Goto stores a cycle of its own.
    cycle_ = -1;
    position_ = 0.0f;
    ResetMarks();
  }

  void Report(const std::string& what) const { engine_->Log("tween: " + what); }
  // Keeps exceptions of user callbacks from reaching the frame loop: they are logged and the tween
  // goes on. An unset callback is skipped.
  void Call(const std::function<void()>& fn, const char* what) {
    if (!fn) return;
    try {
      fn();
    } catch (const std::exception& e) {
      Report(std::string(what) + " callback failed: " + e.what());
    } catch (...) {
      Report(std::string(what) + " callback failed");
    }
  }

  Engine* engine_;
  Binding binding_;
  // Update leaves a tween alone in the frame it was made in.
  long long created_frame_;
  float delay_ = 0.0f;
  int loops_ = 1;
  LoopType loop_type_ = LoopType::Restart;
  Ease ease_ = Ease::OutQuad;
  bool auto_kill_ = true;
  bool ignore_time_scale_ = false;
  bool relative_ = false;
  bool from_ = false;

  float position_ = 0.0f;
  int cycle_ = -1;  // the cycle last shown; -1 = not started
  bool backwards_ = false;
  bool playing_ = true;
  bool complete_ = false;
  bool killed_ = false;
  // Set by Sequence::Add. From then on the sequence moves this tween, its item keeps it alive, and
  // the manager drops it from its own list.
  SequenceImpl* parent_ = nullptr;

  std::function<void()> on_complete_;
  std::function<void()> on_rewind_;
  std::function<void()> on_update_;
};

namespace {

template <class T>
T Lerp(const T& a, const T& b, float t) {
  return T::Lerp(a, b, t);
}
template <>
float Lerp<float>(const float& a, const float& b, float t) {
  // float has no static Lerp for the general template to call, hence this version.
  return a + (b - a) * t;
}
template <class T>
T Add(const T& a, const T& b) {
  return a + b;
}
template <>
Color Add<Color>(const Color& a, const Color& b) {
  // Adds alpha too and clamps nothing, so a relative colour can pass 1 in a channel.
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

}  // namespace

template <class T>
class Tweener : public TweenBase {
 public:
  Tweener(Engine& engine, Binding binding, std::function<T()> get, std::function<void(T)> set, T to,
          float duration)
      : TweenBase(engine, std::move(binding)),
        get_(std::move(get)),
        set_(std::move(set)),
        to_(to),
        duration_(Clean(duration)) {}

  float Duration() const override { return duration_; }

  void GotoLocal(float /*time*/, float fraction, bool /*fire*/) override {
    // The getters and setters built by the factories hold plain pointers, so the binding must be
    // tested before either is called.
    if (!binding_.alive()) return;
    // The ends are fixed the first time the tween shows something, so a later tween in a sequence
    // starts from what the earlier ones left. They stay fixed through a restart, and SetRelative
    // or From has no effect after this point.
    if (!captured_) {
      const T current = get_();
      const T given = relative_ ? Add(current, to_) : to_;
      // With current 10 and to_ 5, a relative tween runs from 10 to 15, and From turns that into
      // 15 to 10. From without relative runs from 5 to 10.
      start_ = from_ ? given : current;
      end_ = from_ ? current : given;
      captured_ = true;
    }
    set_(Lerp(start_, end_, fraction));
  }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T to_;
  T start_{};
  T end_{};
  float duration_;
  bool captured_ = false;
};

class SequenceImpl : public TweenBase {
 public:
  // The length is taken once, at insertion. Changing the child's delay or loops later would not
  // move the items behind it, which is why Free refuses that.
  struct Item {
    float start = 0.0f;
    float length = 0.0f;
    std::shared_ptr<TweenBase> tween;
    std::function<void()> callback;
    bool reached = false;
  };

  using TweenBase::TweenBase;

  float Duration() const override { return end_; }

  // One lost object inside the sequence ends the whole sequence. Children that were killed on
  // purpose are not counted.
  bool AllAlive() const override {
    if (!binding_.alive()) return false;
    for (const Item& item : items_) {
      if (item.tween && !item.tween->killed_ && !item.tween->AllAlive()) return false;
    }
    return true;
  }

  void ResetMarks() override {
    // Below zero, so that a callback at time 0 can fire again after a restart.
    mark_ = -1.0f;
    cur_ = 0.0f;
    for (Item& item : items_) {
      // Children that were not reached have shown nothing and need no reset.
      if (item.tween && item.reached) item.tween->ResetToStart();
      item.reached = false;
    }
  }

  void EnterCycleForward() override {
    Move(0.0f, false);
    // Move has just set the mark to 0, which would silence a callback at time 0 in the new cycle.
    mark_ = -1.0f;
  }
  // A cycle entered from behind is first brought to its end, so there is something to play back
  // from.
  void EnterCycleBackward() override { Move(end_, false); }

  void GotoLocal(float time, float /*fraction*/, bool fire) override { Move(time, fire); }

  void Insert(float at, std::shared_ptr<TweenBase> tween, std::function<void()> callback) {
    Item item;
    item.start = at;
    item.length = tween ? tween->FullLength() : 0.0f;
    // The sequence grows only when the item reaches past its end: with end 2, a tween of length 3
    // inserted at 1 makes it 4.
    end_ = std::max(end_, at + item.length);
    item.tween = std::move(tween);
    item.callback = std::move(callback);
    // Keep the items ordered by start; equal starts keep the order they were added in.
    auto pos = std::upper_bound(items_.begin(), items_.end(), at,
                                [](float t, const Item& i) { return t < i.start; });
    items_.insert(pos, std::move(item));
    last_start_ = at;
  }

  // Moving all items by the same amount keeps their order. Prepend also passes a negative amount,
  // to undo its own shift.
  void Shift(float by) {
    for (Item& item : items_) item.start += by;
    end_ += by;
    last_start_ += by;
  }

  // Lengthens the timeline without an item, which is how trailing pauses are made.
  void ExtendTo(float end) { end_ = std::max(end_, end); }
  float end() const { return end_; }
  float lastStart() const { return last_start_; }
  const std::vector<Item>& items() const { return items_; }

 private:
  void Move(float target, bool fire) {
    target = std::clamp(target, 0.0f, end_);
    if (target >= cur_) {
      // Callbacks see the timeline at their own time: move up to each, then run it.
      if (fire) {
        // Indexed, because a callback may insert items, and a reallocation would invalidate
        // iterators and references.
        for (std::size_t i = 0; i < items_.size(); ++i) {
          if (!items_[i].callback) continue;
          const float at = items_[i].start;
          if (at <= mark_ || at > target) continue;
          MoveTweensForward(at, fire);
          auto cb = items_[i].callback;  // the callback may change the timeline
          mark_ = at;
          Call(cb, "sequence");
          // The callback may have killed the sequence or destroyed its owner; the children are
          // then left where they are.
          if (killed_ || !binding_.alive()) return;
        }
      }
      MoveTweensForward(target, fire);
    } else {
      // Runs from the last item to the first. When two tweens drive the same property, the earlier
      // one then writes last and its value is the one that remains.
      for (std::size_t i = items_.size(); i-- > 0;) {
        Item& item = items_[i];
        if (!item.tween || item.tween->killed_ || !item.reached) continue;
        if (target < item.start) {
          // Before the tween's time it shows its start, even an instant one.
          item.tween->Goto(0.0f, false);
          item.tween->GotoLocal(0.0f, 0.0f, false);
        } else {
          item.tween->Goto(std::min(target - item.start, item.length), false);
        }
      }
    }
    mark_ = target;
    cur_ = target;
  }

  void MoveTweensForward(float target, bool fire) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      Item& item = items_[i];
      if (!item.tween || item.tween->killed_ || target < item.start) continue;
      // An item that has been passed is held at its full length, so a long frame still brings it
      // to its end.
      const float p = std::min(target - item.start, item.length);
      // A finished child is not written again, or it would overwrite a later tween of the same
      // property. The reached test lets the first visit through even when p is 0, as the start
      // value must be read then.
      if (item.reached && item.tween->position_ == p) continue;
      item.reached = true;
      item.tween->Goto(p, fire);
    }
  }

  std::vector<Item> items_;
  float end_ = 0.0f;
  float last_start_ = 0.0f;
  float mark_ = -1.0f;  // callbacks after this time and up to the target fire
  // The time last shown; Move compares the target with it to choose the direction.
  float cur_ = 0.0f;
};

// The tweens of one engine, advanced once per frame by the runner component.
class TweenManager {
 public:
  // The engine's "tweens" frame service advances the tweens after LateUpdate.
  explicit TweenManager(Engine& engine) : engine_(engine) {
    if (engine_.HasFrameService("tweens")) return;
    // The manager is looked up each frame instead of being captured, so the service does nothing
    // when there is none.
    engine_.AddFrameService("tweens", FramePoint::AfterLateUpdate, [&engine] {
      if (auto* m = engine.FindService<TweenManager>()) m->Update();
    });
  }
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  void Add(const std::shared_ptr<TweenBase>& tween) { active_.push_back(tween); }

  void Update() {
    // Callbacks may create tweens, which changes active_. The copy keeps the iteration valid and
    // the tweens alive until the loop ends.
    const auto snapshot = active_;
    for (const auto& t : snapshot) {
      if (t->killed_ || t->parent_ != nullptr) continue;
      if (!t->AllAlive()) {
        t->killed_ = true;  // dropped with its object: no callbacks
        continue;
      }
      // A new tween waits for the next frame, so it does not start with a time step that passed
      // before it existed.
      if (t->created_frame_ >= engine_.frameCount() || !t->playing_) continue;
      const double dt = t->ignore_time_scale_ ? engine_.unscaledDeltaTime() : engine_.deltaTime();
      try {
        Advance(*t, static_cast<float>(dt));
      } catch (const std::exception& e) {
        // Errors from getters and setters arrive here, as Call deals with those from callbacks.
        // Such a tween is stopped, since it would probably fail again each frame.
        t->Report(std::string("stopped after an error: ") + e.what());
        t->killed_ = true;
      } catch (...) {
        t->Report("stopped after an error");
        t->killed_ = true;
      }
    }
    // Killed tweens are removed here in one go, so code elsewhere must check killed_ while they
    // are still listed.
    std::erase_if(active_, [](const auto& t) { return t->killed_ || t->parent_ != nullptr; });
  }

  // Moves one step and stops exactly at the end: position 1.95 plus 0.1 with a length of 2 gives 2
  // and done. After each place where user code can run, the state is tested again before it is
  // used.
  static void Advance(TweenBase& t, float dt) {
    if (!t.backwards_) {
      const float full = t.FullLength();
      float p = t.position_ + dt;
      const bool done = p >= full;
      if (done) p = full;
      t.Goto(p, true);
      if (t.killed_ || !t.AllAlive()) return;
      t.Call(t.on_update_, "update");
      // The update callback may have rewound or reversed the tween, in which case it has not
      // finished after all.
      if (done && !t.killed_ && !t.backwards_ && t.position_ >= full) Finish(t);
    } else {
      float p = t.position_ - dt;
      const bool done = p <= 0.0f;
      if (done) p = 0.0f;
      // Sequence callbacks do not run while playing backwards.
      t.Goto(p, false);
      if (t.killed_ || !t.AllAlive()) return;
      t.Call(t.on_update_, "update");
      if (done && !t.killed_ && t.backwards_ && t.position_ <= 0.0f) {
        // Reaching the start only stops the tween. Auto-kill does not apply, so it can be played
        // forward again.
        t.playing_ = false;
        t.Call(t.on_rewind_, "rewind");
      }
    }
  }

  static void Finish(TweenBase& t) {
    // Both flags are set before the callback. A Restart inside it clears complete_ and sets
    // playing_, and that must not be overwritten afterwards.
    t.complete_ = true;
    t.playing_ = false;
    t.Call(t.on_complete_, "completion");
    // A completion callback may have restarted it.
    if (t.auto_kill_ && t.complete_) t.killed_ = true;
  }

  int Count() const {
    int n = 0;
    for (const auto& t : active_) n += (!t->killed_ && t->parent_ == nullptr) ? 1 : 0;
    return n;
  }

  // Matches the exact object a tween was bound to: a game object as target leaves tweens bound to
  // its components alone. Tweens inside a sequence are skipped and not counted.
  int KillOf(const Object* target, bool complete) {
    int n = 0;
    const auto snapshot = active_;
    for (const auto& t : snapshot) {
      if (t->killed_ || t->parent_ != nullptr || t->binding_.id != target) continue;
      // Does nothing for an endless tween, which is then just killed.
      if (complete) Tween(t).Complete();
      t->killed_ = true;
      ++n;
    }
    return n;
  }

 private:
  Engine& engine_;
  std::vector<std::shared_ptr<TweenBase>> active_;
};

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Handles

namespace {

using detail::TweenBase;

// Creates the manager on first use. Queries such as TweenCount look it up without creating it.
detail::TweenManager& ManagerOf(Engine& engine) {
  if (auto* m = engine.FindService<detail::TweenManager>()) return *m;
  return engine.EmplaceService<detail::TweenManager>(engine);
}

detail::Binding BindTo(GameObject& o) {
  detail::Binding b;
  b.object = WeakRef<GameObject>(&o);
  b.id = &o;
  return b;
}

detail::Binding BindTo(Component& c) {
  detail::Binding b;
  b.component = WeakRef<Component>(&c);
  b.id = &c;
  return b;
}

template <class T>
Tween Make(Engine& engine, detail::Binding binding, std::function<T()> get,
           std::function<void(T)> set, T to, float duration) {
  auto t = std::make_shared<detail::Tweener<T>>(engine, std::move(binding), std::move(get),
                                                std::move(set), to, duration);
  // The manager's list is what keeps the tween alive once this function returns.
  ManagerOf(engine).Add(t);
  return Tween(t);
}

// Refuses changes of a tween's timing once it is inside a sequence.
bool Free(const std::shared_ptr<TweenBase>& t, const char* what) {
  // An empty handle is refused without a report, so callers can pass the result of lock()
  // unchecked.
  if (!t) return false;
  if (t->parent_ != nullptr) {
    t->Report(std::string(what) + " refused: the tween is inside a sequence, which drives it");
    return false;
  }
  return true;
}

}  // namespace

bool Tween::valid() const {
  auto t = lock();
  return t && !t->killed_;
}

bool Tween::isPlaying() const {
  auto t = lock();
  return t && !t->killed_ && t->playing_;
}

bool Tween::isComplete() const {
  auto t = lock();
  // Unlike valid(), this does not test killed_, so an auto-killed tween still reads as complete
  // for as long as its state exists.
  return t && t->complete_;
}

bool Tween::isBackwards() const {
  auto t = lock();
  return t && t->backwards_;
}

float Tween::duration() const {
  auto t = lock();
  return t ? t->Duration() : 0.0f;
}

float Tween::elapsed() const {
  auto t = lock();
  // Counts from the start of the delay and across loops, while duration() covers one cycle without
  // the delay.
  return t ? t->position_ : 0.0f;
}

Tween& Tween::SetEase(Ease ease) {
  if (auto t = lock()) t->ease_ = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (auto t = lock(); Free(t, "SetDelay")) t->delay_ = detail::Clean(seconds);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto t = lock(); Free(t, "SetLoops")) {
    // Any negative count means endless, and 0 is raised to 1.
    t->loops_ = loops < 0 ? -1 : std::max(loops, 1);
    t->loop_type_ = type;
  }
  return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
  if (auto t = lock()) t->auto_kill_ = autoKill;
  return *this;
}

Tween& Tween::SetIgnoreTimeScale(bool ignore) {
  // Read by the manager for the tweens it advances itself; inside a sequence the setting of the
  // outermost sequence decides.
  if (auto t = lock()) t->ignore_time_scale_ = ignore;
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (auto t = lock()) t->relative_ = relative;
  return *this;
}

Tween& Tween::From() {
  if (auto t = lock()) t->from_ = true;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (auto t = lock()) t->on_complete_ = std::move(callback);
  return *this;
}

Tween& Tween::OnRewind(std::function<void()> callback) {
  if (auto t = lock()) t->on_rewind_ = std::move(callback);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
  if (auto t = lock()) t->on_update_ = std::move(callback);
  return *this;
}

void Tween::Kill(bool complete) {
  auto t = lock();
  if (!t || t->killed_) return;
  // Inside a sequence the tween is just marked, and the sequence skips it from then on while its
  // time slot remains.
  if (complete && t->parent_ == nullptr) Complete();
  t->killed_ = true;
}

void Tween::Complete() {
  auto t = lock();
  if (!t || t->killed_ || !Free(t, "Complete")) return;
  // An endless tween has no end to jump to.
  if (t->loops_ < 0 || !t->AllAlive()) return;
  // Finishing is a forward move, even for a tween that was playing backwards.
  t->backwards_ = false;
  t->Goto(t->FullLength(), true);
  if (t->killed_ || !t->AllAlive()) return;
  detail::TweenManager::Finish(*t);
}

void Tween::Pause() {
  if (auto t = lock(); Free(t, "Pause")) t->playing_ = false;
}

void Tween::Play() {
  auto t = lock();
  if (!Free(t, "Play") || t->killed_) return;
  // A finished tween has nothing left to play, and neither has a reversed one that is back at 0.
  // Restart or a change of direction is needed first.
  if (!t->backwards_ && t->complete_) return;
  if (t->backwards_ && t->position_ <= 0.0f) return;
  t->playing_ = true;
}

void Tween::PlayForward() {
  auto t = lock();
  if (!Free(t, "PlayForward") || t->killed_) return;
  t->backwards_ = false;
  if (!t->complete_) t->playing_ = true;
}

void Tween::PlayBackwards() {
  auto t = lock();
  if (!Free(t, "PlayBackwards") || t->killed_) return;
  t->backwards_ = true;
  // Lets the tween complete a second time. A finished tween gets this far only with auto-kill off,
  // because a killed one has returned above.
  t->complete_ = false;
  if (t->position_ > 0.0f) t->playing_ = true;
}

void Tween::Restart() {
  auto t = lock();
  if (!Free(t, "Restart") || t->killed_ || !t->AllAlive()) return;
  // Shows the start value at once; a delay then runs again from its beginning.
  t->ResetToStart();
  t->backwards_ = false;
  t->complete_ = false;
  t->playing_ = true;
}

void Tween::Rewind() {
  auto t = lock();
  if (!Free(t, "Rewind") || t->killed_ || !t->AllAlive()) return;
  // Like Restart, but left paused. OnRewind is not called, as it belongs to playing backwards to
  // the start.
  t->ResetToStart();
  t->backwards_ = false;
  t->complete_ = false;
  t->playing_ = false;
}

// ---------------------------------------------------------------------------------------------
// Sequences

bool Sequence::Add(float time, const Tween& tween, const char* what) {
  auto self = std::static_pointer_cast<detail::SequenceImpl>(lock());
  if (!self || self->killed_) return false;
  auto child = tween.impl().lock();
  if (!child || child->killed_) {
    self->Report(std::string(what) + ": the tween is gone");
    return false;
  }
  if (child->parent_ != nullptr) {
    self->Report(std::string(what) + ": the tween is already inside a sequence");
    return false;
  }
  // Walks up through the enclosing sequences. Testing self alone would miss an outer sequence
  // being added to one nested inside it, which would make a cycle of owners.
  for (const TweenBase* p = self.get(); p != nullptr; p = p->parent_) {
    if (p == child.get()) {
      self->Report(std::string(what) + ": a sequence cannot contain itself");
      return false;
    }
  }
  if (child->engine_ != self->engine_) {
    self->Report(std::string(what) + ": the tween belongs to another engine");
    return false;
  }
  // An infinite child would make the end of the sequence infinite, and nothing could be appended
  // after it.
  if (child->loops_ < 0) {
    self->Report(std::string(what) + ": endless loops inside a sequence run once");
    child->loops_ = 1;
  }
  child->parent_ = self.get();
  // A child paused earlier would otherwise go on reporting itself as paused, although the sequence
  // moves it.
  child->playing_ = true;
  self->Insert(time, child, nullptr);
  return true;
}

Sequence& Sequence::Append(const Tween& tween) {
  if (auto self = std::static_pointer_cast<detail::SequenceImpl>(lock())) {
    Add(self->end(), tween, "Append");
  }
  return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
  if (auto self = std::static_pointer_cast<detail::SequenceImpl>(lock())) {
    // Starts with the item added last, even if that was a callback or an insert. With A (2 s) and
    // then B appended, a joined C starts at 2 together with B.
    Add(self->lastStart(), tween, "Join");
  }
  return *this;
}

Sequence& Sequence::Insert(float time, const Tween& tween) {
  Add(detail::Clean(time), tween, "Insert");
  return *this;
}

Sequence& Sequence::Prepend(const Tween& tween) {
  auto self = std::static_pointer_cast<detail::SequenceImpl>(lock());
  if (!self) return *this;
  auto child = tween.impl().lock();
  float len = child ? child->FullLength() : 0.0f;
  if (!std::isfinite(len)) len = child->delay_ + child->Duration();  // it will run once
  // Room is made first: prepending a 2 s tween moves an item at 0 to 2, and the new one then goes
  // in at 0. If Add refuses it, the shift is taken back.
  self->Shift(len);
  if (!Add(0.0f, tween, "Prepend")) self->Shift(-len);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (auto self = std::static_pointer_cast<detail::SequenceImpl>(lock())) {
    self->ExtendTo(self->end() + detail::Clean(seconds));
  }
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (auto self = std::static_pointer_cast<detail::SequenceImpl>(lock())) {
    self->Shift(detail::Clean(seconds));
  }
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  if (auto self = std::static_pointer_cast<detail::SequenceImpl>(lock())) {
    // Takes no time, so the end stays where it is and a tween appended next starts at the same
    // moment.
    self->Insert(self->end(), nullptr, std::move(callback));
  }
  return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> callback) {
  if (auto self = std::static_pointer_cast<detail::SequenceImpl>(lock())) {
    const float at = detail::Clean(time);
    self->Insert(at, nullptr, std::move(callback));
    self->ExtendTo(at);
  }
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Factories

Tween DoMove(GameObject& o, Vec3 to, float duration) {
  GameObject* p = &o;
  return Make<Vec3>(
      o.engine(), BindTo(o), [p] { return p->position(); }, [p](Vec3 v) { p->SetPosition(v); }, to,
      duration);
}

namespace {

// A tween of one axis of a position that `get` reads and `set` writes.
Tween AxisTween(GameObject& o, Vec3 (GameObject::*get)() const, void (GameObject::*set)(Vec3),
                float Vec3::*axis, float to, float duration) {
  GameObject* p = &o;
  return Make<float>(
      o.engine(), BindTo(o), [p, get, axis] { return (p->*get)().*axis; },
      [p, get, set, axis](float v) {
        // The vector is read afresh for each write and one axis replaced, so separate X and Y
        // tweens can run on the same object.
        Vec3 w = (p->*get)();
        w.*axis = v;
        (p->*set)(w);
      },
      to, duration);
}

}  // namespace

Tween DoMoveX(GameObject& o, float to, float duration) {
  return AxisTween(o, &GameObject::position, &GameObject::SetPosition, &Vec3::x, to, duration);
}

Tween DoMoveY(GameObject& o, float to, float duration) {
  return AxisTween(o, &GameObject::position, &GameObject::SetPosition, &Vec3::y, to, duration);
}

Tween DoLocalMove(GameObject& o, Vec3 to, float duration) {
  GameObject* p = &o;
  return Make<Vec3>(
      o.engine(), BindTo(o), [p] { return p->localPosition(); },
      [p](Vec3 v) { p->SetLocalPosition(v); }, to, duration);
}

Tween DoLocalMoveX(GameObject& o, float to, float duration) {
  return AxisTween(o, &GameObject::localPosition, &GameObject::SetLocalPosition, &Vec3::x, to,
                   duration);
}

Tween DoLocalMoveY(GameObject& o, float to, float duration) {
  return AxisTween(o, &GameObject::localPosition, &GameObject::SetLocalPosition, &Vec3::y, to,
                   duration);
}

Tween DoScale(GameObject& o, Vec3 to, float duration) {
  GameObject* p = &o;
  return Make<Vec3>(
      o.engine(), BindTo(o), [p] { return p->localScale(); }, [p](Vec3 v) { p->SetLocalScale(v); },
      to, duration);
}

Tween DoScale(GameObject& o, float to, float duration) {
  // Scales all three axes alike, z included.
  return DoScale(o, Vec3(to, to, to), duration);
}

// Interpolates the plain number of degrees and takes no shorter way round: from 350 to 10 it turns
// back through 340 degrees.
Tween DoRotate(GameObject& o, float toDegrees, float duration) {
  GameObject* p = &o;
  return Make<float>(
      o.engine(), BindTo(o), [p] { return p->localRotation(); },
      [p](float v) { p->SetLocalRotation(v); }, toDegrees, duration);
}

Tween DoSize(GameObject& o, Vec2 to, float duration) {
  GameObject* p = &o;
  return Make<Vec2>(
      o.engine(), BindTo(o), [p] { return p->size(); }, [p](Vec2 v) { p->SetSize(v); }, to,
      duration);
}

Tween DoFade(Component& c, float to, float duration) {
  // The ability to fade is looked up once, here. On failure the caller gets an empty handle, on
  // which the chained setters do nothing.
  auto* f = dynamic_cast<IFadable*>(&c);
  if (f == nullptr) {
    c.engine().Log("tween: DoFade on a component that cannot fade");
    return {};
  }
  return Make<float>(
      c.engine(), BindTo(c), [f] { return f->alpha(); }, [f](float a) { f->SetAlpha(a); }, to,
      duration);
}

Tween DoColor(Component& c, Color to, float duration) {
  auto* f = dynamic_cast<IColored*>(&c);
  if (f == nullptr) {
    c.engine().Log("tween: DoColor on a component without a colour");
    return {};
  }
  return Make<Color>(
      c.engine(), BindTo(c), [f] { return f->color(); }, [f](Color v) { f->SetColor(v); }, to,
      duration);
}

Tween DoFloat(Component& owner, std::function<float()> get, std::function<void(float)> set,
              float to, float duration) {
  // The owner decides just how long the tween lives. Whatever the two functions capture must stay
  // valid for as long as the owner does.
  return Make<float>(owner.engine(), BindTo(owner), std::move(get), std::move(set), to, duration);
}

Tween DoFloat(GameObject& owner, std::function<float()> get, std::function<void(float)> set,
              float to, float duration) {
  return Make<float>(owner.engine(), BindTo(owner), std::move(get), std::move(set), to, duration);
}

Sequence MakeSequence(GameObject& owner) {
  auto s = std::make_shared<detail::SequenceImpl>(owner.engine(), BindTo(owner));
  // The default OutQuad would bend the whole timeline, so that children and callbacks would not
  // come at the times given. A sequence still empty at its first update finishes there, so it
  // should be filled in the frame that creates it.
  s->ease_ = Ease::Linear;
  ManagerOf(owner.engine()).Add(s);
  return Sequence(s);
}

Sequence MakeSequence(Component& owner) {
  auto s = std::make_shared<detail::SequenceImpl>(owner.engine(), BindTo(owner));
  s->ease_ = Ease::Linear;
  ManagerOf(owner.engine()).Add(s);
  return Sequence(s);
}

int KillTweens(GameObject& target, bool complete) {
  auto* m = target.engine().FindService<detail::TweenManager>();
  // Without a manager no tween was made in this engine, so there is nothing to kill.
  return m ? m->KillOf(&target, complete) : 0;
}

int KillTweens(Component& target, bool complete) {
  auto* m = target.engine().FindService<detail::TweenManager>();
  return m ? m->KillOf(&target, complete) : 0;
}

int TweenCount(Engine& engine) {
  auto* m = engine.FindService<detail::TweenManager>();
  // A sequence counts as one, whatever it contains, and paused tweens are included.
  return m ? m->Count() : 0;
}

}  // namespace engine
