// The offer to upgrade one freshly merged car to the next level after a rewarded video.
#pragma once

#include "engine/component.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class ParkingSpace;

class CurCarUpNextCar : public engine::Cloneable<CurCarUpNextCar> {
 public:
  engine::WeakRef<engine::Image> curCarImage;
  engine::WeakRef<engine::Image> NextCarImage;
  engine::WeakRef<engine::Text> curCarImagetext;
  engine::WeakRef<engine::Text> NextCarImagetext;
  engine::WeakRef<engine::Button> UpButton;
  engine::WeakRef<engine::Button> CloseButton;
  int Index = 0;
  engine::WeakRef<ParkingSpace> parkingSpace;
  bool isPlaySound = false;

  void SetData(int index, ParkingSpace* space);
  // After the video: the closing clip, then 0.383 s later the panel hides and the car on the
  // space is replaced by the next level.
  void Up();

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool wired_ = false;
};

}  // namespace game
