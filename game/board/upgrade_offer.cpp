/*
 * Gives an offer panel its close and video buttons without owning the panel. Wire stores listeners
 * that reach the panel through a weak reference, since both the hiding timer and the video can
 * finish after it is gone.
 */
#include "game/board/upgrade_offer.h"

#include <string_view>
#include <utility>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/scene_helpers.h"
#include "game/platform/ads_manager.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game::upgrade_offer {

void PlayCloseClip(engine::GameObject& panel) {
  constexpr std::string_view kClip = "CloseALLCarUPPane";
  if (auto* animator = panel.GetComponent<engine::Animator>()) {
    // A hidden panel or one without the clip is left alone.
    if (animator->HasClip(kClip) && panel.activeInHierarchy()) animator->Play(kClip);
  }
}

void Wire(engine::GameObject& panel, engine::Button* close, engine::Button* up,
          std::function<void()> watched) {
  engine::Engine& eng = panel.engine();
  engine::WeakRef<engine::GameObject> self(&panel);
  if (close != nullptr) {
    close->onClick.AddListener([&eng, self] {
      MusicManager::Instance(eng).playClickSound();
      if (engine::GameObject* p = self.get()) PlayCloseClip(*p);
      // The timer belongs to the UI manager rather than the panel, and checks the panel again when
      // it fires.
      engine::Timer::Schedule(&UIManager::Instance(eng), kCloseSeconds, [self] {
        if (engine::GameObject* p = self.get()) p->SetActive(false);
      });
    });
  }
  if (up != nullptr) {
    // The listener keeps `watched` and copies it into each video request, so the button works on
    // repeated presses.
    up->onClick.AddListener([&eng, self, watched = std::move(watched)] {
      MusicManager::Instance(eng).playClickSound();
      UIManager::Instance(eng).ShowWaitPanel();
      auto hide = [&eng, self] {
        if (self.get() != nullptr) UIManager::Instance(eng).HideWaitPanel();
      };
      AdsManager::Instance(eng).ShowVideoAd(
          [hide, self, watched] {
            // The waiting panel goes first, so it no longer shows while the upgrade runs.
            hide();
            if (self.get() != nullptr && watched) watched();
          },
          hide, hide);
    });
  }
}

}  // namespace game::upgrade_offer
