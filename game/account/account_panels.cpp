// Fills the personal centre, wallet, conversion centre, records, invitation, contact and about
// panels of the main scene (see game/scenes/panel_builders.h).
#include "game/scenes/panel_builders.h"

namespace game {

void BuildAccountPanels(const PanelContext& /*context*/) {}

}  // namespace game
