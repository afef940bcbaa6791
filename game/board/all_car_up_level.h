// The offer to upgrade every car on the board by one level after a rewarded video.
//
// A car already at the highest level (index 87) has no next level: it stays as it is. Every
// other car is replaced by the next level; when that reaches a level never reached before,
// the level-up panel opens for it afterwards (the last such car in board order deciding).
#pragma once

#include "engine/component.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class AllCarUpLevel : public engine::Cloneable<AllCarUpLevel> {
 public:
  engine::WeakRef<engine::Image> image;
  engine::WeakRef<engine::Button> closeBtn;
  engine::WeakRef<engine::Button> UpBrn;

  void SetData(int index);
  // After the video: the sound and the closing clip, then 0.383 s later the panel hides and
  // every car moves up one level.
  void Up();
  // The upgrade of the whole board itself.
  void UpgradeBoard();

 protected:
  void Awake() override;

 private:
  bool wired_ = false;
};

}  // namespace game
