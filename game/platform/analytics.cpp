#include "game/platform/analytics.h"

namespace game {

bool AnalyticsManager::SdkLogging() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

void AnalyticsManager::Start() {
  if (started_) return;
  started_ = true;
  const auto& settings = AnalyticsSettings::Of(engine());
  engine().Log("analytics: started for channel \"" + settings.channel + "\" (application key " +
               settings.appKey.substr(0, 4) + "…, SDK logging " + (SdkLogging() ? "on" : "off") +
               ")");
}

}  // namespace game
