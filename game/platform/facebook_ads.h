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

// Facebook's network: rewarded video and banner (its interstitial is never asked for).
class FacebookAds : public engine::Component {
 public:
  bool IsRewardedVideoAdLoadad = false;
  bool IsInterstitialAdLoaded = false;
  bool IsBannerAdLoadad = false;
  bool FaceBookShow = false;
  std::string faceinfo;
  std::function<void(TimeLimit)> onClick;

  void LoadRewardedVideo();
  // Plays the loaded video: `finished` when it closes after it was seen to its end,
  // `skipped` when it closes before, `failed` when it cannot show.
  void ShowRewardedVideo(AdCallback finished, AdCallback skipped, AdCallback failed);
  // Creates and loads a banner; `failed` runs when it does not load.
  void LoadBanner(AdCallback failed);
  void DisposeBanner();
  // Its network of the simulated service (made on first use).
  SimAdNetwork& network() const;

 private:
  mutable std::unique_ptr<SimAdNetwork> network_;
};

}  // namespace game
