// Music and sounds. For now the sounds the controller asks for play nothing.
#pragma once

#include "engine/scene_helpers.h"

namespace game {

class MusicManager : public engine::SceneSingleton<MusicManager> {
 public:
  bool soundMuted = false;
  bool musicMuted = false;

  void playInsGiftBoxSound() {}
  void playClickSound() {}
  void playDeleteSound() {}
  void playMerageSound() {}
  void playMerageNewCarSound() {}
  void playBuyCarSound() {}
  void playOpenBoxSound() {}
  void playAllCarUpLevelSound() {}
  void playGetRewardSound() {}
  void playGetRewardLuckBoxSound() {}
  void playOfflineRevenueSound() {}
  void playLuckBoxInsCarAniSound() {}
  void playUpSpeedBg() {}
  void playEarnCoinSound() {}
  void playRainSound() {}
  void StopRainSound() {}
};

}  // namespace game
