/*
 * Plays the part of an ad service: loads succeed or fail as the network's configuration says, and
 * a shown advert is an in-game screen. Load settles through a timer and records the result; Show
 * uses that result up and either opens an AdScreen or reports the failure, again through a timer.
 * AdScreen counts unscaled time, fires the reward once when a video completes, and reports its
 * close after asking for its own destruction. Adapters hear of this through the AdShowEvents they
 * pass in. The banner functions stand apart and find their object by name.
 */
#include "game/platform/sim_ad_network.h"

#include <cmath>

#include "engine/localization.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/scene_helpers.h"
#include "game/net/net_config.h"
#include "game/platform/ads_manager.h"
#include "game/platform/platform_art.h"

namespace game {

namespace {

// Accepts a path to a sprite or to a model, whose own sprite is then used. A missing service, path
// or other kind of resource gives null.
std::shared_ptr<const engine::Sprite> SpriteAt(engine::Engine& engine, const std::string& path) {
  auto* resources = engine.FindService<engine::Resources>();
  if (resources == nullptr) return nullptr;
  auto found = resources->Find(path);
  if (!found) return nullptr;
  if (const auto* s = std::get_if<engine::Sprite>(found.get())) {
    // The returned pointer points at the sprite inside the resource but shares ownership of the
    // whole resource, which therefore stays alive as long as the sprite is held.
    return std::shared_ptr<const engine::Sprite>(found, s);
  }
  if (const auto* m = std::get_if<engine::Model>(found.get())) return m->sprite;
  return nullptr;
}

std::string Text(engine::Engine& engine, const char* key) {
  return engine.Service<engine::Localization>().Get(key);
}

engine::Text* Label(engine::GameObject& parent, const std::string& name, const std::string& text,
                    engine::Vec2 size, engine::Vec3 at, int fontSize, engine::Color color) {
  engine::GameObject* o = parent.CreateChild(name);
  o->SetSize(size);
  o->SetLocalPosition(at);
  auto* t = o->AddComponent<engine::Text>(text, fontSize, color);
  t->bold = true;
  return t;
}

}  // namespace

AdNetworkConfig& SimAdNetwork::config() const {
  return AdConfig::Of(host_->engine()).network(name_);
}

void SimAdNetwork::Load(AdKind kind, std::function<void(bool, const std::string&)> done) {
  // Stored before the loading check, so a second Load during a running one starts no new timer but
  // replaces the callback: only the latest caller is told.
  pending_[kind] = std::move(done);
  if (loading_[kind]) return;
  loading_[kind] = true;
  engine::Timer::Schedule(host_, 0.0f, [this, kind] {
    loading_[kind] = false;
    AdNetworkConfig& c = config();
    bool ok = c.ready;
    std::string message = ok ? "loaded" : "no fill";
    // Tested before loadFailures, so a banner refused here does not use up one of the counted
    // failures.
    if (ok && kind == AdKind::Banner && c.bannerFails) {
      ok = false;
      message = "banner failed to load";
    }
    if (ok && c.loadFailures > 0) {
      // Each failure is spent once: with loadFailures at 2 and the network ready, two loads report
      // "network error" and the third succeeds.
      --c.loadFailures;
      ok = false;
      message = "network error";
    }
    loaded_[kind] = ok;
    // Taken out of the map before it is called, because the callback may call Load again; erasing
    // afterwards would throw away the callback that call had just stored.
    auto done = std::move(pending_[kind]);
    pending_.erase(kind);
    if (done) done(ok, name_ + ": " + message);
  });
}

bool SimAdNetwork::loading(AdKind kind) const {
  auto it = loading_.find(kind);
  return it != loading_.end() && it->second;
}

bool SimAdNetwork::loaded(AdKind kind) const {
  auto it = loaded_.find(kind);
  return it != loaded_.end() && it->second;
}

bool SimAdNetwork::Show(AdKind kind, AdShowEvents events) {
  const AdNetworkConfig& c = config();
  const bool had = loaded(kind);
  // An advert serves for one Show, even one that fails through failShow, so a new Load is needed
  // before the next.
  loaded_[kind] = false;
  if (!had || c.failShow) {
    const std::string why = name_ + (had ? ": the advert failed to show" : ": no advert loaded");
    // The handler and the reason are copied into the timer because `events` ends with this call.
    auto failed = events.failed;
    engine::Timer::Schedule(host_, 0.0f, [failed, why] {
      if (failed) failed(why);
    });
    return false;
  }
  AdScreen::Open(host_->engine(), name_, kind == AdKind::Video,
                 kind == AdKind::Video ? c.videoSeconds : c.interstitialSeconds, c,
                 std::move(events));
  return true;
}

AdScreen* AdScreen::Open(engine::Engine& engine, const std::string& network, bool video,
                         double seconds, const AdNetworkConfig& config, AdShowEvents events) {
  namespace art = platform_art;
  engine::GameObject* root = engine.CreateObject("AdScreen");
  root->SetSize({engine::kCanvasWidth, engine::kCanvasHeight});
  root->AddComponent<engine::Image>(SpriteAt(engine, art::kAdBg));
  Label(*root, "AdLabel", Text(engine, "AdLabel") + " · " + network, {600, 60}, {-220, 900}, 30,
        engine::Color{1, 1, 1, 0.8f})
      ->alignment = engine::TextAlignment::MiddleLeft;
  auto* title = Label(*root, "AdTitle", Text(engine, "AdTitle"), {1000, 160}, {0, 560}, 96,
                      engine::Color{1.0f, 0.85f, 0.2f, 1});
  title->outline = engine::TextOutline{engine::Color{0.4f, 0.05f, 0.3f, 1}, 6};
  Label(*root, "AdSlogan", Text(engine, "AdSlogan"), {960, 120}, {0, 420}, 46,
        engine::Color::White());

  // A car of the upper levels drives to and fro under a turning spark.
  engine::GameObject* spark = root->CreateChild("AdSpark");
  spark->SetSize({260, 260});
  spark->SetLocalPosition({0, 60});
  spark->AddComponent<engine::Image>(SpriteAt(engine, art::kAdStar),
                                     engine::Color{1, 1, 0.8f, 0.9f});
  engine::GameObject* car = root->CreateChild("AdCar");
  car->SetSize({630, 420});
  car->SetLocalPosition({0, 0});
  // Picks one of the higher car models at random, so repeated adverts differ.
  const int level = 60 + engine.random().Range(0, 28);
  car->AddComponent<engine::Image>(SpriteAt(engine, "CarModel/" + std::to_string(level)))
      ->preserveAspect = true;

  auto* countdown =
      Label(*root, "AdCountdown", "", {900, 90}, {0, -380}, 50, engine::Color::White());

  engine::GameObject* install = root->CreateChild("AdInstallBtn");
  install->SetSize({560, 150});
  install->SetLocalPosition({0, -620});
  install->AddComponent<engine::Image>(SpriteAt(engine, art::kAdCtaBtn));
  auto* install_button = install->AddComponent<engine::Button>();
  Label(*install, "Label", Text(engine, "AdInstall"), {560, 130}, {0, 8}, 56,
        engine::Color::White())
      ->outline = engine::TextOutline{engine::Color{0.5f, 0.2f, 0, 1}, 3};

  engine::GameObject* close = root->CreateChild("AdCloseBtn");
  close->SetSize({220, 100});
  close->SetLocalPosition({400, 880});
  close->AddComponent<engine::Image>(nullptr, engine::Color{0, 0, 0, 0.55f});
  auto* close_button = close->AddComponent<engine::Button>();
  auto* close_label = Label(*close, "Label", "", {220, 100}, {0, 0}, 40, engine::Color::White());

  auto* screen = root->AddComponent<AdScreen>();
  screen->seconds = seconds;
  screen->video = video;
  screen->events_ = std::move(events);
  // A copy, so later changes to the network's configuration do not alter an advert already on
  // screen.
  screen->config_ = config;
  screen->countdown_ = engine::WeakRef<engine::Text>(countdown);
  screen->close_label_ = engine::WeakRef<engine::Text>(close_label);
  screen->car_ = car->weak();
  screen->spark_ = spark->weak();
  // The raw pointer is enough here: the buttons are children of the object that owns the screen
  // and go away with it.
  install_button->onClick.AddListener([screen] { screen->ClickAdvert(); });
  close_button->onClick.AddListener([screen] { screen->CloseOrSkip(); });
  screen->Refresh();
  // Called last, when the events are stored and the screen is drawn, so the handler meets a
  // finished advert.
  if (screen->events_.opened) screen->events_.opened();
  return screen;
}

void AdScreen::Refresh() {
  auto& e = engine();
  const bool done = completed();
  if (engine::Text* t = close_label_.get()) {
    t->SetText(e.Service<engine::Localization>().Get(done ? "AdClose" : "AdSkip"));
  }
  if (engine::Text* t = countdown_.get()) {
    if (done) {
      t->SetText(video ? e.Service<engine::Localization>().Get("AdRewardReady") : "");
    } else {
      // Rounded up, so 0 is not shown while time is left: of 5 seconds, 0.2 elapsed shows 5 and
      // 4.2 elapsed shows 1.
      const int left = static_cast<int>(std::ceil(seconds - elapsed));
      std::string text =
          video ? e.Service<engine::Localization>().Get("AdRewardIn") : std::string("{0}");
      // The translated sentence marks the number's place with {0}; a text without the mark is
      // shown as it is. An interstitial shows the bare number.
      const auto at = text.find("{0}");
      if (at != std::string::npos) text.replace(at, 3, std::to_string(left));
      t->SetText(text);
    }
  }
}

void AdScreen::Update() {
  if (closed_) return;
  // Taken before the time is added, so the frame in which the advert completes can be told from
  // those after it.
  const bool was = completed();
  // Unscaled time keeps the advert running while the game's own time is slowed or stopped.
  elapsed += engine().unscaledDeltaTime();
  if (engine::GameObject* car = car_.get()) {
    // The car swings 180 units to either side. The absolute value turns the faster vertical wave
    // into hops of up to 18 units that never dip below the road line.
    const double phase = elapsed * 1.3;
    car->SetLocalPosition({static_cast<float>(std::sin(phase) * 180.0),
                           static_cast<float>(std::fabs(std::sin(phase * 3.0)) * 18.0), 0});
  }
  if (engine::GameObject* spark = spark_.get()) {
    spark->SetLocalRotation(static_cast<float>(elapsed * 60.0));
    // The spark pulses between 0.85 and 1.15 of its size.
    const float s = 1.0f + 0.15f * static_cast<float>(std::sin(elapsed * 4.0));
    spark->SetLocalScale({s, s, 1});
  }
  // The reward comes at completion, not at the close, so adapters know of it before `closed`
  // arrives. Interstitials give none.
  if (!was && completed() && video && !rewarded_) {
    rewarded_ = true;
    if (events_.rewarded) events_.rewarded();
  }
  Refresh();
}

void AdScreen::CloseOrSkip() {
  if (closed_) return;
  // Set first, so a second click, a click on the advert or another Update does nothing more.
  closed_ = true;
  const bool done = completed();
  // The outcome and the handler are kept in locals because Destroy takes this component with it.
  // The handler runs last and may start the next load.
  auto closed = events_.closed;
  engine().Destroy(&gameObject());
  if (closed) closed(done);
}

// The click is reported whether or not a page opens; the page also needs clickThrough and an
// openUrl function. The advert stays on screen.
void AdScreen::ClickAdvert() {
  if (closed_) return;
  if (events_.clicked) events_.clicked();
  if (config_.clickThrough) {
    auto& net = NetConfig::Of(engine());
    if (net.openUrl) net.openUrl(config_.clickUrl);
  }
}

namespace {

// Where the banner goes: the scene's banner layer, or nowhere in particular (a root).
engine::GameObject* BannerLayer(engine::Engine& engine) {
  // Looks only for a manager that already exists, so asking for the layer does not create one.
  AdsManager* ads = AdsManager::Existing(engine);
  return ads != nullptr ? ads->bannerLayer.get() : nullptr;
}

engine::GameObject* FindBanner(engine::Engine& engine, const std::string& network) {
  // The network's name is part of the object's name, so banners of different networks can be open
  // together and be closed separately.
  const std::string name = "AdBanner_" + network;
  engine::GameObject* layer = BannerLayer(engine);
  return layer != nullptr ? layer->Find(name) : engine.Find(name);
}

}  // namespace

engine::GameObject* OpenBanner(engine::Engine& engine, const std::string& network) {
  // Opening twice returns the banner already there instead of stacking a second one on it.
  if (engine::GameObject* existing = FindBanner(engine, network)) return existing;
  engine::GameObject* banner = engine.CreateObject("AdBanner_" + network, BannerLayer(engine));
  // A slim band along the bottom edge, as a phone's banner.
  banner->SetSize({engine::kCanvasWidth, 80});
  // Positions are measured from the centre: on a canvas 1920 high this gives -920, and the 80-unit
  // band ends exactly at the lower edge, -960.
  banner->SetLocalPosition({0, -engine::kCanvasHeight / 2 + 40});
  banner->AddComponent<engine::Image>(SpriteAt(engine, platform_art::kAdBanner));
  Label(*banner, "Label", Text(engine, "AdBanner"), {1000, 70}, {0, 0}, 32,
        engine::Color{1, 0.9f, 0.4f, 1});
  return banner;
}

// Closing a banner that is not open does nothing.
void CloseBanner(engine::Engine& engine, const std::string& network) {
  if (engine::GameObject* banner = FindBanner(engine, network)) engine.Destroy(banner);
}

}  // namespace game
