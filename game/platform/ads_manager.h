// The single entry point for adverts: rewarded videos, interstitials and the banner.
//
// Features ask for a rewarded video with four callbacks (finished, skipped, failed, no advert
// available) and pay their reward only from `finished`. When no network has a video ready the
// shared message panel says "NoAds" (localized) with the localized "Sorry" title, the request
// wait panel is hidden and no callback runs, unless the caller passed a `noAd` callback.
//
// Where the adverts come from is behind `AdNetworks`: until networks are installed, the
// manager serves every request from its own simulated outcome (`videoOutcome`, set by tests
// and by the desktop build), delivered on a later frame, as a real advert would be.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/scene_helpers.h"
#include "engine/weak.h"

namespace game {

enum class AdOutcome { Finished, Skipped, Failed, NoneReady };

class AdsManager : public engine::SceneSingleton<AdsManager> {
 public:
  using Callback = std::function<void()>;

  // Where videos and interstitials are served from. Empty members mean "not installed": the
  // manager then uses the simulated outcome below.
  struct AdNetworks {
    // Whether any network has a rewarded video ready now.
    std::function<bool()> videoReady;
    // Plays one video and reports through exactly one of the three callbacks.
    std::function<void(Callback finished, Callback skipped, Callback failed)> playVideo;
    // Shows one interstitial if any is available; `close` may run when it closes.
    std::function<void(Callback close)> showInterstitial;
    std::function<void()> showBanner;
    std::function<void()> hideBanner;
  };
  AdNetworks networks;

  // The object the networks' banner is drawn in, set by the scene: below the tutorial's
  // darkening and its press guard, so that the banner is darkened with the screen and takes
  // no press while the tutorial masks it. Unset, the banner is a root object of its own.
  engine::WeakRef<engine::GameObject> bannerLayer;

  // The simulated outcome of the next rewarded videos: the front of the queue is used (and
  // removed) first; when it is empty `videoOutcome` applies.
  AdOutcome videoOutcome = AdOutcome::Finished;
  std::deque<AdOutcome> scriptedOutcomes;
  // Seconds of game time a simulated video lasts before its outcome (0 = the next frame).
  float videoSeconds = 0.0f;

  // What was asked for, for tests and diagnostics.
  int videosRequested = 0;
  int interstitialsShown = 0;
  bool bannerShown = false;

  // Plays a rewarded video (see above). ShowVideoAd02 is the same request.
  void ShowVideoAd(Callback finished, Callback skipped, Callback failed, Callback noAd = {});
  void ShowVideoAd02(Callback finished, Callback skipped, Callback failed, Callback noAd = {}) {
    ShowVideoAd(std::move(finished), std::move(skipped), std::move(failed), std::move(noAd));
  }
  // Shows one interstitial if any is available; `close` runs when it closes (may be empty).
  void ShowInterstitialAd(Callback close = {});
  // Shows the banner at the bottom of the screen (bannerLoad is the same) / hides it.
  void ShowBannerAds();
  void bannerLoad() { ShowBannerAds(); }
  void HideBannerAds();

 private:
  void NoAds(const Callback& noAd);
};

}  // namespace game
