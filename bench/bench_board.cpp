// One frame of the main scene built headless: 12 cars earning on their cycles (with their
// floating labels and bounces), one car being dragged across the board, the hub's events and
// its once-per-second countdown, and the scenery scrolling.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/render.h"
#include "game/board/car.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/scenes/main_scene.h"
#include "game/ui/guide_manager.h"

namespace {

void BM_MainSceneFrame(benchmark::State& state) {
  engine::FakeClock clock;
  engine::EngineOptions options;
  options.clock = &clock;
  options.seed = 3;
  options.log = [](std::string_view) {};
  engine::Engine eng(std::move(options));
  eng.Service<game::GameSaveChannel>().send = [](const game::GameSaveRequest&) {};
  auto& data = game::UserData::Of(eng);
  std::vector<game::StoreCar> shop;
  for (int i = 0; i < 88; ++i) shop.push_back({100 + i, i, "car" + std::to_string(i), 3, 1});
  data.SSCO().listStoreCar = shop;
  game::UserInfo info;
  info.uid = 1;
  info.userLevel = 40;
  info.coins = "123456789012345678901234567890";
  data.SetUserInfo(info);
  data.MergeNextReward = "30#60";

  const game::MainScene scene = game::BuildMainScene(eng);
  eng.Tick(0.016);
  game::GuideManager::Instance(eng).DestoryThis();
  for (int i = 0; i < 12; ++i) {
    scene.controller->SpawnACar(20 + i, scene.parking->Getspace(i), false, false, nullptr, false,
                                false);
  }
  // Past the grid's freeze and the first earnings.
  for (int i = 0; i < 300; ++i) eng.Tick(1.0 / 60);

  // A drag in progress: the car on space 4 follows a pointer that circles over the board.
  game::Car* dragged = scene.parking->Getspace(4)->GetCar();
  const engine::Vec3 start = dragged->gameObject().position();
  eng.input().PointerDown(eng.camera().WorldToScreenPoint(start));
  eng.Tick(1.0 / 60);
  long frame = 0;
  for (auto _ : state) {
    const float a = static_cast<float>(frame % 120) / 120.0f * 6.2832f;
    eng.input().PointerMove(eng.camera().WorldToScreenPoint(
        start + engine::Vec3{150.0f * std::cos(a), 150.0f * std::sin(a), 0.0f}));
    eng.Tick(1.0 / 60);
    ++frame;
  }
  benchmark::DoNotOptimize(scene.controller->Coins);
}
BENCHMARK(BM_MainSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
