// A running game with the reward panels against the real server on loopback: the network
// panels and the request centre, the controller with its board, the wheel, the claw machine
// and the task panel built as the main scene builds them, and a scripted hub in place of the
// adverts, sounds and main-screen objects.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/localization.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/core_scene.h"
#include "game/rewards/claw_machine.h"
#include "game/rewards/lucky_draw.h"
#include "game/rewards/reward_hub.h"
#include "game/rewards/rewards_scene.h"
#include "game/rewards/task_manager.h"
#include "tests/game/support/scripted_hub.h"
#include "tests/integration/support/game_client.h"

namespace game::testing {

// A device id (a GUID) made from a test's name.
inline std::string DeviceGuid(const std::string& name) {
  char text[13];
  std::snprintf(text, sizeof text, "%012llx",
                static_cast<unsigned long long>(std::hash<std::string>{}(name)&0xffffffffffffULL));
  return std::string("00000000-0000-4000-8000-") + text;
}

class RewardGame : public Game {
 public:
  // `name` names the device (and the stored settings of the run).
  RewardGame(const server::testing::TestServer& server, const std::string& name,
             std::uint64_t seed = 11)
      : Game(server, DeviceGuid(name), seed) {
    settingsFile = std::filesystem::temp_directory_path() /
                   ("vx-rewards-" + DeviceGuid(name) + "-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(settingsFile);
    engine::Settings::Options o;
    o.file = settingsFile;
    o.log = [this](std::string_view line) { logs += std::string(line) + "\n"; };
    eng->EmplaceService<engine::Settings>(o);
    eng->Service<engine::Localization>().LoadTree(std::filesystem::path(VX_SOURCE_DIR) /
                                                  "assets/localization");
    hub = std::make_shared<ScriptedHub>(*eng);
    game::RewardHub::Install(*eng, hub);
    eng->Service<game::GameSaveChannel>().send = [](const game::GameSaveRequest&) {};
  }
  ~RewardGame() { std::filesystem::remove(settingsFile); }

  // The start-up operations of the loading scene, then the main scene's controller and board
  // and the three panels (hidden).
  void StartMainScene() {
    Passes([&] { center->SendAppStartEventToServer(); }, center->SendAppStartEventToServerState);
    Passes([&] { center->GetUserGameInfoEventToServer(); },
           center->GetUserGameInfoEventToServerState);
    Passes([&] { center->GetClawMachineInfoEventToServer(); },
           center->GetClawMachineInfoEventToServerState);
    Passes([&] { center->GetTaskInfoEventToServer(); }, center->GetTaskInfoEventToServerState);
    scene = game::BuildCoreScene(*eng);
    canvas = eng->CreateObject("UICanvas");
    for (const char* name : {"LuckyDrawPanel", "ClawMachinePanel", "TaskPanel"}) {
      eng->CreateObject(name, canvas)->SetActive(false);
    }
    panels = game::BuildRewardPanels(*eng, *canvas);
    eng->Tick(0.05);
  }

  void Passes(const std::function<void()>& start, const game::CommunicateState& state) {
    if (Run(start, state) != game::CommunicateState::Passed) failures += Why();
  }

  int uid() const { return eng ? store().UserInfo()->uid : 0; }
  game::UserData& store() const { return game::UserData::Of(*eng); }
  game::Controller& controller() { return *scene.controller; }
  game::ParkingManager& parking() { return *scene.parking; }

  // A press and release on `object`'s centre, then the frame that delivers it.
  void Tap(engine::GameObject& object) {
    const engine::Vec2 at = eng->camera().WorldToScreenPoint(object.position());
    eng->input().PointerDown(at);
    eng->input().PointerUp(at);
    eng->Tick(0.0);
  }
  void Tap(engine::Component& c) { Tap(c.gameObject()); }

  // Frames of `dt` for `seconds` of game time.
  void Advance(double seconds, double dt = 0.05) {
    const double end = eng->time() + seconds - 1e-9;
    while (eng->time() < end) eng->Tick(dt);
  }
  // Frames of no game time until the answers are in: while `keepGoing` holds.
  void Answer(const std::function<bool()>& keepGoing) { Pump(keepGoing); }

  std::filesystem::path settingsFile;
  std::shared_ptr<ScriptedHub> hub;
  game::CoreScene scene;
  engine::GameObject* canvas = nullptr;
  game::RewardPanels panels;
  std::string failures;
};

}  // namespace game::testing
