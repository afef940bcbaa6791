// The random rolls and thresholds of the game core at their edges: each table holds the last
// value that passes and the first that fails, drawn through the engine's scripted Random.
#include <gtest/gtest.h>

#include "engine/ui.h"
#include "game/board/car.h"
#include "game/board/gift_box.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/ui/ui_manager.h"
#include "support/core_world.h"

namespace game {
namespace {

using testing::CoreWorld;

// A merge rolls r in [0, 100): r <= 4 drops a gift box, r >= 96 offers the next level (never
// for the highest level reached).
TEST(CoreBoundaries, MergeRoll) {
  struct Case {
    int roll;
    int carIndex;  // 3 is the highest level reached
    bool box;
    bool offer;
  };
  const Case cases[] = {
      {0, 2, true, false},  {4, 2, true, false},  {5, 2, false, false},  {95, 2, false, false},
      {96, 2, false, true}, {99, 2, false, true}, {96, 3, false, false}, {4, 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("roll " + std::to_string(c.roll) + ", car " + std::to_string(c.carIndex));
    CoreWorld world;
    world.FillShop(88);
    world.SetPlayer(3, -1);
    world.Start();
    auto* panel = world.eng->CreateObject("CurCar_UP_NextCarPanel");
    panel->SetActive(false);
    UIManager::Instance(*world.eng).CurCar_UP_NextCarPanel = panel;
    world.eng->random().Script({static_cast<double>(c.roll)});
    ParkingSpace* last = world.parking().Getspace(7);
    ASSERT_NE(world.controller().SpawnACar(c.carIndex, world.parking().Getspace(4), true, true,
                                           last, false, false),
              nullptr);
    EXPECT_EQ(world.eng->random().scripted(), 0u);
    EXPECT_EQ(last->hasBox(), c.box);
    world.Run(0.35);
    EXPECT_EQ(panel->activeSelf(), c.offer);
  }
}

// The rain check rolls r in [0, 10): r < 3 starts the rain. Between checks the dry spell lasts
// a whole number of seconds in [60, 299], after a dry check and after a rain of 20 s alike.
TEST(CoreBoundaries, RainChanceAndDrySpell) {
  struct Case {
    double firstRoll;  // 2 rains, 3 stays dry
    double drySpell;   // scripted, clamped into the spell's range
    bool rains;
    double seconds;  // the dry spell that results
  };
  const Case cases[] = {
      {2, -1e9, true, 60},
      {2, 1e9, true, 299},
      {3, -1e9, false, 60},
      {3, 1e9, false, 299},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first roll " + std::to_string(c.firstRoll) + ", spell " +
                 std::to_string(c.seconds));
    CoreWorld world;
    world.SetPlayer(0, -1);
    world.Start();
    // The first check runs on the frame after start; after the spell the next one rains.
    world.eng->random().Script({c.firstRoll, c.drySpell, 0});
    world.Frame();
    engine::GameObject& rain = *world.controller().Rain;
    EXPECT_EQ(rain.activeSelf(), c.rains);
    const double spellStart = c.rains ? 20.0 : 0.0;
    world.Run(spellStart + c.seconds - 0.1);
    EXPECT_FALSE(rain.activeSelf());
    world.Run(0.2);
    EXPECT_TRUE(rain.activeSelf());
    EXPECT_EQ(world.eng->random().scripted(), 0u);
  }
}

// Each speed-up streak waits 0.3 to 0.6 s and appears at x in [3, 5], y in [1, 4] units.
TEST(CoreBoundaries, SpeedStreakRanges) {
  struct Case {
    double scripted;  // every draw of the streak, clamped into its range
    double wait;
    engine::Vec2 at;  // pixels
  };
  for (const Case& c : {Case{-100, 0.3, {300.0f, 100.0f}}, Case{100, 0.6, {500.0f, 400.0f}}}) {
    SCOPED_TRACE(c.wait);
    CoreWorld world;
    world.SetPlayer(0, -1);
    world.Start();
    int made = 0;
    world.controller().SpeedUpEffects =
        engine::Template("Streak", [&made](engine::GameObject& root) {
          ++made;
          root.SetTag("Streak");
        });
    world.controller().is_SpeedUP = false;  // one streak only
    world.Frame();                          // the first rain check draws here
    world.eng->random().Script({c.scripted, c.scripted, c.scripted});
    world.controller().StartCoroutine(world.controller().InsSpeedEffect());
    world.Run(c.wait - 0.05, 0.01);
    EXPECT_EQ(made, 0);
    world.Run(0.1, 0.01);
    ASSERT_EQ(made, 1);
    const engine::GameObject* streak = world.eng->FindWithTag("Streak");
    ASSERT_NE(streak, nullptr);
    EXPECT_FLOAT_EQ(streak->position().x, c.at.x);
    EXPECT_FLOAT_EQ(streak->position().y, c.at.y);
  }
}

// Saving is allowed 2 s after the controller started, not before.
TEST(CoreBoundaries, SavingStartsAfterTwoSeconds) {
  struct Case {
    double after;
    bool canSave;
  };
  for (const Case& c : {Case{1.9, false}, Case{1.99, false}, Case{2.01, true}}) {
    SCOPED_TRACE(c.after);
    CoreWorld world;
    world.SetPlayer(0, -1);
    world.Start();  // the 2 s count from the frame in which the controller started
    world.Run(c.after, 0.01);
    EXPECT_EQ(world.controller().CanSave, c.canSave);
  }
}

// A dropped car lands on the first space closer than the reach: at exactly the reach it misses.
TEST(CoreBoundaries, NearestSpaceReach) {
  struct Case {
    float distance;  // pixels from space 0; the reach is 0.5 units = 50 pixels
    bool found;
  };
  for (const Case& c : {Case{49.99f, true}, Case{50.0f, false}}) {
    SCOPED_TRACE(c.distance);
    CoreWorld world;
    world.SetPlayer(0, -1);
    world.Start();
    ParkingManager& parking = world.parking();
    parking.Dis = 0.5f;
    for (int i = 0; i < 12; ++i) {
      parking.Getspace(i)->gameObject().SetPosition({1000.0f * static_cast<float>(i), 0.0f});
    }
    EXPECT_EQ(parking.GetNearParkingSpace({0.0f, c.distance}),
              c.found ? parking.Getspace(0) : nullptr);
  }
}

}  // namespace
}  // namespace game
