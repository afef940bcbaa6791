// The scrolling scenery behind the road.
//
// Two background layers (upper and lower) of two tiles each scroll to the left, each tile
// pair leapfrogging so the layer never ends; while a speed-up runs both layers go twice as
// fast and a pair of road-stripe tiles is shown scrolling too. The hub reads the per-area
// pictures and title keys from here when the player reaches a new area.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/weak.h"

namespace game {

class MoveBg : public engine::Cloneable<MoveBg> {
 public:
  // The two tiles of the upper layer; tile 2 is placed one tile width right of tile 1.
  engine::WeakRef<engine::GameObject> bgUp1;
  engine::WeakRef<engine::GameObject> bgUp2;
  // Current speed of the upper layer, world units per second (the scene's value at start).
  float speed = 0.0f;
  float bgUp1_x = 0.0f;
  float bgUp2_x = 0.0f;
  // The two tiles of the lower layer.
  engine::WeakRef<engine::GameObject> bgDown1;
  engine::WeakRef<engine::GameObject> bgDown2;
  float speed2 = 0.0f;
  float bgDown1_x = 0.0f;
  float bgDown2_x = 0.0f;
  // The scene's speeds of the two layers, recorded at start.
  float OriginSpeed1 = 0.0f;
  float OriginSpeed2 = 0.0f;
  // Per-area pictures of the upper and the lower layer, and the localisation keys of the area
  // titles (at least six each; the hub picks entry a for area a).
  std::vector<std::shared_ptr<const engine::Sprite>> moveScene2_1;
  std::vector<std::shared_ptr<const engine::Sprite>> moveScene2_2;
  std::vector<std::string> name;
  // The speed-up road stripes: two tiles and their speed.
  engine::WeakRef<engine::GameObject> RoadSpeedUp1;
  engine::WeakRef<engine::GameObject> RoadSpeedUp2;
  float speed3 = 0.0f;
  float RoadSpeedUp1_x = 0.0f;
  float RoadSpeedUp2_x = 0.0f;

 protected:
  void Start() override;
  void Update() override;

 private:
  bool SpeedUp() const;
};

// Puts back whichever tile of a pair has passed `start1` (tile 1's start) behind the other at
// `start2`: tile 1 first, then tile 2.
void WrapTiles(engine::GameObject* tile1, engine::GameObject* tile2, float start1, float start2);

}  // namespace game
