// The contents of the reward panels of the main scene, built in code on the 1080 x 1920
// canvas: the lucky wheel (`LuckyDraw`), the claw machine (`ClawMachine`) and the task panel
// (`TaskManager` with its task lines and the seven `SingIn` slots).
//
// Each Build function fills an existing, empty panel object (the main scene names them
// "LuckyDrawPanel", "ClawMachinePanel" and "TaskPanel") and returns the panel's component.
// Pictures come from the resource paths of reward_art.h (flat colours until art is there);
// every text is a localisation key, looked up whenever the panel is shown.
#pragma once

#include <string>

#include "engine/engine.h"
#include "engine/object.h"

namespace game {

class ClawMachine;
class LuckyDraw;
class TaskManager;

LuckyDraw* BuildLuckyDrawPanel(engine::GameObject& panel);
ClawMachine* BuildClawMachinePanel(engine::GameObject& panel);
TaskManager* BuildTaskPanel(engine::GameObject& panel);

// The three panels, looked up by name under `canvas` (any depth below its children) and
// filled; a panel that is missing is reported and skipped.
struct RewardPanels {
  LuckyDraw* luckyDraw = nullptr;
  ClawMachine* clawMachine = nullptr;
  TaskManager* tasks = nullptr;
};
RewardPanels BuildRewardPanels(engine::Engine& engine, engine::GameObject& canvas);

}  // namespace game
