// The network settings and session values of the running game, kept in the engine's registry
// (`NetConfig::Of(engine)`), so they outlive scene changes.
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"
#include "protocol/settings.h"

namespace game {

struct NetConfig {
  static NetConfig& Of(engine::Engine& engine) { return engine.Service<NetConfig>(); }

  // The server's base address and the AES key (defaults: the local server, the default key);
  // the application sets them from its configuration.
  protocol::ProtocolSettings protocol;
  // The player's access token sent as the header "Token"; empty until the start-up answer
  // supplies it.
  std::string Token;
  // The device information text sent as the plain field "device" of the start-up request;
  // empty until the device bridge delivers it.
  std::string AndroidDeviceInfo;
  // The value of the header "APP".
  std::string app = "8";
  // Opens an http or https address in the system browser; set by the platform layer. Without
  // it an address is only reported.
  std::function<void(const std::string& url)> openUrl;
};

}  // namespace game
