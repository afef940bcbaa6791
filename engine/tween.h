#pragma once

// Tweens: values animated over time, for UI motion.
//
//   engine::DoLocalMove(*panel, {0, 200, 0}, 0.3f).SetEase(engine::Ease::OutBack)
//       .OnComplete([] { ... });
//   engine::Sequence s = engine::MakeSequence(*panel);
//   s.Append(engine::DoScale(*icon, 1.2f, 0.1f)).Append(engine::DoScale(*icon, 1.0f, 0.1f))
//    .AppendCallback([] { ... }).SetLoops(-1);
//
// Binding: every tween belongs to an object, its target (a GameObject or a Component); a
// sequence belongs to the object given to MakeSequence. When that object is destroyed, the
// tween is dropped at once: it never touches the object again and none of its callbacks run.
// A sequence is dropped as a whole when the target of any tween inside it goes.
//
// Timing: the engine's "tweens" frame service advances every tween once per frame after
// LateUpdate (engine/engine.h), by the game delta, or the real delta with SetIgnoreTimeScale. A
// tween made during a frame starts moving in the next frame. The start value is read when the tween
// first moves (after its delay), so a tween appended to a sequence starts where the tweens
// before it left the value. With the default auto-kill a finished tween is gone; keep it
// with SetAutoKill(false) to play it again or backwards.
//
// Handles: a Tween or Sequence handle names a tween without owning it; a handle of a tween
// that is gone is invalid and every call on it does nothing. A tween placed in a sequence is
// driven by that sequence only (its own delay becomes its offset there; it cannot loop
// forever inside a sequence).
//
// Callbacks may create, kill or change tweens. An exception leaving a callback is reported
// through Engine::Log and the tween goes on.

#include <functional>
#include <memory>

#include "engine/math.h"
#include "engine/weak.h"

namespace engine {

class Engine;
class GameObject;
class Component;

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  OutElastic,
};

// The eased progress for a linear progress t in [0, 1]; 0 -> 0 and 1 -> 1 for every ease.
float EaseValue(Ease ease, float t);

enum class LoopType {
  Restart,  // each cycle runs from the start again
  Yoyo,     // every second cycle runs backwards
};

namespace detail {
class TweenBase;
class SequenceImpl;
}  // namespace detail

class Tween {
 public:
  Tween() = default;
  explicit Tween(std::weak_ptr<detail::TweenBase> impl) : impl_(std::move(impl)) {}

  // The tween exists: it was not killed and, with auto-kill, has not finished.
  bool valid() const;
  explicit operator bool() const { return valid(); }
  bool isPlaying() const;
  bool isComplete() const;
  bool isBackwards() const;
  // One cycle, without the delay.
  float duration() const;
  // The position in seconds from the start of the delay.
  float elapsed() const;

  // ---- settings (each returns *this) ----
  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // `loops` cycles; -1 = forever. 0 counts as 1.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetAutoKill(bool autoKill);
  Tween& SetIgnoreTimeScale(bool ignore);
  // The end value is an offset from the start value instead of an absolute value.
  Tween& SetRelative(bool relative = true);
  // Runs from the given value to the value the target has when the tween starts.
  Tween& From();

  // Called once when the tween reaches its end playing forward (after the last loop).
  Tween& OnComplete(std::function<void()> callback);
  // Called when the tween reaches its start playing backwards.
  Tween& OnRewind(std::function<void()> callback);
  // Called after every frame the tween moved.
  Tween& OnUpdate(std::function<void()> callback);

  // ---- control ----
  // Removes the tween. With complete, it first jumps to its end and runs OnComplete.
  void Kill(bool complete = false);
  // Jumps to the end (running OnComplete).
  void Complete();
  void Pause();
  // Resumes in the current direction.
  void Play();
  void PlayForward();
  void PlayBackwards();
  // Back to the start, then playing forward (the delay runs again).
  void Restart();
  // Back to the start, paused.
  void Rewind();

  const std::weak_ptr<detail::TweenBase>& impl() const { return impl_; }
  friend bool operator==(const Tween& a, const Tween& b) {
    return !a.impl_.owner_before(b.impl_) && !b.impl_.owner_before(a.impl_);
  }

