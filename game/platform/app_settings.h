// The desktop program's settings: the server address, the AES key, the ad identifiers and
// the simulated ad network, the data folder, the art override folder and the window.
//
// Sources, later ones winning: the defaults, the config file (--config FILE, or
// $VELOTRIX_CONFIG, or velotrix.conf in the data folder when it exists), the environment
// (VELOTRIX_SERVER_URL, VELOTRIX_AES_KEY, VELOTRIX_CA_FILE, VELOTRIX_DATA_DIR,
// VELOTRIX_ART_OVERRIDE) and the command line (--server, --aes-key, --ca-file, --data-dir,
// --art-override, --set KEY=VALUE).
//
// The config file has one "key = value" per line; "# ..." comments; "[section]" lines prefix
// the following keys with "section."; values may be quoted. Unknown keys are errors, so a
// typing mistake does not go unnoticed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game {

class AppSettings {
 public:
  AppSettings();

  // Every known key with its default and a one-line description, in order.
  struct Known {
    std::string key;
    std::string value;
    std::string help;
  };
  static const std::vector<Known>& KnownKeys();

  // Sets one value; false with `error` for an unknown key or a bad value.
  bool Set(const std::string& key, const std::string& value, std::string& error);
  // Reads "key = value" text; false with `error` naming the line of the first problem.
  bool LoadText(const std::string& text, const std::string& source, std::string& error);
  bool LoadFile(const std::string& file, std::string& error);
  // Applies the environment variables that are set and not empty.
  bool LoadEnvironment(std::string& error);

  const std::string& Get(const std::string& key) const;
  bool GetBool(const std::string& key) const;
  double GetNumber(const std::string& key) const;

  // The text of a config file with every key and its current value.
  std::string Describe() const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace game

namespace engine {
class Engine;
}

namespace game {

struct AdConfig;
// Gives the simulated ad networks and the adapters' identifiers their settings.
void ConfigureAds(const AppSettings& settings, AdConfig& config);
// Points the game's requests at the server of the settings: its address, the AES key, and the
// authorities an https address is checked against (server.ca_file; the system's when empty).
void ConfigureNetwork(const AppSettings& settings, engine::Engine& engine);

}  // namespace game
