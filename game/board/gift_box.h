// A gift box on a parking space. This holds the box's data; opening it into a car belongs to
// the box's own behaviour and is not here yet.
#pragma once

#include "engine/component.h"
#include "engine/weak.h"

namespace game {

class ParkingSpace;

class GiftBox : public engine::Cloneable<GiftBox> {
 public:
  // The car index the box was created with (saved as the board's BoxIndex).
  int CarIndex = 0;
  engine::WeakRef<ParkingSpace> parkingSpace;
  bool Opend = false;
  // StartAutoOpen was called: the box is to open by itself.
  bool autoOpenRequested = false;

  void SetUpBox(int index, ParkingSpace* space);
  // Asks the box to open itself as if tapped, a few seconds later.
  void StartAutoOpen();
};

}  // namespace game
