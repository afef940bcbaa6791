/*
 * Puts the reporting components on one lasting object and logs a single line when analytics
 * starts.
 */
#include "game/platform/analytics.h"

#include "game/platform/attribution.h"
#include "game/platform/stats_bridge.h"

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
  // Only the first four characters of the key reach the log.
  engine().Log("analytics: started for channel \"" + settings.channel + "\" (application key " +
               settings.appKey.substr(0, 4) + "…, SDK logging " + (SdkLogging() ? "on" : "off") +
               ")");
}

void StartReportingChannels(engine::Engine& engine) {
  // The object's name is the once-per-engine guard: it outlives scene changes, so a later call
  // finds it and adds nothing.
  if (engine.Find("ReportingChannels") != nullptr) return;
  engine::GameObject* object = engine.CreateObject("ReportingChannels");
  object->DontDestroyOnLoad();
  object->AddComponent<AnalyticsManager>();
  object->AddComponent<AttributionReceiver>();
  object->AddComponent<StatsBridge>();
}

}  // namespace game