 protected:
  std::shared_ptr<detail::TweenBase> lock() const { return impl_.lock(); }
  std::weak_ptr<detail::TweenBase> impl_;
};

// A timeline of tweens, pauses and callbacks, itself a tween.
class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::weak_ptr<detail::TweenBase> impl) : Tween(std::move(impl)) {}

  // Adds `tween` at the end of the timeline.
  Sequence& Append(const Tween& tween);
  // Adds `tween` at the start time of the item added last (runs alongside it).
  Sequence& Join(const Tween& tween);
  // Adds `tween` at `time` seconds from the start of the timeline.
  Sequence& Insert(float time, const Tween& tween);
  // Moves everything by `tween`'s length and adds it at the start.
  Sequence& Prepend(const Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  // Callbacks run when the timeline passes their time playing forward.
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(float time, std::function<void()> callback);

  // The chainable settings of Tween, returning the sequence. An ease on a sequence eases its
  // timeline (the tweens inside keep their own eases too).
  Sequence& SetEase(Ease ease) {
    Tween::SetEase(ease);
    return *this;
  }
  Sequence& SetDelay(float seconds) {
    Tween::SetDelay(seconds);
    return *this;
  }
  Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) {
    Tween::SetLoops(loops, type);
    return *this;
  }
  Sequence& SetAutoKill(bool autoKill) {
    Tween::SetAutoKill(autoKill);
    return *this;
  }
  Sequence& SetIgnoreTimeScale(bool ignore) {
    Tween::SetIgnoreTimeScale(ignore);
    return *this;
  }
  Sequence& OnComplete(std::function<void()> callback) {
    Tween::OnComplete(std::move(callback));
    return *this;
  }
  Sequence& OnRewind(std::function<void()> callback) {
    Tween::OnRewind(std::move(callback));
    return *this;
  }
  Sequence& OnUpdate(std::function<void()> callback) {
    Tween::OnUpdate(std::move(callback));
    return *this;
  }

 private:
  bool Add(float time, const Tween& tween, const char* what);
};

// ---- making tweens ----
// World position, local position, one axis of either.
Tween DoMove(GameObject& target, Vec3 to, float duration);
Tween DoMoveX(GameObject& target, float to, float duration);
Tween DoMoveY(GameObject& target, float to, float duration);
Tween DoLocalMove(GameObject& target, Vec3 to, float duration);
Tween DoLocalMoveX(GameObject& target, float to, float duration);
Tween DoLocalMoveY(GameObject& target, float to, float duration);
// Local scale, to a vector or to the same factor on every axis.
Tween DoScale(GameObject& target, Vec3 to, float duration);
Tween DoScale(GameObject& target, float to, float duration);
// Local z rotation in degrees.
Tween DoRotate(GameObject& target, float toDegrees, float duration);
// The rect size.
Tween DoSize(GameObject& target, Vec2 to, float duration);
// The alpha of a fadable component (an image, a text label, a canvas group) or the colour of
// a coloured one. A component without that ability gives an invalid tween (reported).
Tween DoFade(Component& target, float to, float duration);
Tween DoColor(Component& target, Color to, float duration);
// The default ease of a new tween is Ease::OutQuad.
//
// Any value, read and written through the functions; bound to `owner`.
Tween DoFloat(Component& owner, std::function<float()> get, std::function<void(float)> set,
              float to, float duration);
Tween DoFloat(GameObject& owner, std::function<float()> get, std::function<void(float)> set,
              float to, float duration);

// An empty sequence bound to `owner`.
Sequence MakeSequence(GameObject& owner);
Sequence MakeSequence(Component& owner);

// Kills the top-level tweens whose target (or sequence owner) is `target`; with complete, they
// jump to their end first. Returns how many.
int KillTweens(GameObject& target, bool complete = false);
int KillTweens(Component& target, bool complete = false);
// The number of live top-level tweens of an engine (for tests and diagnostics).
int TweenCount(Engine& engine);

}  // namespace engine
