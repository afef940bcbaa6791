// Fills the settings panel, the tutorial's layer, the scrolling background and music of the main
// scene (see game/scenes/panel_builders.h).
#include "game/scenes/panel_builders.h"

namespace game {

void BuildShellPanels(const PanelContext& /*context*/) {}

}  // namespace game
