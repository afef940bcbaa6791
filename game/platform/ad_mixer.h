// The mixing of the four ad networks behind the advert manager:
// - a rewarded video comes from a network chosen with equal chance among those that have one
//   ready (Google, Facebook, the third network, the fourth network); a network without one
//   starts loading; with none ready the manager's "NoAds" message shows and nothing else runs;
// - an interstitial comes from Google or the third network in a random order of preference,
//   skipping a network whose interstitials are shielded, with the fourth network last;
// - the click guard: two clicks on adverts of one kind within 600 s shield that kind's
//   interstitials for 7200 s (the times kept in the stored settings under the kind's name and
//   "ShieldAd" + the name); one click is counted per interstitial request;
// - the banner comes from Facebook with Google's as the fall-back.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/weak.h"
#include "game/platform/ad_adapters.h"
#include "game/platform/ad_types.h"

namespace game {

class AdMixer : public engine::Component {
 public:
  using Callback = std::function<void()>;

  engine::WeakRef<GoogleAds> googleAds;
  engine::WeakRef<FacebookAds> facebookAds;
  engine::WeakRef<IronSourceAds> iron;
  engine::WeakRef<ArcadeAds> arcade;

  int playAdId = 0;
  int limitId = -1;
  // Seconds since 1970 UTC; the system clock unless a test sets it.
  std::function<long long()> clock;
  // Shows the "NoAds" message (the advert manager's).
  Callback noAds;
  // The network that played the last video, and the order (0 or 1) of the last interstitial.
  AdsType lastVideo = AdsType::Other;
  int lastOrder = -1;

  // Initialises the adapters in order (third network, Facebook, Google, fourth), then the
  // banner.
  void StartNetworks();
  // The networks with a video ready, in order; the first three start loading when they have
  // none.
  std::vector<AdsType> ReadyVideos();
  bool VideoReady() { return !ReadyVideos().empty(); }
  // Plays one rewarded video from a randomly chosen ready network.
  void ShowVideoAd(Callback finished, Callback skipped, Callback failed);
  void ShowInterstitialAd(Callback close);
  void bannerLoad();
  void HideBannerAds();

  void setAdLimit(TimeLimit kind);

 protected:
  void Start() override { StartNetworks(); }

 public:
  bool isShieldAd(TimeLimit kind);
  void ShieldAd(TimeLimit kind);
  long long curtimeStamp() const;
};

// Builds the root object "AdNetworks" with the four adapters and the mixer, configured from
// AdConfig (identifiers and the simulated networks); the mixer starts them when it starts.
// The scene's AdsManager, when there is one, is connected to the mixer.
AdMixer& InstallAdNetworks(engine::Engine& engine);

}  // namespace game
