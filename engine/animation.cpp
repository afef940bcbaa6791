/*
 * Plays named clips by handing each one a fresh tween sequence to fill, with at most one sequence
 * held at a time. Enabling the component feeds defaultClip into Play, and disabling it ends in
 * Stop. A play number ties each completion callback to the play that created it.
 */
#include "engine/animation.h"

#include <exception>

#include "engine/engine.h"
#include "engine/object.h"

namespace engine {

void Animator::AddClip(std::string name, Clip clip) {
  clips_.insert_or_assign(std::move(name), std::move(clip));
}

bool Animator::Play(std::string_view name) {
  auto it = clips_.find(name);
  // Both refusals come before Stop, so a failed call leaves the running clip alone.
  if (it == clips_.end()) {
    engine().Log("animator on \"" + gameObject().path() + "\": no clip \"" + std::string(name) +
                 "\"");
    return false;
  }
  if (!gameObject().activeInHierarchy() || destroyed()) {
    engine().Log("animator on \"" + gameObject().path() + "\": cannot play \"" + std::string(name) +
                 "\" while inactive");
    return false;
  }
  Stop();
  current_ = it->first;
  finished_ = false;
  const unsigned generation = ++generation_;
  sequence_ = MakeSequence(*this);
  const Clip clip = it->second;  // the clip may replace itself while it builds
  try {
    // An empty std::function would throw when called, so it is skipped and the sequence stays
    // empty.
    if (clip) clip(sequence_, gameObject());
  } catch (const std::exception& e) {
    engine().Log("animator: clip \"" + current_ + "\" failed to build: " + e.what());
  } catch (...) {
    engine().Log("animator: clip \"" + current_ + "\" failed to build");
  }
  sequence_.OnComplete([this, generation] {
    // The sequence belongs to this component, so it cannot outlive it.
    if (generation != generation_) return;
    // Set before onFinished runs: a handler that calls Play resets it to false, and that must
    // stand.
    finished_ = true;
    if (onFinished) onFinished(current_);
  });
  return true;
}

void Animator::Stop() {
  sequence_.Kill();
  // current_ and finished_ are left as they were.
  sequence_ = Sequence();
}

bool Animator::isPlaying() const {
  return sequence_.valid() && !finished_;
}

void Animator::OnEnable() {
  if (!defaultClip.empty()) Play(defaultClip);
}

void Animator::OnDisable() {
  Stop();
}

}  // namespace engine
