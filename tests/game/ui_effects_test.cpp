// The scenery and reward effects: the background scrolling and its speed-up, the reward burst,
// the spinning wheels and the panel clips.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/animation.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/core/controller.h"
#include "game/ui/c_panel.h"
#include "game/ui/golds_ani.h"
#include "game/ui/move_bg.h"
#include "game/ui/music_manager.h"
#include "game/ui/rotate_ani.h"
#include "support/ui_world.h"

namespace game {
namespace {

using testing::UiWorld;

// A controller that never starts: only its speed-up flag is used.
Controller& IdleController(engine::Engine& eng) {
  auto* controller = eng.CreateObject("Controller")->AddComponent<Controller>();
  // Disabled before the first frame runs, so the controller's own start-up never happens in these
  // tests.
  controller->SetEnabled(false);
  return *controller;
}

// ---- MoveBg ----

class MoveBgTest : public ::testing::Test {
 protected:
  // Builds three layers of two tiles, each pair 1080 apart. No frame runs here, so MoveBg starts
  // in the test's first frame and records the speeds set below as its originals.
  void SetUp() override {
    controller = &IdleController(*world.eng);
    engine::GameObject* root = world.eng->CreateObject("MoveBg");
    bg = root->AddComponent<MoveBg>();
    auto tile = [root](const char* name, float x) {
      engine::GameObject* t = root->CreateChild(name);
      t->SetLocalPosition({x, 300, 0});
      return t;
    };
    bg->bgUp1 = tile("bgUp1", 0);
    bg->bgUp2 = tile("bgUp2", 1080);
    bg->bgDown1 = tile("bgDown1", 0);
    bg->bgDown2 = tile("bgDown2", 1080);
    bg->RoadSpeedUp1 = tile("RoadSpeedUp1", 0);
    bg->RoadSpeedUp2 = tile("RoadSpeedUp2", 1080);
    bg->speed = 1.0f;   // 100 pixels per second
    bg->speed2 = 0.5f;  // 50
    bg->speed3 = 3.0f;  // 300
  }

  float X(const engine::WeakRef<engine::GameObject>& t) { return t->localPosition().x; }

