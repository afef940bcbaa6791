// The main scene built headless on a fake clock with a seeded generator, a captured save
// channel and captured log lines, with helpers that press, tap and drag like a player.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/localization.h"
#include "engine/ui.h"
#include "game/board/car.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/platform/ads_manager.h"
#include "game/scenes/main_scene.h"
#include "game/ui/ui_manager.h"

namespace game::testing {

class MainWorld {
 public:
  explicit MainWorld(std::uint64_t seed = 7) {
    engine::EngineOptions options;
    options.clock = &clock;
    options.seed = seed;
    options.log = [this](std::string_view line) { logs.emplace_back(line); };
    eng = std::make_unique<engine::Engine>(std::move(options));
    eng->Service<GameSaveChannel>().send = [this](const GameSaveRequest& request) {
      saves.push_back(request);
    };
    // A player at level `level` with plenty of coins, a shop of every car and no offline gap.
    FillShop(88);
    SetPlayer(0, "1000");
  }

  UserData& data() { return UserData::Of(*eng); }

  void FillShop(int count, int level = 1, int videoTimes = 1) {
    std::vector<StoreCar> shop;
    for (int i = 0; i < count; ++i)
      shop.push_back({100 + i, i, "car" + std::to_string(i), level, videoTimes});
    data().SSCO().listStoreCar = std::move(shop);
  }

  void SetPlayer(int userLevel, const std::string& coins) {
    UserInfo info;
    info.uid = 5;
    info.userLevel = userLevel;
    info.useCarId = -1;
    info.coins = coins;
    info.bullion = 40;
    data().SetUserInfo(info);
    data().MergeNextReward = "30#60";
  }

  // Builds the scene and runs the first frame, in which the controller starts, and the
  // next 0.6 s, after which the grid of spaces stays where it is.
  MainScene Start() {
    scene = BuildMainScene(*eng);
    Frame();
    Run(0.6);
    return scene;
  }

  void Frame(double dt = 0.05) { eng->Tick(dt); }
  void Run(double seconds, double dt = 0.05) {
    const double end = eng->time() + seconds - 1e-9;
    while (eng->time() < end) Frame(dt);
  }

  Controller& controller() { return *scene.controller; }
  ParkingManager& parking() { return *scene.parking; }
  UIManager& hub() { return *scene.hub; }
  AdsManager& ads() { return AdsManager::Instance(*eng); }
  engine::GameObject* Find(const std::string& path) { return eng->Find(path); }

  engine::Vec2 Screen(engine::Vec3 world) const { return eng->camera().WorldToScreenPoint(world); }

  // A press and release on the object's centre, then a frame.
  void Tap(engine::GameObject* object) {
    const engine::Vec2 at = Screen(object->position());
    eng->input().PointerDown(at);
    eng->input().PointerUp(at);
    Frame();
  }
  void Tap(engine::Button* button) { Tap(&button->gameObject()); }

  // Presses the object, drags the pointer to `to` (world) over a few frames and releases.
  void Drag(engine::GameObject* object, engine::Vec3 to) {
    const engine::Vec3 from = object->position();
    eng->input().PointerDown(Screen(from));
    Frame();
    for (int i = 1; i <= 4; ++i) {
      eng->input().PointerMove(Screen(engine::Vec3::Lerp(from, to, i / 4.0f)));
      Frame();
    }
    eng->input().PointerUp(Screen(to));
    Frame();
  }

  ParkingSpace* Space(int i) { return parking().Getspace(i); }
  Car* CarOn(int i) { return Space(i) != nullptr ? Space(i)->GetCar() : nullptr; }
  int IndexOn(int i) {
    Car* car = CarOn(i);
    return car != nullptr ? static_cast<int>(car->index) : -1;
  }
  Car* Put(int carIndex, int space) {
    return controller().SpawnACar(carIndex, Space(space), false, false, nullptr, false, false);
  }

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
  MainScene scene;
};

}  // namespace game::testing
