/*
 * Keeps a rewarded video and an interstitial loaded on a simulated ad network and turns its show
 * events into the game's callbacks. Init starts both loads, and an advert that closes or fails to
 * show starts the next one. The callbacks and CanReward are members, so a new show of a kind
 * replaces the callbacks of the one before.
 */
#include "game/platform/google_ads.h"

#include "engine/engine.h"

namespace game {

namespace {

void Run(const AdCallback& c) {
  if (c) c();
}

}  // namespace

GoogleAds::GoogleAds() = default;

// The pointer is mutable so that even a const caller can create the network.
SimAdNetwork& GoogleAds::network() const {
  if (!network_) network_ = std::make_unique<SimAdNetwork>(const_cast<GoogleAds&>(*this), "google");
  return *network_;
}

void GoogleAds::Init() {
  LoadInterstitial();
  LoadRewardedVideo();
}

void GoogleAds::LoadInterstitial() {
  network().Load(AdKind::Interstitial, [this](bool ok, const std::string& message) {
    InterstitialIsLoaded = ok;
    // Written only on failure, so the last reason stays readable after a later load succeeds.
    if (!ok) GoogleInterInfo = message;
  });
}

void GoogleAds::LoadRewardedVideo() {
  network().Load(AdKind::Video, [this](bool ok, const std::string& message) {
    RewardedVideoAdIsLoaded = ok;
    if (!ok) {
      engine().Log("GoogleAds: the rewarded video did not load (" + message + ")");
      StartCoroutine(RetryVideo());
    }
  });
}

engine::Routine GoogleAds::RetryVideo() {
  co_await engine::seconds(retrySeconds);
  // Another load may have succeeded during the wait, and then no new one is needed.
  if (!RewardedVideoAdIsLoaded) LoadRewardedVideo();
}

void GoogleAds::ShowRewardedVideo(AdCallback finished, AdCallback skipped) {
  RewardCallback = std::move(finished);
  SkipCallback = std::move(skipped);
  AdShowEvents e;
  // Cleared as the advert opens, so a reward from an earlier video cannot count for this one.
  e.opened = [this] { CanReward = false; };
  e.rewarded = [this] { CanReward = true; };
  e.clicked = [this] {
    if (onClick) onClick(TimeLimit::Admob_Video);
  };
  e.closed = [this](bool) {
    // The flag drops before the callback runs, so code reached from it does not see the used video
    // as ready.
    RewardedVideoAdIsLoaded = false;
    Run(CanReward ? RewardCallback : SkipCallback);
    LoadRewardedVideo();
  };
  e.failed = [this](const std::string&) {
    RewardedVideoAdIsLoaded = false;
    Run(SkipCallback);
    LoadRewardedVideo();
  };
  network().Show(AdKind::Video, std::move(e));
}

void GoogleAds::ShowInterstitial(AdCallback close) {
  InterstitialAdCloseCallback = std::move(close);
  InterstitialIsLoaded = false;
  AdShowEvents e;
  e.clicked = [this] {
    if (onClick) onClick(TimeLimit::Admob_Inter);
  };
  e.closed = [this](bool) {
    Run(InterstitialAdCloseCallback);
    LoadInterstitial();
  };
  e.failed = [this](const std::string& why) {
    GoogleInterInfo = why;
    LoadInterstitial();
  };
  network().Show(AdKind::Interstitial, std::move(e));
}

void GoogleAds::LoadBanner() {
  network().Load(AdKind::Banner, [this](bool ok, const std::string&) {
    BannerAdIsLoaded = ok;
    // Google's banner shows itself once it has loaded.
    if (ok) {
      isBannerAdShow = true;
      OpenBanner(engine(), "Google");
    }
  });
}

void GoogleAds::HideBanner() {
  isBannerAdShow = false;
  CloseBanner(engine(), "Google");
}

}  // namespace game
