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

// The third network: rewarded video and interstitial; it reports no clicks.
class IronSourceAds : public engine::Component {
 public:
  std::string appkey;
  bool IronSourceRewardedVideoAdIsLoaded = false;
  std::string IronVideoInfo;
  int initialisations = 0;
  int handlerRegistrations = 0;

  // Registers the event handling (the first time only), initialises, loads an interstitial
  // and a video.
  void Init();
  bool IsInterstitialReady() const;
  void LoadInterstitial();
  void ShowRewardedVideo(AdCallback finished, AdCallback skipped, AdCallback failed);
  void ShowInterstitial();
  // Its network of the simulated service (made on first use).
  SimAdNetwork& network() const;

 private:
  mutable std::unique_ptr<SimAdNetwork> network_;
};

}  // namespace game
