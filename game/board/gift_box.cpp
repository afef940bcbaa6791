/*
 * Turns a box on a parking space into a car. A tap and the delayed StartAutoOpen both end in
 * TryOpen, which marks the box open and, once the clip has had its half second, draws a level and
 * has the controller spawn the car.
 */
#include "game/board/gift_box.h"

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/scene_helpers.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

void GiftBox::SetUpBox(int index, ParkingSpace* space) {
  CarIndex = index;
  parkingSpace = space;
}

void GiftBox::OpenBox() {
  Opend = true;
  MusicManager::Instance(engine()).playOpenBoxSound();
  if (auto* animator = gameObject().GetComponent<engine::Animator>()) {
    if (animator->HasClip("OpenGiftBox")) animator->Play("OpenGiftBox");
  }
}

int GiftBox::DrawnIndex(int buyCarId, int r) {
  int k = buyCarId;
  // For buyCarId 6, r = 50 gives 6, r = 51 gives 5 and r = 81 gives 4. For buyCarId 1, r = 90
  // would give -1, which becomes 0.
  if (r >= 81) {
    k = buyCarId - 2;
  } else if (r >= 51) {
    k = buyCarId - 1;
  }
  return k < 0 ? 0 : k;
}

void GiftBox::TryOpen() {
  // Opend is set before the delay starts, so a second tap cannot schedule a second car.
  if (Opend || UIManager::Instance(engine()).UIPanelActive()) return;
  OpenBox();
  engine::Timer::Schedule(this, 0.5f, [this] {
    auto& controller = Controller::Instance(engine());
    const int k = DrawnIndex(controller.BuyCarId, engine().random().Range(0, 100));
    ParkingSpace* space = parkingSpace.get();
    // The box leaves the space first, so the new car is the space's first child at once.
    gameObject().SetParent(nullptr, true);
    engine().Destroy(&gameObject());
    if (space != nullptr) controller.SpawnACar(k, space, false, false, nullptr, false, false);
  });
}

void GiftBox::StartAutoOpen() {
  if (autoOpenRequested) return;
  autoOpenRequested = true;
  engine::Timer::Schedule(this, 3.0f, [this] { TryOpen(); });
}

}  // namespace game
