/*
 * Adapts a simulated ad network to rewarded videos and interstitials and loads again after an
 * advert closes. A closed video goes back through Init, which counts one more initialisation and
 * asks for a new video, while the handler count is raised only from zero.
 */
#include "game/platform/iron_source_ads.h"

#include "engine/engine.h"

namespace game {

namespace {

void Run(const AdCallback& c) {
  if (c) c();
}

}  // namespace

SimAdNetwork& IronSourceAds::network() const {
  if (!network_)
    network_ = std::make_unique<SimAdNetwork>(const_cast<IronSourceAds&>(*this), "ironsource");
  return *network_;
}

void IronSourceAds::Init() {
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
  // Init comes here after a closed video too, so an interstitial still in stock is kept. No
  // callback is needed because IsInterstitialReady asks the network itself.
  if (!network().loaded(AdKind::Interstitial)) network().Load(AdKind::Interstitial, {});
}

void IronSourceAds::ShowRewardedVideo(AdCallback finished, AdCallback skipped, AdCallback failed) {
  IronSourceRewardedVideoAdIsLoaded = false;
  // Shared by both handlers below: the reward runs `finished` at once, and the close runs
  // `skipped` only if no reward came first.
  auto rewarded = std::make_shared<bool>(false);
  AdShowEvents e;
  e.rewarded = [rewarded, finished] {
    *rewarded = true;
    Run(finished);
  };
  e.closed = [this, rewarded, skipped](bool) {
    if (!*rewarded) Run(skipped);
    Init();
  };
  e.failed = [failed](const std::string&) { Run(failed); };
  network().Show(AdKind::Video, std::move(e));
}

void IronSourceAds::ShowInterstitial() {
  AdShowEvents e;
  e.closed = [this](bool) { LoadInterstitial(); };
  e.failed = [this](const std::string&) { LoadInterstitial(); };
  network().Show(AdKind::Interstitial, std::move(e));
}

}  // namespace game
