// The advert layer over the simulated networks: which network plays a video, what each
// outcome runs, the order of the interstitials, the click guard and the banner's fall-back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/engine.h"
#include "engine/settings.h"
#include "game/platform/ad_mixer.h"
#include "game/platform/ads_manager.h"
#include "game/platform/sim_ad_network.h"

namespace {

namespace fs = std::filesystem;
using game::AdsType;
using game::TimeLimit;

// States which simulated networks have adverts to show. Cases fill it by position, so the order of
// the fields matters.
struct Ready {
  bool google, facebook, iron, arcade;
};

// Builds a complete engine with its own settings file, a fake clock and the four networks, and
// then drives it frame by frame. It is a plain class and not a gtest fixture, so a test can create
// a fresh one for each row of its table. The callbacks given to the mixer capture this, so an
// object must stay where it was built.
class Ads {
 public:
  explicit Ads(Ready ready, std::uint64_t seed = 3) {
    // The object's address keeps the files of two live instances apart. An address can be used
    // again later, so any leftover file is removed before the settings open it; otherwise stored
    // shields could leak into the next case.
    file = fs::temp_directory_path() /
           ("vx-ads-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".json");
    fs::remove(file);
    engine::EngineOptions o;
    o.clock = &clock;
    o.seed = seed;
    o.log = [](std::string_view) {};
    eng = std::make_unique<engine::Engine>(std::move(o));
    engine::Settings::Options so;
    so.file = file;
    so.log = [](std::string_view) {};
    eng->EmplaceService<engine::Settings>(so);
    // Readiness is set before the networks are installed, so their first loads already see it.
    auto& c = game::AdConfig::Of(*eng);
    c.network("google").ready = ready.google;
    c.network("facebook").ready = ready.facebook;
    c.network("ironsource").ready = ready.iron;
    c.network("arcade").ready = ready.arcade;
    mixer = &game::InstallAdNetworks(*eng);
    // The mixer reads its time from now, which moves only when a test changes it; running frames
    // does not advance the click guard.
    mixer->clock = [this] { return now; };
    mixer->noAds = [this] { ++noAds; };
    // A few frames let the first loads finish before a test asks for an advert.
    Frames(3);
  }
  ~Ads() { fs::remove(file); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng->Tick(1.0 / 60);
  }
  game::AdScreen* Screen() { return eng->FindObjectOfType<game::AdScreen>(); }
  // Plays one video and closes it, at its end or `early`.
  std::string Video(bool early = false) {
    // The text stays "none" when the mixer runs none of the three callbacks.
    std::string outcome = "none";
    mixer->ShowVideoAd([&] { outcome = "finished"; }, [&] { outcome = "skipped"; },
                       [&] { outcome = "failed"; });
    Frames(1);
    if (game::AdScreen* s = Screen()) {
      if (!early) {
        // The time is moved to a millisecond before the end, and the next frame of about 17 ms
        // carries it past. The close that follows then counts as finished instead of skipped.
        s->elapsed = s->seconds - 0.001;
        Frames(1);
      }
      s->CloseOrSkip();
    }
    // These frames deliver the outcome and give the network time to load again, so Video can be
    // called repeatedly.
    Frames(3);
    return outcome;
  }

  fs::path file;
  // Declared before eng because members are destroyed in reverse order: the engine holds a pointer
  // to this clock and has to go first.
  engine::FakeClock clock;
  std::unique_ptr<engine::Engine> eng;
  game::AdMixer* mixer = nullptr;
  // Seconds, as the click guard's ten-minute and two-hour spans are tested in.
  long long now = 1'800'000'000;
  int noAds = 0;
};

TEST(AdVideos, AReadyNetworkIsChosenWithEqualChance) {
  struct Case {
    Ready ready;
    std::set<AdsType> expected;
  } cases[] = {
      {{false, true, false, false}, {AdsType::Facebook}},
      {{true, false, true, false}, {AdsType::Google, AdsType::Ironsrc}},
      {{true, true, true, true},
       {AdsType::Google, AdsType::Facebook, AdsType::Ironsrc, AdsType::Arcade}},
  };
  for (const Case& c : cases) {
    Ads ads(c.ready);
    std::map<AdsType, int> seen;
    // The seed is fixed, so the shares are the same on each run. The 0.2 tolerance is over three
    // standard deviations wide for 80 draws, which allows ordinary scatter around 0.25 or 0.5.
    const int runs = 80;
    for (int i = 0; i < runs; ++i) {
      ASSERT_EQ(ads.Video(), "finished");
      ++seen[ads.mixer->lastVideo];
    }
    std::set<AdsType> chosen;
    for (const auto& [type, n] : seen) {
      chosen.insert(type);
      const double share = static_cast<double>(n) / runs;
      const double fair = 1.0 / static_cast<double>(c.expected.size());
      EXPECT_NEAR(share, fair, 0.2) << game::AdsTypeName(type);
    }
    // The loop above visits just the networks that were drawn, so this comparison is what notices
    // one that never was.
    EXPECT_EQ(chosen, c.expected);
  }
}

TEST(AdVideos, OnlyAVideoSeenToItsEndPays) {
  struct Case {
    Ready ready;
    bool early;
    bool failShow;
    const char* outcome;
  } cases[] = {
      {{true, false, false, false}, false, false, "finished"},
      {{true, false, false, false}, true, false, "skipped"},
      {{false, true, false, false}, false, false, "finished"},
      {{false, true, false, false}, true, false, "skipped"},
      {{false, true, false, false}, false, true, "failed"},
      {{false, false, true, false}, false, false, "finished"},
      {{false, false, true, false}, true, false, "skipped"},
      {{false, false, true, false}, false, true, "failed"},
      {{false, false, false, true}, false, false, "finished"},
      {{false, false, false, true}, true, false, "skipped"},
      {{false, false, false, true}, false, true, "failed"},
  };
  for (const Case& c : cases) {
    Ads ads(c.ready);
    // Set after the constructor, when the videos have already loaded: the network counts as ready
    // and fails only when asked to show.
    for (auto& [name, n] : game::AdConfig::Of(*ads.eng).networks) n.failShow = c.failShow;
    EXPECT_EQ(ads.Video(c.early), c.outcome)
        << c.ready.google << c.ready.facebook << c.ready.iron << c.ready.arcade << " early "
        << c.early << " failShow " << c.failShow;
  }
}

TEST(AdVideos, NoNetworkReadyShowsNoAdsAndStartsLoads) {
  Ads ads({false, false, false, false});
  auto& google = game::AdConfig::Of(*ads.eng).network("google");
  // With nothing to play not even the failed callback runs; the mixer's noAds hook is called once
  // instead.
  EXPECT_EQ(ads.Video(), "none");
  EXPECT_EQ(ads.noAds, 1);
  // Google becomes ready; its failed load is retried after 10 s, or by the next request.
  google.ready = true;
  ads.mixer->ReadyVideos();
  ads.Frames(2);
  EXPECT_EQ(ads.Video(), "finished");
  EXPECT_EQ(ads.mixer->lastVideo, AdsType::Google);
}

TEST(AdVideos, AFailedGoogleLoadIsTriedAgainAfterTenSeconds) {
  Ads ads({true, false, false, false});
  // Makes the next load fail once. The flag is then cleared by hand because the constructor's
  // frames have already loaded a video.
  game::AdConfig::Of(*ads.eng).network("google").loadFailures = 1;
  auto* google = ads.eng->FindObjectOfType<game::GoogleAds>();
  google->RewardedVideoAdIsLoaded = false;
  google->LoadRewardedVideo();
  ads.Frames(2);
  EXPECT_FALSE(google->RewardedVideoAdIsLoaded);
  // Thirty steps of 0.3 s stop at 9 s, before the retry is due; five more reach 10.5 s, and the
  // extra frames let the new load complete.
  for (int i = 0; i < 30; ++i) ads.eng->Tick(0.3);  // 9 s
  EXPECT_FALSE(google->RewardedVideoAdIsLoaded);
  for (int i = 0; i < 5; ++i) ads.eng->Tick(0.3);
  ads.Frames(2);
  EXPECT_TRUE(google->RewardedVideoAdIsLoaded);
}

// A first draw of 0 tries ironSource, then Google, then gives up even though the arcade network is
// ready. A draw of 1 tries Google, then ironSource, then the arcade. A shielded network is passed
// over as if it were not ready.
TEST(AdInterstitials, TheOrderFollowsTheDrawAndTheShields) {
  struct Case {
    int r;
    bool google, googleShielded, iron, ironShielded;
    const char* shown;  // "google", "iron", "arcade" or "none"
  } cases[] = {
      {0, true, false, true, false, "iron"},   {0, true, false, false, false, "google"},
      {0, true, false, true, true, "google"},  {0, true, true, false, false, "none"},
      {0, false, false, false, false, "none"}, {1, true, false, true, false, "google"},
      {1, false, false, true, false, "iron"},  {1, true, true, true, false, "iron"},
      {1, true, true, false, false, "arcade"}, {1, false, false, true, true, "arcade"},
  };
  for (const Case& c : cases) {
    Ads ads({c.google, false, c.iron, true});
    if (c.googleShielded) ads.mixer->ShieldAd(TimeLimit::Admob_Inter);
    if (c.ironShielded) ads.mixer->ShieldAd(TimeLimit::iron_Inter);
    int closes = 0;
    // Two draws are scripted: the first decides the order, and the second becomes playAdId, as
    // checked below.
    ads.eng->random().Script({static_cast<double>(c.r), 7});
    ads.mixer->ShowInterstitialAd([&] { ++closes; });
    EXPECT_EQ(ads.mixer->playAdId, 7);
    ads.Frames(1);
    game::AdScreen* s = ads.Screen();
    std::string shown = "none";
    if (s != nullptr) {
      const std::string label =
          s->gameObject().Find("AdLabel")->GetComponent<engine::Text>()->text();
      // The network's name is the last word of the label, so everything after the final space is
      // taken.
      shown = label.substr(label.rfind(' ') + 1);
      if (shown == "ironsource") shown = "iron";
      s->CloseOrSkip();
      ads.Frames(1);
    }
    EXPECT_EQ(shown, c.shown) << "r " << c.r << " google " << c.google << c.googleShielded
                              << " iron " << c.iron << c.ironShielded;
    EXPECT_EQ(closes, shown == "google" ? 1 : 0) << "only Google's interstitial runs close";
  }
}

// Each row replays clicks at offsets in seconds and then asks whether the kind is shielded. The
// shield runs from the second click and includes its last second: after clicks at 0 and 300 it
// still holds at 7500 and is gone at 7501. Clicks 601 s apart do not count together, but the later
// one opens a new window, so a third click at 900 shields.
TEST(AdClickGuard, TwoClicksWithinTenMinutesShieldTheKindForTwoHours) {
  struct Click {
    long long at;
    bool newRequest;  // an interstitial request comes before the click
  };
  struct Case {
    std::vector<Click> clicks;
    long long checkAt;
    bool shielded;
  } cases[] = {
      {{{0, true}, {300, true}}, 300 + 7200, true},
      {{{0, true}, {300, true}}, 300 + 7201, false},
      {{{0, true}, {601, true}}, 700, false},
      {{{0, true}, {601, true}, {900, true}}, 900 + 100, true},
      {{{0, true}, {10, false}}, 20, false},  // a second click in the same request
      {{{0, true}, {10, false}, {20, true}}, 30, true},
  };
  for (const Case& c : cases) {
    Ads ads({false, false, false, false});
    const long long start = ads.now;
    for (const Click& k : c.clicks) {
      ads.now = start + k.at;
      // No network is ready, so nothing is shown, but the request still starts a new play. Without
      // that, the next click belongs to the same advert and is not counted again.
      if (k.newRequest) ads.mixer->ShowInterstitialAd({});
      ads.mixer->setAdLimit(TimeLimit::Admob_Inter);
    }
    ads.now = start + c.checkAt;
    EXPECT_EQ(ads.mixer->isShieldAd(TimeLimit::Admob_Inter), c.shielded)
        << c.clicks.size() << " clicks, checked at " << c.checkAt;
    EXPECT_FALSE(ads.mixer->isShieldAd(TimeLimit::Admob_Video)) << "other kinds stay open";
  }
}

TEST(AdClickGuard, AClickOnAnAdvertScreenCountsAndTheShieldSurvivesARestart) {
  fs::path kept;
  {
    Ads ads({true, false, false, false});
    // The leading 1 puts Google first. The second number differs between the two requests, 5 and
    // then 6, so the clicks belong to different plays and both count.
    ads.eng->random().Script({1, 5});
    ads.mixer->ShowInterstitialAd({});
    ads.Frames(1);
    ads.Screen()->ClickAdvert();
    ads.Screen()->CloseOrSkip();
    ads.Frames(3);
    // One minute lies well inside the ten-minute window.
    ads.now += 60;
    ads.eng->random().Script({1, 6});
    ads.mixer->ShowInterstitialAd({});
    ads.Frames(1);
    ads.Screen()->ClickAdvert();
    EXPECT_TRUE(ads.mixer->isShieldAd(TimeLimit::Admob_Inter));
    // The fixture deletes its file when the block ends, so a copy is kept for the new Settings
    // object, which stands in for the next start of the game.
    kept = ads.file.string() + ".kept";
    fs::copy_file(ads.file, kept);
  }
  engine::Settings::Options so;
  so.file = kept;
  so.log = [](std::string_view) {};
  engine::Settings again(so);
  EXPECT_TRUE(again.HasKey("ShieldAdAdmob_Inter"));
  fs::remove(kept);
}

// Goes through AdsManager instead of calling the mixer, to show that its video and banner calls
// reach the installed networks. Readiness is not set here, so the networks run with their default
// configuration.
TEST(AdsManagerNetworks, TheSceneAdvertManagerAsksTheMixedNetworks) {
  engine::FakeClock clock;
  engine::EngineOptions o;
  o.clock = &clock;
  o.seed = 8;
  o.log = [](std::string_view) {};
  engine::Engine eng(std::move(o));
  const fs::path file = fs::temp_directory_path() / "vx-ads-manager.json";
  engine::Settings::Options so;
  so.file = file;
  so.log = [](std::string_view) {};
  eng.EmplaceService<engine::Settings>(so);
  auto* manager = eng.CreateObject("AdsManager")->AddComponent<game::AdsManager>();
  game::InstallAdNetworks(eng);
  for (int i = 0; i < 3; ++i) eng.Tick(1.0 / 60);
  std::string outcome = "none";
  manager->ShowVideoAd([&] { outcome = "finished"; }, [&] { outcome = "skipped"; },
                       [&] { outcome = "failed"; });
  eng.Tick(1.0 / 60);
  auto* screen = eng.FindObjectOfType<game::AdScreen>();
  // An assertion that ends the test, because the next statement uses the pointer.
  ASSERT_NE(screen, nullptr) << "the video plays on an advert screen";
  screen->CloseOrSkip();  // skipped at once
  for (int i = 0; i < 3; ++i) eng.Tick(1.0 / 60);
  EXPECT_EQ(outcome, "skipped");
  manager->HideBannerAds();
  // The removal of the banner is checked after a frame has run, and its return after three.
  eng.Tick(1.0 / 60);
  EXPECT_EQ(eng.Find("AdBanner_Facebook"), nullptr);
  manager->ShowBannerAds();
  for (int i = 0; i < 3; ++i) eng.Tick(1.0 / 60);
  EXPECT_NE(eng.Find("AdBanner_Facebook"), nullptr);
  fs::remove(file);
}

// The banner appears without being asked for. The inner block destroys the first engine before the
// second begins, in which Facebook is not ready, so Google's banner must take its place.
TEST(AdBanner, FacebookFirstGoogleWhenFacebookFails) {
  {
    Ads ads({true, true, false, false});
    EXPECT_NE(ads.eng->Find("AdBanner_Facebook"), nullptr);
    EXPECT_EQ(ads.eng->Find("AdBanner_Google"), nullptr);
    ads.mixer->HideBannerAds();
    ads.Frames(1);
    EXPECT_EQ(ads.eng->Find("AdBanner_Facebook"), nullptr);
  }
  Ads ads({true, false, false, false});
  // Extra frames are run because Google's banner is requested only once Facebook's has failed.
  ads.Frames(3);
  EXPECT_EQ(ads.eng->Find("AdBanner_Facebook"), nullptr);
  EXPECT_NE(ads.eng->Find("AdBanner_Google"), nullptr);
}

}  // namespace
