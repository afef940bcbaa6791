// The ad adapter of one network over its network of the simulated ad service
// (sim_ad_network.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "game/platform/ad_callback.h"
#include "game/platform/ad_types.h"
#include "game/platform/sim_ad_network.h"

namespace game {

// The fourth network (the engine vendor's): placements for videos and banners.
class ArcadeAds : public engine::Component {
 public:
  std::string gameId;
  bool testMode = false;
  std::string myPlacementId = "rewardedVideo";
  std::string placementId = "banner";

  void Init();
  bool IsReady(const std::string& placement) const;
  void ShowRewardedVideo(AdCallback finished, AdCallback skipped, AdCallback failed);
  // Shows an interstitial on the default placement when one is ready (else only logs).
  void ShowInterstitial();
  // Its network of the simulated service (made on first use).
  SimAdNetwork& network() const;

 private:
  mutable std::unique_ptr<SimAdNetwork> network_;
};

}  // namespace game
