#pragma once

// The animation player: a component that plays named clips on its object.
//
// A clip is a tween sequence that the scene code defines: a function that fills a fresh
// sequence each time the clip is played (so every play reads the values it starts from
// anew). The sequence belongs to the player: it stops when the player or its object goes.
//
//   auto* anim = panel->AddComponent<engine::Animator>();
//   anim->AddClip("Show", [](engine::Sequence& s, engine::GameObject& o) {
//     o.SetLocalScale({0, 0, 1});
//     s.Append(engine::DoScale(o, 1.0f, 0.3f).SetEase(engine::Ease::OutBack));
//   });
//   anim->Play("Show");
//
// Playing a clip stops the one playing before (its values stay where they were). A clip whose
// sequence loops forever never finishes. Deactivating the object stops the clip; with
// defaultClip set, the clip plays each time the player is enabled.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/tween.h"

namespace engine {

class Animator : public Cloneable<Animator> {
 public:
  using Clip = std::function<void(Sequence& sequence, GameObject& owner)>;

  Animator() = default;
  // A copy has the same clips and default clip; it plays nothing and has no onFinished (that
  // belongs to the running object).
  Animator(const Animator& other)
      : Cloneable<Animator>(other), defaultClip(other.defaultClip), clips_(other.clips_) {}

  // Adds or replaces a clip.
  void AddClip(std::string name, Clip clip);
  bool HasClip(std::string_view name) const { return clips_.find(name) != clips_.end(); }

  // Plays the clip from its start. An unknown name, or a player whose object is not active,
  // is refused (reported, false) and changes nothing.
  bool Play(std::string_view name);
  // Stops the clip where it is.
  void Stop();

  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const { return isPlaying() && current_ == name; }
  // The last clip played reached its end.
  bool finished() const { return finished_; }
  // The clip playing or played last ("" before any).
  const std::string& currentClip() const { return current_; }

  // Played whenever the player is enabled; "" = none.
  std::string defaultClip;
  // Called with the clip's name when a clip reaches its end.
  std::function<void(const std::string&)> onFinished;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::map<std::string, Clip, std::less<>> clips_;
  std::string current_;
  Sequence sequence_;
  bool finished_ = false;
  unsigned generation_ = 0;  // tells a late completion of an old play from the current one
};

}  // namespace engine
