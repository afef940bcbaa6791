// The statistics bridge: the outside statistics library is told about level-ups and wheel
// spins. On the desktop the library's platform object is a log: each call writes one line to
// the game's log. Only the first StatsBridge that wakes creates it (the instance); later ones
// leave it alone.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/engine.h"

namespace game {

class StatsBridge : public engine::Cloneable<StatsBridge> {
 public:
  // The library's application key (32 hexadecimal digits).
  std::string appKey = "7c1e4b9a2d6f8e0c3a5b7d9f1e2c4a6b";

  // The first StatsBridge that woke in this engine, or nullptr.
  static StatsBridge* instance(engine::Engine& engine);

  // "updateLuckWheel": a wheel spin the server granted.
  void updateLuckWheel();
  // "updateLevel": the new level number (UnclockedMaxIndex + 1) at a level-up claim.
  void updateLevel(int level);

  // Statistics objects created in this engine (one at most).
  static int objectsCreated(engine::Engine& engine);

 protected:
  void Awake() override;

 private:
  bool hasObject_ = false;
};

}  // namespace game
