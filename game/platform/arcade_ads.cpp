/*
 * Adapts the game's ad calls to a simulated ad network. Init loads one video and one interstitial
 * ahead of time. Each show passes closed and failed handlers to the network, and both handlers
 * load the next ad of the same kind, so stock is renewed after every show that ends.
 */
#include "game/platform/arcade_ads.h"

#include "engine/engine.h"

namespace game {

namespace {

void Run(const AdCallback& c) {
  if (c) c();
}

}  // namespace

SimAdNetwork& ArcadeAds::network() const {
  if (!network_) network_ = std::make_unique<SimAdNetwork>(const_cast<ArcadeAds&>(*this), "arcade");
  return *network_;
}

void ArcadeAds::Init() {
  network().Load(AdKind::Video, {});
  network().Load(AdKind::Interstitial, {});
}

// Every name other than myPlacementId is taken as an interstitial: with the default
// "rewardedVideo", asking for "video" checks the interstitial.
bool ArcadeAds::IsReady(const std::string& placement) const {
  return network().loaded(placement == myPlacementId ? AdKind::Video : AdKind::Interstitial);
}

void ArcadeAds::ShowRewardedVideo(AdCallback finished, AdCallback skipped, AdCallback failed) {
  AdShowEvents e;
  e.closed = [this, finished, skipped](bool completed) {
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
