/*
 * Drives four simulated ad networks behind adapters that load ads, show them and turn show events
 * into the caller's callbacks. Each adapter creates its SimAdNetwork on first use and then follows
 * a cycle of load, show and load again. Google and Facebook keep their readiness in flags set by
 * load callbacks, the third network does so for videos only, and the fourth asks its network
 * directly. Event lambdas capture the adapter itself, so it must still exist when they run.
 */
#include "game/platform/ad_adapters.h"

#include "engine/engine.h"

namespace game {

namespace {

void Run(const AdCallback& c) {
  // Callbacks are optional, and calling an empty std::function would throw.
  if (c) c();
}

}  // namespace

// ---- Google ----

GoogleAds::GoogleAds() = default;

SimAdNetwork& GoogleAds::network() const {
  // Created lazily even from const queries; the const_cast is needed because the network takes a
  // non-const owner.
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
    if (!ok) GoogleInterInfo = message;
  });
}

void GoogleAds::LoadRewardedVideo() {
  network().Load(AdKind::Video, [this](bool ok, const std::string& message) {
    RewardedVideoAdIsLoaded = ok;
    if (!ok) {
      engine().Log("GoogleAds: the rewarded video did not load (" + message + ")");
      // Each failed load starts a delayed retry, and that retry loads through this method again,
      // so attempts go on until a video is loaded.
      StartCoroutine(RetryVideo());
    }
  });
}

engine::Routine GoogleAds::RetryVideo() {
  co_await engine::seconds(retrySeconds);
  // Checked again after the wait, because another request, such as one from AdMixer::ReadyVideos,
  // may have loaded a video meanwhile.
  if (!RewardedVideoAdIsLoaded) LoadRewardedVideo();
}

// Keeps the callbacks in members, so a new call replaces those of the previous show. CanReward is
// cleared on opening, set by the reward event and read on closing to choose between them. There is
// no separate failure callback: a failed show runs `skipped`.
void GoogleAds::ShowRewardedVideo(AdCallback finished, AdCallback skipped) {
  RewardCallback = std::move(finished);
  SkipCallback = std::move(skipped);
  AdShowEvents e;
  e.opened = [this] { CanReward = false; };
  e.rewarded = [this] { CanReward = true; };
  e.clicked = [this] {
    if (onClick) onClick(TimeLimit::Admob_Video);
  };
  e.closed = [this](bool) {
    RewardedVideoAdIsLoaded = false;
    Run(CanReward ? RewardCallback : SkipCallback);
    LoadRewardedVideo();
  };
  e.failed = [this](const std::string&) {
    // Cleared before the callback runs, so code called from there does not see the used video as
    // ready.
    RewardedVideoAdIsLoaded = false;
    Run(SkipCallback);
    LoadRewardedVideo();
  };
  network().Show(AdKind::Video, std::move(e));
}

void GoogleAds::ShowInterstitial(AdCallback close) {
  InterstitialAdCloseCallback = std::move(close);
  // Lowered as soon as the show is requested, so the same interstitial is not offered twice; the
  // next load result sets it again.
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
  // Only the showing ends here; BannerAdIsLoaded keeps its last load result.
  isBannerAdShow = false;
  CloseBanner(engine(), "Google");
}

// ---- Facebook ----

SimAdNetwork& FacebookAds::network() const {
  if (!network_)
    network_ = std::make_unique<SimAdNetwork>(const_cast<FacebookAds&>(*this), "facebook");
  return *network_;
}

void FacebookAds::LoadRewardedVideo() {
  network().Load(AdKind::Video, [this](bool ok, const std::string& message) {
    IsRewardedVideoAdLoadad = ok;
    faceinfo = message;
  });
}

void FacebookAds::ShowRewardedVideo(AdCallback finished, AdCallback skipped, AdCallback failed) {
  // Without a loaded video the call returns at once and runs none of the three callbacks, so
  // callers check the flag first.
  if (!IsRewardedVideoAdLoadad) return;
  IsRewardedVideoAdLoadad = false;
  // Shared by the two lambdas below and kept alive by them after this method returns. Each show
  // has its own flag, so one video's reward cannot count for another.
  auto complete = std::make_shared<bool>(false);
  AdShowEvents e;
  e.rewarded = [complete] { *complete = true; };
  e.clicked = [this] {
    if (onClick) onClick(TimeLimit::Fb_Video);
  };
  // Only a video seen to its end pays; one closed before it is a skip.
  e.closed = [complete, finished, skipped](bool) { Run(*complete ? finished : skipped); };
  e.failed = [this, failed](const std::string& why) {
    engine().Log("FacebookAds: " + why);
    Run(failed);
  };
  network().Show(AdKind::Video, std::move(e));
  // The next video is requested right after the show call instead of from the close event; the
  // flag stays down until that load succeeds.
  LoadRewardedVideo();
}