  // The engine in this world owns the objects behind the raw pointers below, so they are valid
  // only as long as the world is.
  UiWorld world;
  Controller* controller = nullptr;
  MoveBg* bg = nullptr;
};

TEST_F(MoveBgTest, SpeedUpDoublesBothLayersAndShowsTheStripesInTheSameFrame) {
  world.Frame(0.1);  // starts: records the scene values, then moves
  EXPECT_FLOAT_EQ(bg->OriginSpeed1, 1.0f);
  EXPECT_FLOAT_EQ(bg->OriginSpeed2, 0.5f);
  EXPECT_NEAR(X(bg->bgUp1), -10.0f, 1e-3);
  EXPECT_NEAR(X(bg->bgDown1), -5.0f, 1e-3);
  EXPECT_FALSE(bg->RoadSpeedUp1->activeSelf());
  EXPECT_FALSE(bg->RoadSpeedUp2->activeSelf());
  EXPECT_NEAR(X(bg->RoadSpeedUp1), 0.0f, 1e-3);  // hidden stripes stand still

  controller->is_SpeedUP = true;
  // One frame must both double the speeds and move by them: the upper layer goes from -10 by 200
  // px/s * 0.1 s to -30. Doubling one frame late would leave it at -20.
  world.Frame(0.1);
  EXPECT_FLOAT_EQ(bg->speed, 2.0f);
  EXPECT_FLOAT_EQ(bg->speed2, 1.0f);
  EXPECT_TRUE(bg->RoadSpeedUp1->activeSelf());
  EXPECT_TRUE(bg->RoadSpeedUp2->activeSelf());
  EXPECT_NEAR(X(bg->bgUp1), -30.0f, 1e-3);
  EXPECT_NEAR(X(bg->bgDown1), -15.0f, 1e-3);
  // The stripes run at speed3, which is not doubled: 300 px/s * 0.1 s = 30 pixels.
  EXPECT_NEAR(X(bg->RoadSpeedUp1), -30.0f, 1e-3);
  EXPECT_NEAR(X(bg->RoadSpeedUp2), 1050.0f, 1e-3);

  controller->is_SpeedUP = false;
  world.Frame(0.1);
  EXPECT_FLOAT_EQ(bg->speed, 1.0f);
  EXPECT_FLOAT_EQ(bg->speed2, 0.5f);
  EXPECT_FALSE(bg->RoadSpeedUp1->activeSelf());
  EXPECT_FALSE(bg->RoadSpeedUp2->activeSelf());
  // Back at 100 px/s the layer moves 10 pixels, from -30 to -40, so the normal speed also returns
  // within the frame.
  EXPECT_NEAR(X(bg->bgUp1), -40.0f, 1e-3);
  // The stripes freeze where they were when hidden; they are not put back to 0.
  EXPECT_NEAR(X(bg->RoadSpeedUp1), -30.0f, 1e-3);
}

TEST_F(MoveBgTest, TilesLeapfrogSoTheLayerNeverEnds) {
  // 30 s at 100 px/s is almost three tile widths.
  for (int frame = 0; frame < 1500; ++frame) {
    // A frame moves the upper layer by 2 pixels. A tile that wraps is placed at exactly 1080 even
    // if the layer overshot the start by part of that step, which is why the distance checked
    // below may be off by up to 3 pixels.
    world.Frame(0.02);
    const float a = X(bg->bgUp1);
    const float b = X(bg->bgUp2);
    ASSERT_GT(std::min(a, b), -1080.0f - 1e-3) << "frame " << frame;
    ASSERT_LE(std::max(a, b), 1080.0f + 1e-3) << "frame " << frame;
    // One tile is always on the canvas's left edge or right of it, the other one behind it.
    ASSERT_NEAR(std::fabs(a - b), 1080.0f, 3.0f) << "frame " << frame;
  }
}

// A tile wraps when the other one has reached the first start, 0, and it lies behind that other
// one. Tile 1 being past 0 is not enough: at -500 with tile 2 ahead at 580, both stay.
TEST(WrapTilesTest, MovesBackOnlyTheTileThatPassedTheFirstStart) {
  struct Case {
    float x1, x2, want1, want2;
  };
  const Case cases[] = {
      {-500, 580, -500, 580},  // neither passed
      {-1080, 0, 1080, 0},     // tile 2 reached tile 1's start: tile 1 goes behind it
      {-1081, -1, 1080, -1},   // a little past
      {0, -1080, 0, 1080},     // tile 1 reached it with tile 2 behind: tile 2 goes back
      {1, -1079, 1, -1079},    // not yet
  };
  UiWorld world;
  engine::GameObject* a = world.eng->CreateObject("a");
  engine::GameObject* b = world.eng->CreateObject("b");
  for (const Case& c : cases) {
    a->SetLocalPosition({c.x1, 7, 0});
    b->SetLocalPosition({c.x2, 7, 0});
    WrapTiles(a, b, 0, 1080);
    EXPECT_FLOAT_EQ(a->localPosition().x, c.want1) << c.x1 << " " << c.x2;
    EXPECT_FLOAT_EQ(b->localPosition().x, c.want2) << c.x1 << " " << c.x2;
    // Wrapping changes x alone; the height the tile had must survive.
    EXPECT_FLOAT_EQ(a->localPosition().y, 7);
  }
}

// ---- GoldsAni ----

class GoldsAniTest : public ::testing::Test {
 protected:
  // The burst object sits away from the origin, so local and world positions differ and a mix-up
  // of the two shows in the flight checks. The target the icons fly to and the label that is
  // animated are separate objects.
  void SetUp() override {
    engine::GameObject* object = world.eng->CreateObject("GoldsAni");
    object->SetLocalPosition({100, -200, 0});
    golds = object->AddComponent<GoldsAni>();
    golds->GoldIconTemplate = engine::Template("Gold", [](engine::GameObject& icon) {
      icon.SetSize({60, 60});
      icon.AddComponent<engine::Image>();
    });
    golds->CoinIconTemplate = engine::Template("Coin", [](engine::GameObject& icon) {
      icon.SetSize({50, 50});
      icon.AddComponent<engine::Image>();
    });
    target = world.eng->CreateObject("UI_GoldsText");
    target->SetLocalPosition({300, 800, 0});
    label = world.eng->CreateObject("MainCoinsText");
    auto* animator = label->AddComponent<engine::Animator>();
    // The builder runs each time the clip is played, so the counter gives the number of plays.
    animator->AddClip("TextAni", [this](engine::Sequence& s, engine::GameObject& o) {
      ++textAni;
      s.Append(engine::DoScale(o, 1.0f, 0.1f));
    });
  }

