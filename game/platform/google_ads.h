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

// Google's network: rewarded video, interstitial, banner.
class GoogleAds : public engine::Component {
 public:
  GoogleAds();
  bool RewardedVideoAdIsLoaded = false;
  bool CanReward = false;
  bool BannerAdIsLoaded = false;
  bool isBannerAdShow = false;
  bool InterstitialIsLoaded = false;
  AdCallback RewardCallback;
  AdCallback SkipCallback;
  AdCallback InterstitialAdCloseCallback;
  std::string GoogleInterInfo;
  // Seconds before a failed rewarded video loads again.
  double retrySeconds = 10.0;
  // A click on one of its adverts (the kind for the click guard).
  std::function<void(TimeLimit)> onClick;

  void Init();
  void LoadInterstitial();
  void LoadRewardedVideo();
  // Plays the loaded video: `finished` when it closes after its reward, `skipped` when it
  // closes before; the next video loads after the close.
  void ShowRewardedVideo(AdCallback finished, AdCallback skipped);
  void ShowInterstitial(AdCallback close);
  void LoadBanner();
  void HideBanner();
  // Its network of the simulated service (made on first use).
  SimAdNetwork& network() const;

 private:
  engine::Routine RetryVideo();
  mutable std::unique_ptr<SimAdNetwork> network_;
};

}  // namespace game
