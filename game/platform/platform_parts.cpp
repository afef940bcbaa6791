// Fills the platform services of the main scene (see game/scenes/panel_builders.h): the
// reporting channels (started by the loading scene; here too when the main scene runs on its
// own) and the level-ups told to the statistics bridge.
#include "engine/weak.h"
#include "game/platform/analytics.h"
#include "game/platform/stats_bridge.h"
#include "game/scenes/panel_builders.h"
#include "game/ui/ui_manager.h"

namespace game {

void BuildPlatformParts(const PanelContext& context) {
  StartReportingChannels(context.engine);
  engine::Engine* e = &context.engine;
  context.hub.hooks.reportLevel = [e](int level) {
    if (StatsBridge* stats = StatsBridge::instance(*e)) stats->updateLevel(level);
  };
}

}  // namespace game