  // Icons are created as children of the burst object and removed on arrival, so its children are
  // the icons still under way.
  std::vector<engine::GameObject*> Icons() { return golds->gameObject().children(); }

  UiWorld world;
  GoldsAni* golds = nullptr;
  engine::GameObject* target = nullptr;
  engine::GameObject* label = nullptr;
  int textAni = 0;
};

TEST_F(GoldsAniTest, BurstOfFiveToEightIconsSpreadsThenFliesToTheTargetOneAfterAnother) {
  std::set<int> counts;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    // A new seed for each round varies the icon count but keeps every run repeatable.
    world.eng->random().Seed(seed);
    const int n = golds->startGoldsAni(target, label, false);
    ASSERT_GE(n, 5);
    ASSERT_LE(n, 8);
    counts.insert(n);
    ASSERT_EQ(Icons().size(), static_cast<std::size_t>(n));
    // The last of eight icons arrives at 1.2 + 0.07 = 1.27 s, so 1.4 s clears the burst before the
    // next round counts the children.
    world.Run(1.4, 0.01);
    ASSERT_TRUE(Icons().empty());
  }
  // Comparing the whole set proves that both ends of the range are reached, not merely that no
  // count falls outside it.
  EXPECT_EQ(counts, (std::set<int>{5, 6, 7, 8}));
}

TEST_F(GoldsAniTest, IconsLandOnTheCircleAndLeaveItStaggeredByOneHundredthOfASecond) {
  world.eng->random().Seed(2);
  const int n = golds->startGoldsAni(target, label, false);
  const std::vector<engine::GameObject*> icons = Icons();
  ASSERT_EQ(icons.size(), static_cast<std::size_t>(n));
  // Integer division: seven icons give a step of 51, so the last one has 306, not 308.57.
  const int step = 360 / n;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(icons[i]->name(), "Gold");
    EXPECT_EQ(icons[i]->localScale(), engine::Vec3(0.6f, 0.6f, 0.6f));
    EXPECT_FLOAT_EQ(icons[i]->localRotation(), static_cast<float>(i * step));
  }
  // At 0.6 s the spread is over and the first flight, at 0.7 s, has not begun, so the icons rest
  // on the circle.
  world.Run(0.6, 0.01);
  for (int i = 0; i < n; ++i) {
    // The number used above as a rotation in degrees goes into sine and cosine unconverted. With a
    // step of 51 the second icon lands near (134, 148).
    const auto k = static_cast<float>(i * step);  // radians
    EXPECT_NEAR(icons[i]->localPosition().x, 200 * std::sin(k), 0.5f) << i;
    EXPECT_NEAR(icons[i]->localPosition().y, 200 * std::cos(k), 0.5f) << i;
  }
  // At 0.7 + 0.01 * (n - 1) s every icon has started its flight, the later ones less far.
  world.Run(0.7 + 0.01 * (n - 1) + 0.03 - 0.6, 0.01);
  // Icons start at different distances from the target, so the share of each path is compared
  // instead of pixels. The run above ends 0.03 s after the last start, which puts even the last
  // share above zero.
  float last = 0;
  for (int i = 0; i < n; ++i) {
    const engine::Vec3 start =
        golds->gameObject().TransformPoint({200 * std::sin(static_cast<float>(i * step)),
                                            200 * std::cos(static_cast<float>(i * step)), 0});
    const float total = engine::Vec3::Distance(start, target->position());
    const float flown = engine::Vec3::Distance(start, icons[i]->position());
    const float fraction = flown / total;
    EXPECT_GT(fraction, 0.0f) << i;
    if (i > 0) {
      EXPECT_LT(fraction, last) << i;
    }
    last = fraction;
  }
  EXPECT_EQ(textAni, 0);
  // The first icon arrives at 1.2 s, the last at 1.2 + 0.01 * (n - 1) s.
  world.Run(1.2 - world.eng->time() + 0.005, 0.01);
  // Each arrival removes one icon and plays the label's clip once; here just the first has landed.
  EXPECT_EQ(textAni, 1);
  EXPECT_EQ(Icons().size(), static_cast<std::size_t>(n - 1));
  world.Run(0.01 * (n - 1), 0.01);
  EXPECT_EQ(textAni, n);
  EXPECT_TRUE(Icons().empty());
  // One sound for the whole burst.
  EXPECT_EQ(world.audio->soundsPlayed(), (std::vector<std::string>{"Sounds/ReceiveCoins_Golds"}));
}

