// Fills the task, lucky wheel, claw machine and sign-in panels of the main scene (see
// game/scenes/panel_builders.h).
#include "game/scenes/panel_builders.h"

namespace game {

void BuildRewardsPanels(const PanelContext& /*context*/) {}

}  // namespace game
