// A gift box on a parking space, left by a merge or loaded with the board. A tap (or, for a
// box loaded with the board, 3 s after loading) opens it: 0.5 s later it turns into a car near
// the top of what the quick-buy button offers (BuyCarId with probability 51/100, one level
// lower with 30/100, two lower with 19/100, never below 0).
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/resources.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class ParkingSpace;

class GiftBox : public engine::Cloneable<GiftBox> {
 public:
  engine::WeakRef<engine::Image> spriteRenderer;
  std::shared_ptr<const engine::Sprite> box1;
  std::shared_ptr<const engine::Sprite> box2;
  // The car index the box was created with (saved as the board's BoxIndex).
  int CarIndex = 0;
  engine::WeakRef<ParkingSpace> parkingSpace;
  bool Opend = false;
  // StartAutoOpen was called: the box opens by itself 3 s later.
  bool autoOpenRequested = false;

  void SetUpBox(int index, ParkingSpace* space);
  // Marks the box open, plays the sound and the opening clip.
  void OpenBox();
  // Opens the box 3 s later as if tapped (once; a blocking panel open then cancels it).
  void StartAutoOpen();
  // The car index a draw r (0..99) yields for `buyCarId`.
  static int DrawnIndex(int buyCarId, int r);
  // A tap: opens the box unless a blocking panel is open or it is already open.
  void TryOpen();

 protected:
  void OnMouseUpAsButton() override { TryOpen(); }
};

}  // namespace game
