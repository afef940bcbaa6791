/*
 * Holds the program's settings as text in one map, seeded from the table of known keys. The file,
 * text and environment loaders all pass through Set, which checks a value before storing it, so
 * the getters can convert without reporting errors. Precedence is simply call order, since a later
 * Set replaces an earlier value. The two Configure functions then hand the current values to the
 * network and advert layers, and must run after the last source has been loaded.
 */
#include "game/platform/app_settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "protocol/settings.h"

namespace game {

namespace {

// Text of blanks alone gives an empty string. Removing "\r" lets files with Windows line ends
// load.
std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Kinds are recognised by the key's ending, so a new boolean key must match a pattern here or Set
// will accept any text for it.
bool IsBoolKey(const std::string& key) {
  return key.ends_with(".ready") || key.ends_with("fail_show") || key == "window.software" ||
         key.ends_with("click_through") || key.ends_with("banner_fails");
}

bool IsNumberKey(const std::string& key) {
  return key.ends_with("_seconds") || key.ends_with(".width") || key.ends_with(".height") ||
         key == "ads.load_failures";
}

}  // namespace

// This table decides which keys exist, their defaults, the order Describe prints them in and which
// advert identifiers ConfigureAds passes on.
const std::vector<AppSettings::Known>& AppSettings::KnownKeys() {
  static const std::vector<Known> keys = {
      {"server.url", std::string(protocol::NetworkCommunicationURL::DOMAIN_NAME),
       "the game server's base address (http or https)"},
      {"server.aes_key", std::string(protocol::AESEncryption::DEFAULT_KEY),
       "the 16-byte AES key shared with the server"},
      {"server.ca_file", "",
       "a PEM file of the authorities an https server is checked against (default: the "
       "system's)"},
      {"data.folder", "", "the player's data folder (default: ~/.local/share/velotrix)"},
      {"art.folder", "", "the generated pictures and sounds (default: found beside the program)"},
      {"art.override", "", "an artist's folder whose files replace the generated ones"},
      {"window.width", "0", "window width (0 = fit the display)"},
      {"window.height", "0", "window height (0 = fit the display)"},
      {"window.software", "false", "draw with SDL's software renderer"},
      {"ads.google.app_id", "ca-app-pub-0000000000000000~0000000000", "Google application id"},
      {"ads.google.interstitial_id", "ca-app-pub-0000000000000000/0000000001", "Google unit"},
      {"ads.google.video_id", "ca-app-pub-0000000000000000/0000000002", "Google unit"},
      {"ads.google.banner_id", "ca-app-pub-0000000000000000/0000000003", "Google unit"},
      {"ads.facebook.banner_id", "000000000000000_000000000000001", "Facebook placement"},
      {"ads.facebook.interstitial_id", "000000000000000_000000000000002", "Facebook placement"},
      {"ads.facebook.video_id", "000000000000000_000000000000003", "Facebook placement"},
      {"ads.ironsource.app_key", "00000000", "the third network's application key"},
      {"ads.arcade.game_id", "0000000", "the fourth network's game id"},
      {"ads.arcade.video_placement", "rewardedVideo", "the fourth network's video placement"},
      {"ads.arcade.banner_placement", "banner", "the fourth network's banner placement"},
      {"ads.google.ready", "true", "simulated network: Google has adverts ready"},
      {"ads.facebook.ready", "true", "simulated network: Facebook has adverts ready"},
      {"ads.ironsource.ready", "true", "simulated network: the third network has adverts ready"},
      {"ads.arcade.ready", "true", "simulated network: the fourth network has adverts ready"},
      {"ads.load_failures", "0", "simulated network: loads that fail before one succeeds"},
      {"ads.fail_show", "false", "simulated network: showing a video fails"},
      {"ads.video_seconds", "15", "simulated network: length of a rewarded video"},
      {"ads.interstitial_seconds", "5", "simulated network: length of an interstitial"},
      {"ads.click_through", "false", "simulated network: a click on an advert opens its page"},
      {"ads.banner_fails", "false", "simulated network: the Facebook banner fails to load"},
  };
  return keys;
}

AppSettings::AppSettings() {
  // Seeding every key lets Set use the map itself as the list of valid names.
  for (const Known& k : KnownKeys()) values_[k.key] = k.value;
}

bool AppSettings::Set(const std::string& key, const std::string& value, std::string& error) {
  if (values_.find(key) == values_.end()) {
    error = "unknown setting \"" + key + "\" (velotrix --help lists them)";
    return false;
  }
  if (IsBoolKey(key) && value != "true" && value != "false") {
    error = "\"" + key + "\" must be true or false, not \"" + value + "\"";
    return false;
  }
  if (IsNumberKey(key)) {
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // The whole text must be a number: "15" passes, while "15s" leaves `end` at the "s" and is
    // refused. Empty text needs its own test because `end` then already points at the terminator.
    if (value.empty() || end == nullptr || *end != '\0' || v < 0) {
      error = "\"" + key + "\" must be a number of 0 or more, not \"" + value + "\"";
      return false;
    }
  }
  // Address and key are checked as a pair, the new one together with the stored other one. Nothing
  // is stored until the check passes, so a refused value leaves the old one in force.
  if (key == "server.url" || key == "server.aes_key") {
    protocol::ProtocolSettings p;
    p.domainName = key == "server.url" ? value : values_["server.url"];
    p.aesKey = key == "server.aes_key" ? value : values_["server.aes_key"];
    if (auto problem = p.Problem()) {
      error = *problem;
      return false;
    }
  }
  if (key == "server.ca_file" && !value.empty() && !std::ifstream(value)) {
    error = "\"" + key + "\": cannot read the certificate authority file " + value;
    return false;
  }
  values_[key] = value;
  return true;
}

// Stops at the first bad line; the lines before it stay applied.
bool AppSettings::LoadText(const std::string& text, const std::string& source, std::string& error) {
  std::istringstream in(text);
  std::string line;
  std::string section;
  int n = 0;
  while (std::getline(in, line)) {
    // Counted before blank lines and comments are skipped, so the number in a message matches the
    // file.
    ++n;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    const std::string where = source + ":" + std::to_string(n) + ": ";
    if (t.front() == '[') {
      if (t.back() != ']') {
        error = where + "a section line is [name]";
        return false;
      }
      // After "[window]", "width = 800" sets window.width. An empty "[]" ends the prefixing, so
      // full keys work again.
      section = Trim(t.substr(1, t.size() - 2));
      continue;
    }
    // Splits at the first "=", so the value may contain more of them.
    const auto eq = t.find('=');
    if (eq == std::string::npos) {
      error = where + "expected key = value";
      return false;
    }
    std::string key = Trim(t.substr(0, eq));
    std::string value = Trim(t.substr(eq + 1));
    // The size test keeps a single quote character from counting as both ends. Quotes go after
    // trimming, so blanks inside them are kept.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (!section.empty()) key = section + "." + key;
    std::string why;
    if (!Set(key, value, why)) {
      error = where + why;
      return false;
    }
  }
  return true;
}

bool AppSettings::LoadFile(const std::string& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read the config file " + file;
    return false;
  }
  std::stringstream s;
  s << in.rdbuf();
  return LoadText(s.str(), file, error);
}

