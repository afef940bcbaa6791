/*
 * Serves advert requests either through the functions installed in `networks` or through a
 * simulation on the engine's timer. Each function is tested separately, so an unset one falls back
 * alone. A video request that finds nothing ready ends in NoAds, which runs the caller's own
 * callback or else uses the shared panels.
 */
#include "game/platform/ads_manager.h"

#include <utility>

#include "engine/localization.h"
#include "game/net/communication_center.h"
#include "game/net/reminder.h"

namespace game {

void AdsManager::ShowVideoAd(Callback finished, Callback skipped, Callback failed, Callback noAd) {
  ++videosRequested;
  auto run = [](const Callback& callback) {
    if (callback) callback();
  };
  if (networks.playVideo) {
    // An unset videoReady counts as ready, so the request goes straight to playVideo.
    if (networks.videoReady && !networks.videoReady()) {
      NoAds(noAd);
      return;
    }
    networks.playVideo(std::move(finished), std::move(skipped), std::move(failed));
    return;
  }
  AdOutcome outcome = videoOutcome;
  // The queue is used before the NoneReady test, so that outcome uses up an entry too. With
  // {Skipped} queued and videoOutcome Finished, the first request is skipped and the second
  // finishes.
  if (!scriptedOutcomes.empty()) {
    outcome = scriptedOutcomes.front();
    scriptedOutcomes.pop_front();
  }
  if (outcome == AdOutcome::NoneReady) {
    NoAds(noAd);
    return;
  }
  engine::Timer::Schedule(this, videoSeconds, [=, this] {
    engine().Log(std::string("AdsManager: simulated video ") +
                 (outcome == AdOutcome::Finished  ? "finished"
                  : outcome == AdOutcome::Skipped ? "skipped"
                                                  : "failed"));
    switch (outcome) {
      case AdOutcome::Finished:
        run(finished);
        break;
      case AdOutcome::Skipped:
        run(skipped);
        break;
      default:
        run(failed);
        break;
    }
  });
}

void AdsManager::NoAds(const Callback& noAd) {
  // The caller's callback replaces the whole default reaction, so the wait panel is then left to
  // the caller.
  if (noAd) {
    noAd();
    return;
  }
  auto& texts = engine().Service<engine::Localization>();
  if (auto* center = CommunicationCenter::Existing(engine())) {
    if (Reminder* panel = center->reminderPanel.get()) {
      panel->Show(texts.Get("NoAds"), nullptr, texts.Get("Ok"), false, nullptr);
      panel->ShowTitle(texts.Get("Sorry"));
    }
    // Hidden even when there is no reminder panel.
    center->HideWaitPanel();
  }
}

void AdsManager::ShowInterstitialAd(Callback close) {
  if (networks.showInterstitial) {
    ++interstitialsShown;
    networks.showInterstitial(std::move(close));
    return;
  }
  // Simulated: an interstitial is shown and closes on the next frame.
  ++interstitialsShown;
  if (close) engine::Timer::Schedule(this, 0.0f, std::move(close));
}

void AdsManager::ShowBannerAds() {
  bannerShown = true;
  if (networks.showBanner) networks.showBanner();
}

void AdsManager::HideBannerAds() {
  bannerShown = false;
  if (networks.hideBanner) networks.hideBanner();
}

}  // namespace game