TEST_F(GoldsAniTest, CoinBurstUsesTheCoinIconAndNeedsNoAnimatedObject) {
  // This call passes a position instead of a target object, and with no object to animate the clip
  // counter must stay at 0.
  const int n = golds->startGoldsAni(target->position(), nullptr, true);
  ASSERT_GT(n, 0);
  for (engine::GameObject* icon : Icons()) EXPECT_EQ(icon->name(), "Coin");
  world.Run(1.4, 0.01);
  EXPECT_TRUE(Icons().empty());
  EXPECT_EQ(textAni, 0);
}

// Each call lacks one thing: the first asks for coins after their template was emptied, the second
// for gold, whose template SetUp provides, but without a target. The return value is the icon
// count, so 0 tells the caller that nothing will fly.
TEST_F(GoldsAniTest, MissingTemplateOrTargetStartsNothing) {
  golds->CoinIconTemplate = engine::Template();
  EXPECT_EQ(golds->startGoldsAni(target, label, true), 0);
  EXPECT_EQ(golds->startGoldsAni(nullptr, label, false), 0);
  EXPECT_TRUE(Icons().empty());
  EXPECT_TRUE(world.Logged("no icon template"));
}

// ---- RotateAni, SetBtnRotate ----

TEST(RotateAniTest, TyresSpinTwiceAsFastDuringASpeedUpAndTheSettingsWheelRunsDown) {
  // No kind flag is set by hand: the three objects differ only in names and speed, so the flags
  // checked after the first frame show that RotateAni works out the kind from the names.
  UiWorld world;
  Controller& controller = IdleController(*world.eng);
  engine::GameObject* car = world.eng->CreateObject("CarK1");
  auto* tyre = car->CreateChild("tyre")->AddComponent<RotateAni>();
  tyre->Speed = 0.5f;
  auto* ornament = world.eng->CreateObject("Deco")->CreateChild("fan")->AddComponent<RotateAni>();
  auto* wheel =
      world.eng->CreateObject("SetGameButton")->CreateChild("wheel")->AddComponent<RotateAni>();
  wheel->Speed = 1.0f;

  world.Frame(0.1);
  EXPECT_TRUE(tyre->isTyre);
  EXPECT_FALSE(ornament->isTyre);
  EXPECT_TRUE(wheel->isSetBtn);
  EXPECT_FLOAT_EQ(wheel->SetSpeed, 0.1f);
  // A turn is 360 degrees * seconds * Speed: 18 for the tyre at 0.5, and 36 for the fan, which
  // keeps its default speed of 1.
  EXPECT_NEAR(tyre->gameObject().localRotation(), 360 * 0.1 * 0.5, 1e-3);
  EXPECT_NEAR(ornament->gameObject().localRotation(), 36, 1e-3);

  controller.is_SpeedUP = true;
  world.Frame(0.1);
  EXPECT_FLOAT_EQ(tyre->Speed, 1.0f);
  // The speed-up touches tyres alone; the ornament keeps its speed.
  EXPECT_FLOAT_EQ(ornament->Speed, 1.0f);
  // The doubled speed already counts in this frame: 18 from before plus 360 * 0.1 * 1.0 = 36.
  EXPECT_NEAR(tyre->gameObject().localRotation(), 18 + 36, 1e-3);
  controller.is_SpeedUP = false;
  world.Frame(0.1);
  EXPECT_FLOAT_EQ(tyre->Speed, 0.5f);

  // 1.0 - 0.1 per frame: at rest after ten frames, and it stays there.
  for (int i = 0; i < 8; ++i) world.Frame(0.1);
  // Three frames ran above, so these eight make eleven, one more than the ten that bring the speed
  // to zero.
  EXPECT_TRUE(wheel->isStop);
  EXPECT_FLOAT_EQ(wheel->Speed, 0.0f);
  const float rest = wheel->gameObject().localRotation();
  world.Frame(0.1);
  EXPECT_FLOAT_EQ(wheel->gameObject().localRotation(), rest);
}

