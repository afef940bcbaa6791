// A panel shown and hidden with named animation clips.
//
// `show` plays when the panel becomes visible and `hide` before it is deactivated; an empty
// name means the panel simply appears or disappears. All panels share one count of clips now
// playing (`CPanelClips::uiAnimation`, kept in the engine's registry), which tells whether any
// panel is still animating.
#pragma once

#include <string>

#include "engine/animation.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/weak.h"

namespace game {

// The count of panel clips playing in one running game.
struct CPanelClips {
  int uiAnimation = 0;
  static CPanelClips& Of(engine::Engine& engine) { return engine.Service<CPanelClips>(); }
};

class CPanel : public engine::Cloneable<CPanel> {
 public:
  // Names of the hide and show clips; empty = none.
  std::string hide;
  std::string show;
  // The clip of the last SetVisible; empty at creation.
  std::string currentClip;
  // Cleared whenever the panel becomes active.
  bool freez = false;

  bool isPlaying() const { return is_playing_; }

  // Shows or hides the panel; nothing when it already is in that state. Not immediate: the
  // clip plays (and a hide deactivates at its end). Immediate: the clip jumps to its end and
  // the panel takes the state at once.
  void SetVisible(bool visible, bool immediate = false);
  // Starts a clip on the panel.
  void Play(const std::string& clip);
  // Starts a clip only when none of this panel is playing.
  void PlayClip(const std::string& clip);

 protected:
  void OnEnable() override { freez = false; }
  // Watches the clip being played: at its end the panel stops counting as playing and, for
  // the hide clip, is deactivated.
  void Update() override;
  // A routine stops with its object, so the shared count is settled here too.
  void OnDisable() override { SetPlaying(false); }
  void OnDestroy() override { SetPlaying(false); }

 private:
  engine::Animator* Player();
  void SetPlaying(bool playing);

  bool is_playing_ = false;
  engine::WeakRef<engine::Animator> animator_;
  std::string playing_clip_;
};

}  // namespace game
