/*
 * Scrolls two background layers to the left and loops them. Start records where the tiles stand
 * and how fast the layers go; Update then picks the speeds from the controller's speed-up flag,
 * moves the tiles and wraps each pair against the recorded positions. The stripe pair moves and
 * wraps only during a speed-up and is hidden otherwise.
 */
#include "game/ui/move_bg.h"

#include "engine/engine.h"
#include "engine/math.h"
#include "game/core/controller.h"

namespace game {

namespace {

float X(const engine::WeakRef<engine::GameObject>& tile) {
  const engine::GameObject* o = tile.get();
  return o != nullptr ? o->localPosition().x : 0.0f;
}

void SetX(engine::GameObject* tile, float x) {
  if (tile == nullptr) return;
  engine::Vec3 p = tile->localPosition();
  p.x = x;
  tile->SetLocalPosition(p);
}

// Moves a tile left by `pixels`, keeping y and z.
void MoveLeft(const engine::WeakRef<engine::GameObject>& tile, float pixels) {
  if (engine::GameObject* o = tile.get()) SetX(o, o->localPosition().x - pixels);
}

void SetShown(const engine::WeakRef<engine::GameObject>& tile, bool shown) {
  if (engine::GameObject* o = tile.get()) {
    // Update calls this on each frame, so SetActive is left for real changes of state.
    if (o->activeSelf() != shown) o->SetActive(shown);
  }
}

}  // namespace

// With starts 0 and 1080, tiles at -1080 and 0 meet the first test and tile 1 jumps to 1080. The
// second test reads that new position and fails, so tile 2 stays put.
void WrapTiles(engine::GameObject* tile1, engine::GameObject* tile2, float start1, float start2) {
  if (tile1 == nullptr || tile2 == nullptr) return;
  if (tile2->localPosition().x <= start1 && tile1->localPosition().x <= tile2->localPosition().x) {
    SetX(tile1, start2);
  }
  if (tile1->localPosition().x <= start1 && tile2->localPosition().x <= tile1->localPosition().x) {
    SetX(tile2, start2);
  }
}

bool MoveBg::SpeedUp() const {
  const Controller* controller = Controller::Existing(engine());
  return controller != nullptr && static_cast<bool>(controller->is_SpeedUP);
}

void MoveBg::Start() {
  bgUp1_x = X(bgUp1);
  bgUp2_x = X(bgUp2);
  bgDown1_x = X(bgDown1);
  bgDown2_x = X(bgDown2);
  RoadSpeedUp1_x = X(RoadSpeedUp1);
  RoadSpeedUp2_x = X(RoadSpeedUp2);
  OriginSpeed1 = speed;
  OriginSpeed2 = speed2;
}

void MoveBg::Update() {
  const float dt = static_cast<float>(engine().deltaTime());
  const float unit = engine::kPixelsPerUnit;
  if (SpeedUp()) {
    // Doubling the recorded speed, not the current one, keeps the speed from growing frame after
    // frame.
    speed = 2 * OriginSpeed1;
    speed2 = 2 * OriginSpeed2;
    SetShown(RoadSpeedUp1, true);
    SetShown(RoadSpeedUp2, true);
    MoveLeft(RoadSpeedUp1, speed3 * dt * unit);
    MoveLeft(RoadSpeedUp2, speed3 * dt * unit);
    WrapTiles(RoadSpeedUp1.get(), RoadSpeedUp2.get(), RoadSpeedUp1_x, RoadSpeedUp2_x);
  } else {
    SetShown(RoadSpeedUp1, false);
    SetShown(RoadSpeedUp2, false);
    speed = OriginSpeed1;
    speed2 = OriginSpeed2;
  }
  MoveLeft(bgUp1, speed * dt * unit);
  MoveLeft(bgUp2, speed * dt * unit);
  MoveLeft(bgDown1, speed2 * dt * unit);
  MoveLeft(bgDown2, speed2 * dt * unit);
  WrapTiles(bgUp1.get(), bgUp2.get(), bgUp1_x, bgUp2_x);
  WrapTiles(bgDown1.get(), bgDown2.get(), bgDown1_x, bgDown2_x);
}

}  // namespace game
