// What the desktop program offers the game's platform layer, kept in the engine's registry
// (`PlatformServices::Of(engine)`): the clipboard, a short note on screen, the screen's size
// and the operating system's name. The program fills it in; in tests it stays a fake.
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"

namespace game {

struct PlatformServices {
  static PlatformServices& Of(engine::Engine& engine) { return engine.Service<PlatformServices>(); }

  std::function<bool(const std::string& text)> setClipboard;
  // A one-second note for the player (the hub's toast once the main scene has one).
  std::function<void(const std::string& text)> showToast;
  int screenWidth = 0;
  int screenHeight = 0;
  std::string operatingSystem = "unknown";
  std::string deviceModel = "desktop";
  std::string deviceName = "unknown";
  std::string language = "unknown";
  // The folder of the player's data (settings, device identity, log).
  std::string dataFolder;
};

}  // namespace game
