// Fills the platform services of the main scene of the main scene (see
// game/scenes/panel_builders.h).
#include "game/scenes/panel_builders.h"

namespace game {

void BuildPlatformParts(const PanelContext& /*context*/) {}

}  // namespace game
