/*
 * Adapts the game's ad calls to a simulated network for rewarded video and banners. Load answers
 * set the public flags, and showing a video uses up its flag and asks for the next one. Banner
 * loads also open or close the banner through the shared banner calls.
 */
#include "game/platform/facebook_ads.h"

#include "engine/engine.h"

namespace game {

namespace {

void Run(const AdCallback& c) {
  if (c) c();
}

}  // namespace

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
  if (!IsRewardedVideoAdLoadad) return;
  IsRewardedVideoAdLoadad = false;
  // The reward and the close arrive in separate handlers, so they share this flag; it outlives the
  // function because both handlers hold it.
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
  LoadRewardedVideo();
}

void FacebookAds::LoadBanner(AdCallback failed) {
  // The old banner is closed and its flags cleared first, so a failed load leaves none marked as
  // shown.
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

}  // namespace game
