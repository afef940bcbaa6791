// Install attribution. The attribution SDK reports one attribution text, which is forwarded
// unchanged to the game server. On the desktop there is no install campaign: the stand-in SDK
// logs its start to the game's log and, when this component receives the attribution,
// reports the configured desktop text (an organic install) once, as soon as the player record
// has arrived (as the phone SDK reports some time after the start).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/routine.h"

namespace game {

struct AttributionSettings {
  static AttributionSettings& Of(engine::Engine& engine) {
    return engine.Service<AttributionSettings>();
  }
  // The attribution text the desktop stand-in reports; empty reports nothing.
  std::string desktopText = R"({"af_status":"Organic","media_source":"desktop"})";
};

class AttributionReceiver : public engine::Cloneable<AttributionReceiver> {
 public:
  std::string devKey = "vXtRx3dKeY0000000000";
  std::string appID = "com.velotrix.game";
  bool isDebug = false;
  bool getConversionData = true;

  // The SDK's success notice: the text becomes CommunicationCenter.conversionData and, unless
  // it is empty, goes to the server.
  void onConversionDataSuccess(const std::string& conversionData);
  // The SDK's failure notice and its two app-open notices: no effect.
  void onConversionDataFail(const std::string& error);
  void onAppOpenAttribution(const std::string& attributionData);
  void onAppOpenAttributionFailure(const std::string& error);

 protected:
  void Start() override;

 private:
  engine::Routine ReportWhenPlayerKnown(std::string text);
};

}  // namespace game
