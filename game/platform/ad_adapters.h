// The four ad adapters, one per network, each over its network of the simulated ad service
// (sim_ad_network.h). They keep the state the advert manager consults and report clicks to
// the click guard through `onClick`.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "game/platform/ad_types.h"
#include "game/platform/sim_ad_network.h"

namespace game {

using AdCallback = std::function<void()>;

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