bool AppSettings::LoadEnvironment(std::string& error) {
  const std::pair<const char*, const char*> vars[] = {
      {"VELOTRIX_SERVER_URL", "server.url"},     {"VELOTRIX_AES_KEY", "server.aes_key"},
      {"VELOTRIX_CA_FILE", "server.ca_file"},    {"VELOTRIX_DATA_DIR", "data.folder"},
      {"VELOTRIX_ART_OVERRIDE", "art.override"},
  };
  for (const auto& [var, key] : vars) {
    const char* v = std::getenv(var);
    // A variable set to nothing is skipped, so it cannot blank out a value from the config file.
    if (v == nullptr || *v == '\0') continue;
    std::string why;
    if (!Set(key, v, why)) {
      error = std::string(var) + ": " + why;
      return false;
    }
  }
  return true;
}

const std::string& AppSettings::Get(const std::string& key) const {
  // Static, so that the reference returned for an unknown key stays valid.
  static const std::string empty;
  auto it = values_.find(key);
  return it == values_.end() ? empty : it->second;
}

bool AppSettings::GetBool(const std::string& key) const {
  return Get(key) == "true";
}

double AppSettings::GetNumber(const std::string& key) const {
  return std::strtod(Get(key).c_str(), nullptr);
}

// The output can be read back by LoadText, which strips the quotes. The AES key's line is a
// comment, so reading it back leaves that setting as it was.
std::string AppSettings::Describe() const {
  std::string out;
  for (const Known& k : KnownKeys()) {
    out += "# " + k.help + "\n";
    // The key is a secret shared with the server: it is not printed.
    if (k.key == "server.aes_key") {
      out += "# " + k.key + " = \"...\" (set; not shown)\n";
    } else {
      out += k.key + " = \"" + Get(k.key) + "\"\n";
    }
  }
  return out;
}

}  // namespace game

#include "game/net/net_config.h"
#include "game/net/network_communication.h"
#include "game/platform/sim_ad_network.h"

namespace game {

void ConfigureNetwork(const AppSettings& s, engine::Engine& engine) {
  auto& net = NetConfig::Of(engine);
  net.protocol.domainName = s.Get("server.url");
  net.protocol.aesKey = s.Get("server.aes_key");
  NetworkCommunication::Client(engine).SetCaFile(s.Get("server.ca_file"));
}

void ConfigureAds(const AppSettings& s, AdConfig& config) {
  for (const char* name : {"google", "facebook", "ironsource", "arcade"}) {
    AdNetworkConfig& n = config.network(name);
    n.ready = s.GetBool(std::string("ads.") + name + ".ready");
    // Only `ready` is set per network; this and the other simulation values are shared by all
    // four. The fraction is dropped, so "1.5" gives 1.
    n.loadFailures = static_cast<int>(s.GetNumber("ads.load_failures"));
    n.failShow = s.GetBool("ads.fail_show");
    n.videoSeconds = s.GetNumber("ads.video_seconds");
    n.interstitialSeconds = s.GetNumber("ads.interstitial_seconds");
    n.clickThrough = s.GetBool("ads.click_through");
    // The setting concerns Facebook alone; the other networks always get false here.
    n.bannerFails = std::string(name) == "facebook" && s.GetBool("ads.banner_fails");
  }
  for (const auto& k : AppSettings::KnownKeys()) {
    // Position 4 is just past "ads.", so a second dot marks a key that belongs to one network.
    // "ads.google.video_id" is stored as "google.video_id", while "ads.video_seconds" has no
    // second dot and is left out.
    if (k.key.starts_with("ads.") && !k.key.ends_with(".ready") &&
        k.key.find('.', 4) != std::string::npos) {
      config.ids[k.key.substr(4)] = s.Get(k.key);
    }
  }
}

}  // namespace game
