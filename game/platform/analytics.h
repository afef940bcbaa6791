// The analytics channel. On the desktop the analytics SDK is a log: starting it writes one
// line to the game's log; nothing else in the game calls it and it changes nothing.
#pragma once

#include <string>

#include "engine/engine.h"
#include "engine/scene_helpers.h"

namespace game {

// The analytics settings (engine registry); the application may replace the defaults.
struct AnalyticsSettings {
  static AnalyticsSettings& Of(engine::Engine& engine) {
    return engine.Service<AnalyticsSettings>();
  }
  std::string appKey = "5f3a9c1e7b2d4a6c8e0f1a2b";  // 24 hexadecimal digits
  std::string channel = "Velotrix";
};

class AnalyticsManager : public engine::SceneSingleton<AnalyticsManager> {
 public:
  // The SDK was started (once).
  bool started() const { return started_; }
  // Whether the SDK's own logging is on: exactly in debug builds.
  static bool SdkLogging();

 protected:
  void Start() override;

 private:
  bool started_ = false;
};

// Creates the reporting channels once per engine, on one object that survives scene changes:
// AnalyticsManager, AttributionReceiver and StatsBridge. The loading scene calls it.
void StartReportingChannels(engine::Engine& engine);

}  // namespace game
