// The burst of coin or gold icons that flies from a reward panel to a balance display when a
// reward is paid.
//
// 5 to 8 icons appear at the burst's own object, spread over 0.5 s onto a circle of radius 200
// pixels, and from 0.7 s on (each icon 0.01 s after the one before) fly in 0.5 s to the
// target's world position; on arrival the optional animated object plays "TextAni", the first
// icon plays the coins-and-gold sound, and each icon is removed. A burst lasts 1.2 to 1.27 s.
#pragma once

#include "engine/math.h"
#include "engine/object.h"
#include "engine/scene_helpers.h"

namespace game {

class GoldsAni : public engine::SceneSingleton<GoldsAni> {
 public:
  // One gold icon and one coin icon.
  engine::Template GoldIconTemplate;
  engine::Template CoinIconTemplate;

  // Starts a burst toward `target` (its world position now). `aniObject`, when given, plays
  // "TextAni" on its animator as each icon arrives. `isCoin` picks the coin or the gold icon.
  // Returns the number of icons (0 when there is no template or target).
  int startGoldsAni(engine::GameObject* target, engine::GameObject* aniObject, bool isCoin);
  // The same toward a world position.
  int startGoldsAni(engine::Vec3 targetWorld, engine::GameObject* aniObject, bool isCoin);
};

}  // namespace game
