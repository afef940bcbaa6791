/*
 * Chooses which ad network serves each video, interstitial and banner, and holds back
 * interstitials of a kind that was clicked twice in a short time. Videos are drawn at random from
 * the networks that are ready, interstitials follow one of two random orders, and banners try
 * Facebook before Google. Clicks reach setAdLimit through the adapters' onClick, and its
 * timestamps live in the engine settings, where isShieldAd looks before an interstitial is shown.
 * InstallAdNetworks builds the adapters and the mixer and connects them to the scene's AdsManager.
 */
#include "game/platform/ad_mixer.h"

#include <chrono>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/settings.h"
#include "game/platform/ads_manager.h"

namespace game {

namespace {

constexpr long long kClickWindow = 600;     // two clicks closer than this shield the kind
constexpr long long kShieldSeconds = 7201;  // a shield holds while less than this has passed

void Run(const AdMixer::Callback& c) {
  if (c) c();
}

}  // namespace

// Seconds from `clock` when one is set, otherwise from the system clock. The values are stored in
// settings and compared later, so both sources must count from a fixed starting point.
long long AdMixer::curtimeStamp() const {
  if (clock) return clock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void AdMixer::StartNetworks() {
  engine().Log("AdsManager: starting the networks");
  if (IronSourceAds* i = iron.get()) i->Init();
  if (FacebookAds* f = facebookAds.get()) f->LoadRewardedVideo();
  if (GoogleAds* g = googleAds.get()) {
    // Connected before Init, so the click handler is in place before the first Google ad is
    // requested.
    g->onClick = [this](TimeLimit k) { setAdLimit(k); };
    g->Init();
  }
  if (FacebookAds* f = facebookAds.get()) f->onClick = [this](TimeLimit k) { setAdLimit(k); };
  if (ArcadeAds* a = arcade.get()) a->Init();
  bannerLoad();
}

// Besides collecting the ready networks, this starts a video load on Google, Facebook and the
// third network when they have neither a video nor a load in progress. The fourth is only asked,
// since its adapter reloads after every show.
std::vector<AdsType> AdMixer::ReadyVideos() {
  std::vector<AdsType> ready;
  if (GoogleAds* g = googleAds.get()) {
    if (g->RewardedVideoAdIsLoaded) {
      ready.push_back(AdsType::Google);
    } else if (!g->network().loading(AdKind::Video)) {
      g->LoadRewardedVideo();
    }
  }
  if (FacebookAds* f = facebookAds.get()) {
    if (f->IsRewardedVideoAdLoadad) {
      ready.push_back(AdsType::Facebook);
    } else if (!f->network().loading(AdKind::Video)) {
      f->LoadRewardedVideo();
    }
  }
  if (IronSourceAds* i = iron.get()) {
    if (i->IronSourceRewardedVideoAdIsLoaded) {
      ready.push_back(AdsType::Ironsrc);
    } else if (!i->network().loading(AdKind::Video)) {
      i->Init();
    }
  }
  if (ArcadeAds* a = arcade.get()) {
    if (a->IsReady(a->myPlacementId)) ready.push_back(AdsType::Arcade);
  }
  return ready;
}

void AdMixer::ShowVideoAd(Callback finished, Callback skipped, Callback failed) {
  const std::vector<AdsType> ready = ReadyVideos();
  if (ready.empty()) {
    // With nothing ready, only `noAds` runs; the three callbacks passed in are dropped.
    Run(noAds);
    return;
  }
  const AdsType chosen =
      ready[static_cast<std::size_t>(engine().random().Range(0, static_cast<int>(ready.size())))];
  lastVideo = chosen;
  engine().Log(std::string("AdsManager: rewarded video from ") + AdsTypeName(chosen));
  // The pointers are used unchecked because ReadyVideos has just found each listed network alive.
  // `failed` is not passed to Google, whose adapter runs `skipped` on failure.
  switch (chosen) {
    case AdsType::Google:
      googleAds.get()->ShowRewardedVideo(std::move(finished), std::move(skipped));
      break;
    case AdsType::Facebook:
      facebookAds.get()->ShowRewardedVideo(std::move(finished), std::move(skipped),
                                           std::move(failed));
      break;
    case AdsType::Ironsrc:
      iron.get()->ShowRewardedVideo(std::move(finished), std::move(skipped), std::move(failed));
      break;
    default:
      arcade.get()->ShowRewardedVideo(std::move(finished), std::move(skipped), std::move(failed));
      break;
  }
}

void AdMixer::ShowInterstitialAd(Callback close) {
  const int r = engine().random().Range(0, 2);
  lastOrder = r;
  playAdId = engine().random().Range(0, 1000);
  // -1 allows one click to be counted for this request. setAdLimit then stores playAdId here, and
  // as that is drawn from 0 upward, it can never look like -1.
  limitId = -1;
  GoogleAds* g = googleAds.get();
  IronSourceAds* i = iron.get();
  auto google_ok = [&] {
    return g != nullptr && g->InterstitialIsLoaded && !isShieldAd(TimeLimit::Admob_Inter);
  };
  auto iron_ok = [&] {
    return i != nullptr && i->IsInterstitialReady() && !isShieldAd(TimeLimit::iron_Inter);
  };
  // Draw 0 tries the third network and then Google, and ends there. The other draw tries Google,
  // the third network and finally the fourth. A network passed over is asked to load for next
  // time, and only Google's show takes `close`.
  if (r == 0) {
    if (iron_ok()) {
      i->ShowInterstitial();
      return;
    }
    if (i != nullptr) i->LoadInterstitial();
    if (google_ok()) {
      g->ShowInterstitial(std::move(close));
    } else if (g != nullptr) {
      g->LoadInterstitial();
    }
    return;
  }
  if (google_ok()) {
    g->ShowInterstitial(std::move(close));
    return;
  }
  if (g != nullptr) g->LoadInterstitial();
  if (iron_ok()) {
    i->ShowInterstitial();
    return;
  }
  if (i != nullptr) i->LoadInterstitial();
  if (ArcadeAds* a = arcade.get()) a->ShowInterstitial();
}

void AdMixer::bannerLoad() {
  GoogleAds* g = googleAds.get();
  // Google's banner is taken down first, so it does not stay up beside a Facebook one. It returns
  // only if Facebook's load fails or there is no Facebook adapter.
  if (g != nullptr) g->HideBanner();
  if (FacebookAds* f = facebookAds.get()) {
    f->LoadBanner([this] {
      // Looked up again because the load may finish later, when the adapter could be gone.
      if (GoogleAds* google = googleAds.get()) google->LoadBanner();
    });
  } else if (g != nullptr) {
    g->LoadBanner();
  }
}

void AdMixer::HideBannerAds() {
  if (GoogleAds* g = googleAds.get()) g->HideBanner();
  if (FacebookAds* f = facebookAds.get()) f->DisposeBanner();
}

void AdMixer::setAdLimit(TimeLimit kind) {
  if (limitId != -1) return;  // one click per interstitial request
  // Taken before the settings are looked up, so the click uses up the request even when there is
  // nowhere to store it.
  limitId = playAdId;
  const long long now = curtimeStamp();
  auto* settings = engine().FindService<engine::Settings>();
  if (settings == nullptr) return;
  const std::string key = TimeLimitName(kind);
  // Clicks at 1000 and 1500 are 500 apart and raise the shield; at 1000 and 1700 the second only
  // becomes the new starting time. Exactly 600 still counts. Deleting the key makes the next pair
  // start afresh.
  if (settings->HasKey(key) && now - settings->GetInt(key) <= kClickWindow) {
    settings->DeleteKey(key);
    ShieldAd(kind);
  } else {
    settings->SetInt(key, static_cast<int>(now));
  }
}

bool AdMixer::isShieldAd(TimeLimit kind) {
  auto* settings = engine().FindService<engine::Settings>();
  if (settings == nullptr) return false;
  // The prefix keeps the shield's start time apart from the click time, which is stored under the
  // plain kind name.
  const std::string key = "ShieldAd" + TimeLimitName(kind);
  if (!settings->HasKey(key)) return false;
  if (curtimeStamp() - settings->GetInt(key) < kShieldSeconds) return true;
  // An expired shield is removed when it is asked about: 7200 seconds after its start it still
  // holds, at 7201 it is deleted. Without settings nothing is shielded.
  settings->DeleteKey(key);
  return false;
}

void AdMixer::ShieldAd(TimeLimit kind) {
  if (auto* settings = engine().FindService<engine::Settings>()) {
    settings->SetInt("ShieldAd" + TimeLimitName(kind), static_cast<int>(curtimeStamp()));
  }
}

AdMixer& InstallAdNetworks(engine::Engine& engine) {
  engine::GameObject* root = engine.CreateObject("AdNetworks");
  auto& config = AdConfig::Of(engine);
  auto* google = root->AddComponent<GoogleAds>();
  auto* facebook = root->AddComponent<FacebookAds>();
  auto* iron = root->AddComponent<IronSourceAds>();
  iron->appkey = config.ids["ironsource.app_key"];
  auto* arcade = root->AddComponent<ArcadeAds>();
  arcade->gameId = config.ids["arcade.game_id"];
  // An empty placement in the configuration leaves the adapter's own default in place.
  if (!config.ids["arcade.video_placement"].empty()) {
    arcade->myPlacementId = config.ids["arcade.video_placement"];
  }
  if (!config.ids["arcade.banner_placement"].empty()) {
    arcade->placementId = config.ids["arcade.banner_placement"];
  }
  auto* mixer = root->AddComponent<AdMixer>();
  mixer->googleAds = engine::WeakRef<GoogleAds>(google);
  mixer->facebookAds = engine::WeakRef<FacebookAds>(facebook);
  mixer->iron = engine::WeakRef<IronSourceAds>(iron);
  mixer->arcade = engine::WeakRef<ArcadeAds>(arcade);
  // The advert manager of the scene asks the mixer from now on.
  if (AdsManager* manager = engine.FindObjectOfType<AdsManager>(true)) {
    // The hooks are stored in the manager and may outlive the mixer, so they hold a weak
    // reference. Once the mixer is gone, videoReady answers false and the others do nothing.
    engine::WeakRef<AdMixer> m(mixer);
    auto& n = manager->networks;
    n.videoReady = [m] { return m.alive() && m.get()->VideoReady(); };
    n.playVideo = [m](AdsManager::Callback finished, AdsManager::Callback skipped,
                      AdsManager::Callback failed) {
      if (AdMixer* x = m.get())
        x->ShowVideoAd(std::move(finished), std::move(skipped), std::move(failed));
    };
    n.showInterstitial = [m](AdsManager::Callback close) {
      if (AdMixer* x = m.get()) x->ShowInterstitialAd(std::move(close));
    };
    n.showBanner = [m] {
      if (AdMixer* x = m.get()) x->bannerLoad();
    };
    n.hideBanner = [m] {
      if (AdMixer* x = m.get()) x->HideBannerAds();
    };
  }
  return *mixer;
}

}  // namespace game
