// Music and sounds. For now the sounds the controller asks for play nothing.
#pragma once

#include "engine/scene_helpers.h"

namespace game {

class MusicManager : public engine::SceneSingleton<MusicManager> {
 public:
  bool soundMuted = false;
  bool musicMuted = false;

  void playInsGiftBoxSound() {}
  void playRainSound() {}
  void StopRainSound() {}
};

}  // namespace game
