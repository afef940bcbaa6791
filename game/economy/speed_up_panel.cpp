/*
 * Fills the two button labels from the controller's counters and the stored speed-up offer,
 * skipping a label whose text object is missing.
 */
#include "game/economy/speed_up_panel.h"

#include <string>

#include "engine/engine.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/ui/ui_manager.h"

namespace game {

void SpeedUpPanel::ShowBtnText() {
  auto& controller = Controller::Instance(engine());
  if (engine::Text* t = Buy_SpeedUPText.get()) {
    t->SetFontSize(45);
    t->SetText(std::to_string(static_cast<int>(controller.Buy_SpeedUpGolds)) + " " +
               UIManager::Instance(engine()).Text("GoldBricks"));
  }
  if (engine::Text* t = watchVideo_SpeedUPText.get()) {
    // What the button does, over the speed-ups used of today's.
    t->SetFontSize(38);
    const auto& info = UserData::Of(engine()).speedInfo;
    // Without an offer the allowance counts as 0.
    const int all = info ? info->allCount : 0;
    // SpeedUPTimes counts the speed-ups still left, so the subtraction gives those used: an
    // allowance of 5 with 3 left shows (2/5).
    t->SetText(UIManager::Instance(engine()).Text("watch video") + "\n(" +
               std::to_string(all - controller.SpeedUPTimes) + "/" + std::to_string(all) + ")");
  }
}

}  // namespace game
