// The price of the most expensive car at a very high shop level: the largest price the game
// computes, on every shop refresh and quick-buy check.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"

namespace {

void BM_GetCurCarBuyCoins_Index87_Level1000(benchmark::State& state) {
  engine::EngineOptions options;
  options.seed = 1;
  options.log = [](std::string_view) {};
  engine::Engine eng(std::move(options));
  std::vector<game::StoreCar> shop;
  for (int i = 0; i < 88; ++i) shop.push_back({i, i, std::nullopt, i == 87 ? 1000 : 1, 0});
  game::UserData::Of(eng).SSCO().listStoreCar = std::move(shop);
  auto* controller = eng.CreateObject("Controller")->AddComponent<game::Controller>();
  for (auto _ : state) {
    game::BigNum price = controller->GetCurCarBuyCoins(87);
    benchmark::DoNotOptimize(price);
  }
}
BENCHMARK(BM_GetCurCarBuyCoins_Index87_Level1000);

}  // namespace

BENCHMARK_MAIN();
