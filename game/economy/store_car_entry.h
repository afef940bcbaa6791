// One car entry of the shop list. For now it only keeps the shop entry it shows; its looks
// and the purchase come later.
#pragma once

#include "engine/component.h"
#include "game/core/records.h"

namespace game {

class StoreCarEntry : public engine::Cloneable<StoreCarEntry> {
 public:
  StoreCar storeCar;

  void initStoreCarEntry(const StoreCar& car) { storeCar = car; }
};

}  // namespace game