void FacebookAds::LoadBanner(AdCallback failed) {
  // Closes the current banner and clears both flags first, so a failed load leaves none marked as
  // shown. `failed` gives the caller its chance to fall back on another network.
  DisposeBanner();
  network().Load(AdKind::Banner, [this, failed](bool ok, const std::string&) {
    IsBannerAdLoadad = ok;
    if (ok) {
      FaceBookShow = true;
      OpenBanner(engine(), "Facebook");
    } else {
      Run(failed);
    }
  });
}

void FacebookAds::DisposeBanner() {
  IsBannerAdLoadad = false;
  FaceBookShow = false;
  CloseBanner(engine(), "Facebook");
}

// ---- the third network ----

SimAdNetwork& IronSourceAds::network() const {
  if (!network_)
    network_ = std::make_unique<SimAdNetwork>(const_cast<IronSourceAds&>(*this), "ironsource");
  return *network_;
}

void IronSourceAds::Init() {
  // Init runs again after each closed video, so this counter stops at 1 while `initialisations`
  // counts every call.
  if (handlerRegistrations == 0) ++handlerRegistrations;
  ++initialisations;
  LoadInterstitial();
  network().Load(AdKind::Video, [this](bool ok, const std::string& message) {
    IronSourceRewardedVideoAdIsLoaded = ok;
    IronVideoInfo = message;
  });
}

bool IronSourceAds::IsInterstitialReady() const {
  return network().loaded(AdKind::Interstitial);
}

void IronSourceAds::LoadInterstitial() {
  // Skips the request when an interstitial is already loaded, which makes repeated Init calls
  // harmless to it.
  if (!network().loaded(AdKind::Interstitial)) network().Load(AdKind::Interstitial, {});
}

void IronSourceAds::ShowRewardedVideo(AdCallback finished, AdCallback skipped, AdCallback failed) {
  IronSourceRewardedVideoAdIsLoaded = false;
  auto rewarded = std::make_shared<bool>(false);
  AdShowEvents e;
  e.rewarded = [rewarded, finished] {
    *rewarded = true;
    // Pays at the reward event, before the video closes; the close event then runs `skipped` only
    // if no reward came, so one show never triggers both.
    Run(finished);
  };
  e.closed = [this, rewarded, skipped](bool) {
    if (!*rewarded) Run(skipped);
    Init();
  };
  // No reload happens here. The flag is already down, so AdMixer::ReadyVideos calls Init when it
  // next finds no load running.
  e.failed = [failed](const std::string&) { Run(failed); };
  network().Show(AdKind::Video, std::move(e));
}

void IronSourceAds::ShowInterstitial() {
  AdShowEvents e;
  e.closed = [this](bool) { LoadInterstitial(); };
  e.failed = [this](const std::string&) { LoadInterstitial(); };
  network().Show(AdKind::Interstitial, std::move(e));
}

// ---- the fourth network ----

SimAdNetwork& ArcadeAds::network() const {
  if (!network_) network_ = std::make_unique<SimAdNetwork>(const_cast<ArcadeAds&>(*this), "arcade");
  return *network_;
}

void ArcadeAds::Init() {
  network().Load(AdKind::Video, {});
  network().Load(AdKind::Interstitial, {});
}

bool ArcadeAds::IsReady(const std::string& placement) const {
  // Any name other than myPlacementId counts as the interstitial. ShowInterstitial relies on this
  // with "video", so myPlacementId must be a different name.
  return network().loaded(placement == myPlacementId ? AdKind::Video : AdKind::Interstitial);
}

void ArcadeAds::ShowRewardedVideo(AdCallback finished, AdCallback skipped, AdCallback failed) {
  AdShowEvents e;
  e.closed = [this, finished, skipped](bool completed) {
    // The close event's own argument decides here, not a separate reward event. The next video is
    // requested after the caller's callback.
    Run(completed ? finished : skipped);
    network().Load(AdKind::Video, {});
  };
  e.failed = [this, failed](const std::string& why) {
    engine().Log("ArcadeAds: the video failed: " + why);
    Run(failed);
    network().Load(AdKind::Video, {});
  };
  network().Show(AdKind::Video, std::move(e));
}

void ArcadeAds::ShowInterstitial() {
  if (!IsReady("video")) {
    engine().Log("ArcadeAds: no interstitial ready");
    return;
  }
  AdShowEvents e;
  e.closed = [this](bool) { network().Load(AdKind::Interstitial, {}); };
  e.failed = [this](const std::string&) { network().Load(AdKind::Interstitial, {}); };
  network().Show(AdKind::Interstitial, std::move(e));
}

}  // namespace game
