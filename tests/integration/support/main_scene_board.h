// A started game showing its main scene against the real server on loopback, for the
// integration tests of the board: the start-up operations passed, the tutorial ended, frames
// run with the network answering, taps and drags through the pointer input.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/input.h"
#include "game/board/car.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/records.h"
#include "game/net/communication_center.h"
#include "game/platform/ads_manager.h"
#include "game/scenes/main_scene.h"
#include "game/ui/guide_manager.h"
#include "game/ui/ui_manager.h"
#include "server/core/players.h"
#include "server/store/store.h"
#include "tests/integration/support/game_client.h"
#include "tests/server/support/harness.h"

namespace game::testing {

using server::testing::TestServer;

inline constexpr const char* kBoardDevice = "0b6c1d2e-3f40-4a51-8b62-7c83d94ea5f6";

inline server::core::Player Stored(TestServer& server, std::int64_t uid) {
  return *server::store::TransactValue(
      server.store(), [&](server::store::Tx& tx) { return server::core::Players(tx).Find(uid); });
}

inline std::int64_t RewardRows(TestServer& server, const std::string& kind) {
  return server::store::TransactValue(server.store(), [&](server::store::Tx& tx) {
    return tx.QueryOne("SELECT COUNT(*) FROM rules_rewards WHERE kind = ?", {kind})->Int(0);
  });
}

// A started game showing its main scene.
class Board {
 public:
  Board(TestServer& server, const std::string& device = kBoardDevice)
      : server_(server), g(server, device) {
    auto& c = *g.center;
    Pass([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState);
    Pass([&] { c.GetUserGameInfoEventToServer(); }, c.GetUserGameInfoEventToServerState);
    Pass([&] { c.GetUserSpeedInfoEventToServer(); }, c.GetUserSpeedInfoEventToServerState);
    uid = g.store().UserInfo()->uid;
    scene = game::BuildMainScene(*g.eng);
    g.eng->Tick(0.02);
    // A returning player: no tutorial.
    game::GuideManager::Instance(*g.eng).DestoryThis();
    // 2 s after the start the game may save; the grid stops moving after 0.5 s.
    Run(2.2);
  }

  void Pass(const std::function<void()>& start, const game::CommunicateState& state) {
    ASSERT_EQ(g.Run(start, state), game::CommunicateState::Passed) << g.Why();
  }

  // Frames of `dt` for `seconds` of game time; each frame also lets the network answer.
  void Run(double seconds, double dt = 0.05) { g.Frames(seconds, dt); }
  // Frames without game time until `done` holds (for at most a minute of real time).
  bool Until(const std::function<bool()>& done) { return g.Until(done); }

  engine::Vec2 Screen(engine::Vec3 world) const {
    return g.eng->camera().WorldToScreenPoint(world);
  }
  void Tap(engine::GameObject* object) { g.TapAt(object->position()); }
  void Tap(engine::Button* button) { Tap(&button->gameObject()); }
  void Drag(engine::GameObject* object, engine::Vec3 to) {
    const engine::Vec3 from = object->position();
    g.eng->input().PointerDown(Screen(from));
    g.eng->Tick(0.02);
    for (int i = 1; i <= 4; ++i) {
      g.eng->input().PointerMove(Screen(engine::Vec3::Lerp(from, to, i / 4.0f)));
      g.eng->Tick(0.02);
    }
    g.eng->Tick(0.02);
    g.eng->input().PointerUp(Screen(to));
    g.eng->Tick(0.02);
  }

  game::Controller& controller() { return *scene.controller; }
  game::UIManager& hub() { return *scene.hub; }
  game::ParkingSpace* Space(int i) { return scene.parking->Getspace(i); }
  game::Car* CarOn(int i) { return Space(i)->GetCar(); }
  engine::Vec3 At(int i) { return Space(i)->gameObject().position(); }
  game::AdsManager& ads() { return game::AdsManager::Instance(*g.eng); }

  // The board the server stored last.
  game::SaveObject StoredBoard() {
    auto board = game::ReadGameInfo(Stored(server_, uid).game_info);
    return board.value ? *board.value : game::SaveObject{};
  }

  // Two equal cars on spaces 0 and 1, merged by a drag onto space 0.
  void MergeTwo(int index) {
    controller().SpawnACar(index, Space(0), false, false, nullptr, false, false);
    controller().SpawnACar(index, Space(1), false, false, nullptr, false, false);
    g.eng->Tick(0.02);
    Drag(&CarOn(1)->gameObject(), At(0));
    Run(0.3);
  }

  TestServer& server_;
  Game g;
  std::int64_t uid = 0;
  game::MainScene scene;
};

}  // namespace game::testing
