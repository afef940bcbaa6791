// The simulated ad service the four ad adapters run on (the real networks' SDKs are not part
// of the desktop game). Each network has its own configuration: whether it has adverts, how
// many loads fail before one succeeds, whether showing fails, how long adverts last, whether
// a click opens the advertiser's page, whether its banner fails. Loads complete on a later
// frame, as a network's would.
//
// Showing an advert opens a real in-game advert screen (`AdScreen`): an animated advert, a
// countdown, a close button that skips before the end and closes after it, and a button whose
// press counts as a click on the advert.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

struct AdNetworkConfig {
  bool ready = true;
  int loadFailures = 0;
  bool failShow = false;
  double videoSeconds = 15.0;
  double interstitialSeconds = 5.0;
  bool clickThrough = false;
  bool bannerFails = false;
  std::string clickUrl = "https://example.com/turbo-garage";
};

// The configuration of every network, by name ("google", "facebook", "ironsource",
// "arcade"), in the engine's registry.
struct AdConfig {
  static AdConfig& Of(engine::Engine& engine) { return engine.Service<AdConfig>(); }
  AdNetworkConfig& network(const std::string& name) { return networks[name]; }
  std::map<std::string, AdNetworkConfig> networks;
  // The networks' identifiers, as the settings give them (application ids, placements).
  std::map<std::string, std::string> ids;
};

enum class AdKind { Video, Interstitial, Banner };

struct AdShowEvents {
  std::function<void()> opened;
  std::function<void()> rewarded;  // a video reached its end
  std::function<void()> clicked;
  // The screen closed; `completed` when it was shown to its end.
  std::function<void(bool completed)> closed;
  std::function<void(const std::string& why)> failed;
};

// One network of the simulated service. `host` runs its delayed completions.
class SimAdNetwork {
 public:
  SimAdNetwork(engine::Component& host, std::string name) : host_(&host), name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  AdNetworkConfig& config() const;

  // Starts loading an advert of a kind; `done(ok, message)` on a later frame. A load already
  // running for the kind is not started twice (the newer callback replaces the older).
  void Load(AdKind kind, std::function<void(bool ok, const std::string& message)> done);
  bool loading(AdKind kind) const;
  bool loaded(AdKind kind) const;
  // Shows a loaded advert (it is used up). False, with `failed` called on a later frame, when
  // none is loaded or showing fails.
  bool Show(AdKind kind, AdShowEvents events);

 private:
  engine::Component* host_;
  std::string name_;
  std::map<AdKind, bool> loaded_;
  std::map<AdKind, bool> loading_;
  std::map<AdKind, std::function<void(bool, const std::string&)>> pending_;
};

// The advert on screen. Built as a root object named "AdScreen" with the children
// "AdCloseBtn" (its label says "Skip" until the end, then "Close") and "AdInstallBtn" (a
// click on the advert).
class AdScreen : public engine::Component {
 public:
  // Opens a screen of `seconds` (real time) on the current scene.
  static AdScreen* Open(engine::Engine& engine, const std::string& network, bool video,
                        double seconds, const AdNetworkConfig& config, AdShowEvents events);

  double seconds = 15.0;
  double elapsed = 0.0;
  bool video = true;
  bool completed() const { return elapsed >= seconds; }
  // The player's buttons.
  void CloseOrSkip();
  void ClickAdvert();

 protected:
  void Update() override;

 private:
  void Refresh();
  AdShowEvents events_;
  AdNetworkConfig config_;
  bool rewarded_ = false;
  bool closed_ = false;
  engine::WeakRef<engine::Text> countdown_;
  engine::WeakRef<engine::Text> close_label_;
  engine::WeakRef<engine::GameObject> car_;
  engine::WeakRef<engine::GameObject> spark_;
};

// The banner at the bottom of the screen: an object "AdBanner_<network>" in the advert
// manager's banner layer (a root object without one).
engine::GameObject* OpenBanner(engine::Engine& engine, const std::string& network);
void CloseBanner(engine::Engine& engine, const std::string& network);

}  // namespace game