TEST(RotateAniTest, StepModeAddsTheSpeedEachFrameAndWraps) {
  UiWorld world;
  auto* spin = world.eng->CreateObject("Deco")->CreateChild("star")->AddComponent<RotateAni>();
  // In this mode Speed is degrees per frame and the frame time does not count: three frames of 0.5
  // s give 3 * 100 = 300.
  spin->isDeadLock = true;
  spin->Speed = 100.0f;
  for (int i = 0; i < 3; ++i) world.Frame(0.5);
  EXPECT_FLOAT_EQ(spin->Z, 300.0f);
  EXPECT_FLOAT_EQ(spin->gameObject().localRotation(), 300.0f);
  world.Frame(0.5);  // 400 > 360
  // Passing 360 restarts the angle at 0; the 40 degrees left over are dropped.
  EXPECT_FLOAT_EQ(spin->Z, 0.0f);
}

TEST(SetBtnRotateTest, RunsDownRestsThreeSecondsRunsUpAndDownAgain) {
  UiWorld world;
  auto* wheel = world.eng->CreateObject("wheel")->AddComponent<SetBtnRotate>();
  int frames = 0;
  // The frame limit turns a wheel that never stops into a failed check instead of an endless loop.
  while (!wheel->isStop && frames < 1000) {
    world.Frame(0.01);
    ++frames;
  }
  // The speed falls by a fixed 0.05 per frame whatever the frame time; the tolerance of one frame
  // covers rounding over 200 subtractions.
  EXPECT_NEAR(frames, 200, 1);  // 10 / 0.05
  EXPECT_FALSE(wheel->DownSpeed);
  const float rest = wheel->gameObject().localRotation();
  // The rest is measured in time, not frames: still stopped after 2.9 s, running up again by 3.1
  // s.
  world.Run(2.9, 0.01);
  EXPECT_TRUE(wheel->isStop);
  EXPECT_FLOAT_EQ(wheel->gameObject().localRotation(), rest);
  world.Run(0.2, 0.01);
  EXPECT_FALSE(wheel->isStop);
  EXPECT_TRUE(wheel->UpSpeed);
  // The counter carries on from the first loop, so 2000 limits both loops together.
  while (wheel->UpSpeed && frames < 2000) {
    world.Frame(0.01);
    ++frames;
  }
  EXPECT_GE(wheel->Speed, 10.0f - 1e-3);
  // Turning round takes two frames: this one sets DownSpeed, and the next is the first to lower
  // the speed.
  world.Frame(0.01);
  EXPECT_TRUE(wheel->DownSpeed);
  world.Frame(0.01);
  EXPECT_LT(wheel->Speed, 10.0f);
}

// ---- CPanel ----

class CPanelTest : public ::testing::Test {
 protected:
  // Both clips last 0.3 s. "Open" sets the scale to 0 as soon as it is built and grows it to 1,
  // while "Close" shrinks from whatever scale the panel has. The panel's show and hide names stay
  // unset so that each test decides which clips take part.
  void SetUp() override {
    object = world.eng->CreateObject("SetPanel");
    animator = object->AddComponent<engine::Animator>();
    animator->AddClip("Open", [](engine::Sequence& s, engine::GameObject& o) {
      o.SetLocalScale({0, 0, 1});
      s.Append(engine::DoScale(o, 1.0f, 0.3f));
    });
    animator->AddClip("Close", [](engine::Sequence& s, engine::GameObject& o) {
      s.Append(engine::DoScale(o, 0.0f, 0.3f));
    });
    panel = object->AddComponent<CPanel>();
  }

