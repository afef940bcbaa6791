// The speed-up panel's two button labels: the gold price, and the speed-ups used so far over
// the server's allowance. Rewritten whenever the panel becomes visible and after each
// speed-up has started.
#pragma once

#include "engine/component.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class SpeedUpPanel : public engine::Cloneable<SpeedUpPanel> {
 public:
  engine::WeakRef<engine::Text> Buy_SpeedUPText;
  engine::WeakRef<engine::Text> watchVideo_SpeedUPText;

  void ShowBtnText();

 protected:
  void OnEnable() override { ShowBtnText(); }
};

}  // namespace game
