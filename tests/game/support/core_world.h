// A running engine with the controller's scene objects, a fake clock, a seeded generator, a
// captured save channel and captured log lines, for the tests of the game core and the board.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/core_scene.h"
#include "game/core/user_data.h"

namespace game::testing {

class CoreWorld {
 public:
  explicit CoreWorld(std::uint64_t seed = 7) {
    engine::EngineOptions options;
    options.clock = &clock;
    options.seed = seed;
    options.log = [this](std::string_view line) { logs.emplace_back(line); };
    eng = std::make_unique<engine::Engine>(std::move(options));
    eng->Service<GameSaveChannel>().send = [this](const GameSaveRequest& request) {
      saves.push_back(request);
    };
  }

  UserData& data() { return UserData::Of(*eng); }

  // A shop of `count` entries, entry i selling car i at `level`.
  void FillShop(int count, int level = 1) {
    std::vector<StoreCar> shop;
    for (int i = 0; i < count; ++i)
      shop.push_back({100 + i, i, "car" + std::to_string(i), level, 0});
    data().SSCO().listStoreCar = std::move(shop);
  }

  // A player record with the given level and road car.
  void SetPlayer(int userLevel, int useCarId, const std::string& coins = "1000") {
    UserInfo info;
    info.uid = 5;
    info.userLevel = userLevel;
    info.useCarId = useCarId;
    info.coins = coins;
    info.bullion = 40;
    data().SetUserInfo(info);
    data().MergeNextReward = "30#60";
  }

  // Builds the scene and runs the first frame, in which the controller starts.
  CoreScene Start() {
    scene = BuildCoreScene(*eng);
    Frame();
    return scene;
  }

  void Frame(double dt = 0.05) { eng->Tick(dt); }
  // Runs frames of `dt` for `seconds` of game time.
  void Run(double seconds, double dt = 0.05) {
    const double end = eng->time() + seconds - 1e-9;
    while (eng->time() < end) Frame(dt);
  }

  Controller& controller() { return *scene.controller; }
  ParkingManager& parking() { return *scene.parking; }

  bool Logged(const std::string& part) const {
    for (const auto& line : logs) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  engine::FakeClock clock;
  std::unique_ptr<engine::Engine> eng;
  std::vector<GameSaveRequest> saves;
  std::vector<std::string> logs;
  CoreScene scene;
};

}  // namespace game::testing
