// One running game for the integration tests: an engine on a fake clock with the network
// panels and the CommunicationCenter, talking to a test server on loopback.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/localization.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/net_config.h"
#include "game/net/net_scene.h"
#include "game/net/reminder.h"
#include "game/net/request_frame.h"
#include "tests/server/support/harness.h"

namespace game::testing {

// One running game: an engine on a fake clock with the network panels and the center.
class Game {
 public:
  Game(const server::testing::TestServer& server, const std::string& deviceId,
       std::uint64_t seed = 11) {
    engine::EngineOptions options;
    options.clock = &clock;
    options.seed = seed;
    options.log = [this](std::string_view line) { logs += std::string(line) + "\n"; };
    eng = std::make_unique<engine::Engine>(std::move(options));
    auto& config = game::NetConfig::Of(*eng);
    config.protocol.domainName = "http://127.0.0.1:" + std::to_string(server.port());
    config.protocol.aesKey = server.config().server.aes_key;
    config.AndroidDeviceInfo = server::testing::DeviceText(deviceId);
    const game::NetPanels panels = game::BuildNetPanels(*eng);
    reminder = panels.reminder;
    wait = panels.waitPanel;
    center = &game::CommunicationCenter::Instance(*eng);
  }

  // Starts an operation and runs frames until its state leaves Communicating or a message
  // shows. A message still shown from before is dismissed first.
  game::CommunicateState Run(const std::function<void()>& start,
                             const game::CommunicateState& state) {
    if (reminder->shown()) reminder->Hide();
    start();
    Pump([&] { return state == game::CommunicateState::Communicating && !reminder->shown(); });
    return state;
  }

  // Runs frames of no game time while `keepGoing` holds, for at most a minute of real time:
  // the server answers within milliseconds, a loaded machine may take seconds, and a count of
  // frames would run out sooner the faster the frames go.
  void Pump(const std::function<bool()>& keepGoing) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (keepGoing() && std::chrono::steady_clock::now() < deadline) {
      eng->Tick(0.0);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  // Runs frames without game time until `done` holds (for at most a minute of real time).
  bool Until(const std::function<bool()>& done) {
    Pump([&] { return !done(); });
    return done();
  }

  // Frames of `dt` for `seconds` of game time; each frame also lets the network answer.
  void Frames(double seconds, double dt = 0.05) {
    const double end = eng->time() + seconds - 1e-9;
    while (eng->time() < end) {
      eng->Tick(dt);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // A tap at `world` through the pointer input, then one frame.
  void TapAt(engine::Vec3 world) {
    const engine::Vec2 at = eng->camera().WorldToScreenPoint(world);
    eng->input().PointerDown(at);
    eng->input().PointerUp(at);
    eng->Tick(0.02);
  }

  // What the failing step left behind, for the failure message.
  std::string Why() const { return "message: \"" + reminder->contentText() + "\"\n" + logs; }

  game::UserData& store() { return game::UserData::Of(*eng); }
  std::string Guid() { return game::NewGuid(*eng); }
  std::string Text(const std::string& key) { return eng->Service<engine::Localization>().Get(key); }

  engine::FakeClock clock;
  std::unique_ptr<engine::Engine> eng;
  game::Reminder* reminder = nullptr;
  engine::GameObject* wait = nullptr;
  game::CommunicationCenter* center = nullptr;
  std::string logs;
};

}  // namespace game::testing
