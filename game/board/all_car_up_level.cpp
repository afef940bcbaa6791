/*
 * Handles the board-wide upgrade offer from button press to replaced cars. Awake wires the buttons
 * once, the confirming one leads to Up, and Up delays UpgradeBoard until the closing clip has run.
 * UpgradeBoard then swaps the cars space by space and opens at most one level-up panel after the
 * loop.
 */
#include "game/board/all_car_up_level.h"

#include "engine/engine.h"
#include "engine/scene_helpers.h"
#include "game/board/car.h"
#include "game/board/parking.h"
#include "game/board/upgrade_offer.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

void AllCarUpLevel::Awake() {
  if (wired_) return;
  wired_ = true;
  engine::WeakRef<AllCarUpLevel> self(this);
  upgrade_offer::Wire(gameObject(), closeBtn.get(), UpBrn.get(), [self] {
    if (AllCarUpLevel* offer = self.get()) {
      offer->Up();
    }
  });
}

void AllCarUpLevel::SetData(int index) {
  if (engine::Image* i = image.get())
    i->SetSprite(Controller::Instance(engine()).GetCarImage(index));
}

void AllCarUpLevel::Up() {
  MusicManager::Instance(engine()).playAllCarUpLevelSound();
  upgrade_offer::PlayCloseClip(gameObject());
  // Held weakly because the offer may be destroyed before the timer fires.
  engine::WeakRef<AllCarUpLevel> self(this);
  engine::Timer::Schedule(&UIManager::Instance(engine()), upgrade_offer::kCloseSeconds, [self] {
    AllCarUpLevel* offer = self.get();
    if (offer == nullptr) return;
    offer->gameObject().SetActive(false);
    offer->UpgradeBoard();
  });
}

void AllCarUpLevel::UpgradeBoard() {
  auto& controller = Controller::Instance(engine());
  const int highest = UserData::Of(engine()).MaxCarNum;
  int newLevel = -1;
  for (const auto& ref : ParkingManager::Instance(engine()).parkingSpaces) {
    ParkingSpace* space = ref.get();
    if (space == nullptr) continue;
    Car* car = space->GetCar();
    if (car == nullptr) continue;
    const int c = car->index;
    // The highest level has no next one: that car stays.
    if (c >= highest) continue;
    // Tested before the spawn, and it keeps the old level: with 5 unlocked, a car of index 5 gives
    // 5 < 6, so newLevel is 5.
    if (controller.UnclockedMaxIndex < c + 1) newLevel = c;
    // A zero delay detaches the old car immediately, leaving the space free for its successor.
    car->DestroyCar(0);
    controller.SpawnACar(c + 1, space, false, false, nullptr, false, false);
  }
  if (newLevel >= 0) UIManager::Instance(engine()).showMergeUpgradePanel(newLevel);
}

}  // namespace game
