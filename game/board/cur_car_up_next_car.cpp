/*
 * Offers to raise one chosen car by a level. SetData must come first, as it stores the index and
 * space that Up later hands to the controller. The confirming button sets a sound flag for Update
 * and calls Up, which hides the offer and upgrades after the closing clip.
 */
#include "game/board/cur_car_up_next_car.h"

#include <string>

#include "engine/engine.h"
#include "engine/scene_helpers.h"
#include "game/board/parking.h"
#include "game/board/upgrade_offer.h"
#include "game/core/controller.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

void CurCarUpNextCar::Awake() {
  if (wired_) return;
  wired_ = true;
  engine::WeakRef<CurCarUpNextCar> self(this);
  upgrade_offer::Wire(gameObject(), CloseButton.get(), UpButton.get(), [self] {
    if (CurCarUpNextCar* offer = self.get()) {
      offer->isPlaySound = true;
      offer->Up();
    }
  });
}

void CurCarUpNextCar::SetData(int index, ParkingSpace* space) {
  isPlaySound = false;
  Index = index;
  parkingSpace = space;
  auto& controller = Controller::Instance(engine());
  if (engine::Image* i = curCarImage.get()) i->SetSprite(controller.GetCarImage(index));
  if (engine::Image* i = NextCarImage.get()) i->SetSprite(controller.GetCarImage(index + 1));
  // Labels count from 1: index 4 shows 5 and 6.
  if (engine::Text* t = curCarImagetext.get()) t->SetText(std::to_string(index + 1));
  if (engine::Text* t = NextCarImagetext.get()) t->SetText(std::to_string(index + 2));
}

void CurCarUpNextCar::Up() {
  upgrade_offer::PlayCloseClip(gameObject());
  engine::WeakRef<CurCarUpNextCar> self(this);
  engine::Timer::Schedule(&UIManager::Instance(engine()), upgrade_offer::kCloseSeconds, [self] {
    CurCarUpNextCar* offer = self.get();
    if (offer == nullptr) return;
    offer->gameObject().SetActive(false);
    // Index and space are read when the timer fires, so a SetData call during the clip would
    // change the target.
    Controller::Instance(offer->engine()).UpNextCur(offer->Index + 1, offer->parkingSpace.get());
  });
}

void CurCarUpNextCar::Update() {
  // Clearing the flag makes the sound play once per confirmation.
  if (isPlaySound) {
    MusicManager::Instance(engine()).playAllCarUpLevelSound();
    isPlaySound = false;
  }
}

}  // namespace game
