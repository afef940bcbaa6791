/*
 * Times one engine frame of 1/60 s over a fixed scene, first the update alone and then the update
 * followed by drawing into a headless renderer. Each benchmark builds its own scene, whose
 * constructor creates the objects and runs three ticks before the timed loop begins. From then on
 * every tick resumes the coroutines that are due and advances the tweens. The earners add into one
 * total owned by the scene, while each waiter counts in its own field.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/bignum.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/tween.h"
#include "engine/ui.h"

namespace {

// A car's earning cycle: every 4 s of game time it adds its earnings to a total.
class Earner : public engine::Component {
 public:
  explicit Earner(engine::BigNum* total) : total_(total) {}

 protected:
  void Start() override {
    StartCoroutine(Earn(total_, engine::BigNum::FromString("1234567890123")));
  }

 private:
  // Static, so the coroutine keeps copies of its parameters and no `this`; the total behind the
  // pointer must outlive the routine.
  static engine::Routine Earn(engine::BigNum* total, engine::BigNum amount) {
    while (true) {
      co_await engine::seconds(4.0);
      *total += amount;
    }
  }
  engine::BigNum* total_;
};

// A routine that waits a frame or a short time, over and over (countdowns, polls).
class Waiter : public engine::Component {
 public:
  explicit Waiter(int kind) : kind_(kind) {}

 protected:
  void Start() override { StartCoroutine(Wait(kind_, &ticks_)); }

 private:
  static engine::Routine Wait(int kind, long* ticks) {
    while (true) {
      // Kinds run from 0 to 49, so 17 routines wait a frame, 17 wait half a second and 16 poll a
      // condition.
      if (kind % 3 == 0) {
        co_await engine::next_frame();
      } else if (kind % 3 == 1) {
        co_await engine::seconds(0.5);
      } else {
        // The count starts at 0 and only grows, so the condition holds whenever it is tested.
        co_await engine::until([ticks] { return *ticks >= 0; });
      }
      ++*ticks;
    }
  }
  int kind_;
  long ticks_ = 0;
};

// 200 objects: a board of sprites and labels, 12 earning cars, 50 routines and 20 looping
// tweens, as the main scene runs them.
struct Scene {
  // Declared before the world, which keeps its address, so it is destroyed after it.
  engine::FakeClock clock;
  engine::Engine world{
      engine::EngineOptions{&clock, 7, "1.0.0", {1080, 1920}, 1.0 / 3.0, [](std::string_view) {}}};
  engine::BigNum total;

  Scene() {
    engine::GameObject* canvas = world.CreateObject("Canvas");
    canvas->SetSize({1080, 1920});
    int routines = 0;
    for (int i = 0; i < 200; ++i) {
      engine::GameObject* o = world.CreateObject("Item" + std::to_string(i), canvas);
      // Integer division gives the row: item 57 is in column 7, row 5, at (250, -450).
      o->SetLocalPosition(
          {static_cast<float>(i % 10) * 100 - 450, static_cast<float>(i / 10) * 90 - 900, 0});
      o->SetSize({90, 80});
      o->AddComponent<engine::Image>(nullptr, engine::Color{0.5f, 0.5f, 0.5f, 1});
      if (i % 4 == 0) o->AddComponent<engine::Text>("Lv " + std::to_string(i + 1));
      // Items 0 to 11 earn and items 12 to 61 get the waiters.
      if (i < 12) {
        o->AddComponent<Earner>(&total);
      } else if (routines < 50) {
        o->AddComponent<Waiter>(routines++);
      }
      if (i >= 100 && i < 120) {
        engine::DoLocalMoveY(*o, 30.0f, 1.0f)
            .SetRelative()
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetEase(engine::Ease::InOutSine);
      }
    }
    // Let every component start and every routine reach its first wait.
    for (int i = 0; i < 3; ++i) world.Tick(1.0 / 60.0);
  }
};

void BM_EngineFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.world.Tick(1.0 / 60.0);
  }
  benchmark::DoNotOptimize(scene.total);
  state.counters["routines"] = static_cast<double>(scene.world.routineCount());
  state.counters["tweens"] = engine::TweenCount(scene.world);
}
BENCHMARK(BM_EngineFrame)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_EngineFrameWithHeadlessDraw(benchmark::State& state) {
  Scene scene;
  engine::HeadlessRenderer renderer;
  engine::DrawList list;
  for (auto _ : state) {
    scene.world.Tick(1.0 / 60.0);
    engine::RenderTree(scene.world, renderer, list);
  }
  benchmark::DoNotOptimize(renderer.drawCalls());
}
BENCHMARK(BM_EngineFrameWithHeadlessDraw)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
