// Fills the task, lucky wheel and claw machine panels of the main scene (see
// game/scenes/panel_builders.h) and makes the reward panels reach the hub, the adverts and the
// sounds through the main scene's objects.
#include <memory>
#include <string>

#include "engine/ui.h"
#include "engine/weak.h"
#include "game/core/user_data.h"
#include "game/rewards/reward_art.h"
#include "game/rewards/rewards_scene.h"
#include "game/rewards/task_manager.h"
#include "game/rewards/ui_reward_hub.h"
#include "game/scenes/panel_builders.h"
#include "game/ui/ui_manager.h"

namespace game {
namespace {

// The picture of a slot by the kind of its reward, until the slot's own picture is downloaded.
std::string_view SlotPicture(int rewardType) {
  if (rewardType == 2) return reward_art::kWheelRedBox;
  if (rewardType == 3) return reward_art::kWheelCoins;
  return reward_art::kWheelGold;
}

}  // namespace

void BuildRewardsPanels(const PanelContext& context) {
  engine::Engine& eng = context.engine;
  if (context.canvas == nullptr) return;
  RewardHub::Install(eng, std::make_shared<UIManagerRewardHub>(eng));
  const RewardPanels panels = BuildRewardPanels(eng, *context.canvas);

  UIManager& hub = context.hub;
  if (panels.tasks != nullptr) {
    const engine::WeakRef<TaskManager> tasks(panels.tasks);
    hub.hooks.taskCreateTasks = [tasks] {
      if (TaskManager* t = tasks.get()) t->CreateTasks();
    };
  }
  if (panels.luckyDraw != nullptr) {
    const engine::WeakRef<engine::GameObject> panel(hub.LuckyDrawPanel.get());
    engine::Engine* e = &eng;
    hub.hooks.luckyDrawLoadPictures = [panel, e] {
      engine::GameObject* p = panel.get();
      const auto& table = UserData::Of(*e).Turntabledata;
      if (p == nullptr || !table) return;
      auto* resources = e->FindService<engine::Resources>();
      for (std::size_t i = 0; i < table->size() && i < 8; ++i) {
        engine::GameObject* slot = p->Find("LuckyDrawbg/" + std::to_string(i) + "/Image");
        auto* image = slot ? slot->GetComponent<engine::Image>() : nullptr;
        if (image == nullptr || resources == nullptr) continue;
        if (auto sprite = resources->LoadSprite(SlotPicture((*table)[i].rewardType))) {
          image->SetSprite(sprite);
        }
      }
    };
  }
}

}  // namespace game
