/*
 * Switches a panel on and off through animation clips. SetVisible activates the object before a
 * show clip starts, while a hide clip leaves it active until Update sees that the animator has
 * stopped running the clip.
 */
#include "game/ui/c_panel.h"

#include "engine/object.h"
#include "engine/tween.h"

namespace game {

engine::Animator* CPanel::Player() {
  if (!animator_) animator_ = gameObject().GetComponent<engine::Animator>();
  return animator_.get();
}

void CPanel::SetPlaying(bool playing) {
  // Ignoring an unchanged state keeps the shared count balanced: OnDisable and OnDestroy may both
  // clear the flag, but only the first takes 1 off.
  if (is_playing_ == playing) return;
  is_playing_ = playing;
  CPanelClips::Of(engine()).uiAnimation += playing ? 1 : -1;
}

void CPanel::SetVisible(bool visible, bool immediate) {
  engine::GameObject& object = gameObject();
  if (object.activeSelf() == visible) return;
  currentClip.clear();
  if (visible) {
    object.SetActive(true);
    if (show.empty()) return;
  } else if (hide.empty()) {
    object.SetActive(false);
    return;
  }
  currentClip = visible ? show : hide;
  if (!immediate) {
    Play(currentClip);
    return;
  }
  // Jump to the clip's end: the clip's values are applied once and nothing keeps playing.
  if (engine::Animator* player = Player(); player != nullptr && object.activeInHierarchy()) {
    if (player->Play(currentClip)) engine::KillTweens(*player, true);
    player->Stop();
  }
  object.SetActive(visible);
}

void CPanel::Play(const std::string& clip) {
  engine::Animator* player = Player();
  // A clip being replaced is taken off the count first, so a clip that cannot start leaves nothing
  // counted.
  SetPlaying(false);
  if (player == nullptr || !gameObject().activeInHierarchy() || !player->Play(clip)) return;
  playing_clip_ = clip;
  SetPlaying(true);
}

void CPanel::PlayClip(const std::string& clip) {
  if (!is_playing_) Play(clip);
}

void CPanel::Update() {
  if (!is_playing_) return;
  const engine::Animator* player = animator_.get();
  if (player != nullptr && player->IsPlaying(playing_clip_)) return;
  SetPlaying(false);
  if (!hide.empty() && playing_clip_ == hide) gameObject().SetActive(false);
}

}  // namespace game