  // The count belongs to the engine, not to one panel, so every clip that starts must be matched
  // by one that ends.
  int Playing() { return CPanelClips::Of(*world.eng).uiAnimation; }

  UiWorld world;
  engine::GameObject* object = nullptr;
  engine::Animator* animator = nullptr;
  CPanel* panel = nullptr;
};

TEST_F(CPanelTest, ShowingAnActivePanelDoesNothingAndHidingWithoutAClipIsImmediate) {
  panel->show = "Open";
  // The object is already active, so the call returns without choosing a clip, even though a show
  // clip is named.
  panel->SetVisible(true);
  EXPECT_FALSE(panel->isPlaying());
  EXPECT_TRUE(panel->currentClip.empty());
  panel->SetVisible(false);
  EXPECT_FALSE(object->activeSelf());
  EXPECT_EQ(Playing(), 0);
}

TEST_F(CPanelTest, ClipsCountWhilePlayingAndTheHideClipDeactivatesAtItsEnd) {
  panel->show = "Open";
  panel->hide = "Close";
  // Switched off directly, without the panel, so that the next SetVisible(true) has a change to
  // make; freez is set to prove that showing clears it.
  object->SetActive(false);
  panel->freez = true;
  panel->SetVisible(true);
  EXPECT_TRUE(object->activeSelf());
  EXPECT_FALSE(panel->freez);
  EXPECT_EQ(panel->currentClip, "Open");
  EXPECT_TRUE(panel->isPlaying());
  EXPECT_EQ(Playing(), 1);
  world.Run(0.4, 0.05);
  EXPECT_FALSE(panel->isPlaying());
  EXPECT_EQ(Playing(), 0);
  EXPECT_NEAR(object->localScale().x, 1.0f, 1e-4);

  panel->SetVisible(false);
  // Hiding with a clip leaves the object active, since an inactive panel could not show its
  // closing animation. It is still on after 0.2 s of the 0.3 s clip and off after 0.4 s.
  EXPECT_TRUE(object->activeSelf());
  EXPECT_EQ(Playing(), 1);
  world.Run(0.2, 0.05);
  EXPECT_TRUE(object->activeSelf());
  world.Run(0.2, 0.05);
  EXPECT_FALSE(object->activeSelf());
  EXPECT_EQ(Playing(), 0);
}

TEST_F(CPanelTest, ImmediateJumpsToTheClipsEndAndPlayClipWaitsForTheRunningOne) {
  panel->show = "Open";
  panel->hide = "Close";
  // With the second argument true the clip's end state applies within the call: scale 0, inactive
  // and nothing counted, before a single frame has run.
  panel->SetVisible(false, true);
  EXPECT_FALSE(object->activeSelf());
  EXPECT_NEAR(object->localScale().x, 0.0f, 1e-4);
  EXPECT_EQ(Playing(), 0);

  panel->SetVisible(true, true);
  EXPECT_TRUE(object->activeSelf());
  EXPECT_NEAR(object->localScale().x, 1.0f, 1e-4);
  world.Frame(0.05);
  EXPECT_FALSE(panel->isPlaying());

  // Started by name rather than through SetVisible. Had "Open" replaced it, the panel would end
  // active at scale 1, so the final scale of 0 proves the refusal.
  panel->Play("Close");
  panel->PlayClip("Open");  // refused: "Close" is playing
  world.Run(0.4, 0.05);
  EXPECT_NEAR(object->localScale().x, 0.0f, 1e-4);
  // The hide clip deactivates the panel at its end however it was started.
  EXPECT_FALSE(object->activeSelf());
  EXPECT_EQ(Playing(), 0);
}

}  // namespace
}  // namespace game
