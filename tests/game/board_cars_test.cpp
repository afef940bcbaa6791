// Cars on the main scene: every drop rule with the guide's restrictions, the merge in its two
// forms, the recycle refund, the road, the earning cycle and the all-cars upgrade.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/audio.h"
#include "engine/resources.h"
#include "game/board/all_car_up_level.h"
#include "game/board/gift_box.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/ui/guide_manager.h"
#include "support/main_world.h"

namespace game {
namespace {

using testing::MainWorld;

engine::Vec3 RoadPoint() {
  return {300.0f, 555.0f, 0.0f};
}

// One row of the drop table. DropRules runs arrange on a started world, lets a frame pass, drags
// the car found on from to the point that to returns, waits 0.3 s and calls check. The target is a
// function because spaces and the bin have positions only once a world exists, and each row gets a
// new one.
struct DropCase {
  const char* name;
  std::function<void(MainWorld&)> arrange;  // after start
  int from;                                 // space of the dragged car
  std::function<engine::Vec3(MainWorld&)> to;
  std::function<void(MainWorld&)> check;  // 0.3 s after the drop
};

engine::Vec3 SpaceAt(MainWorld& w, int i) {
  return w.Space(i)->gameObject().position();
}

void Guide(MainWorld& w, Step step) {
  w.controller().isGuide = true;
  GuideManager::Instance(*w.eng).step = step;
}

TEST(Cars, DropRules) {
  // The world behind each row has a player of level 5, so a merge of two cars of index 2 into
  // index 3 is no new level and the level-up panel stays out of these checks. An index of -1 means
  // that the space has no car.
  const DropCase cases[] = {
      {"equal cars merge into the next level",
       [](MainWorld& w) {
         w.Put(2, 0);
         w.Put(2, 1);
       },
       1, [](MainWorld& w) { return SpaceAt(w, 0); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(0), 3);
         EXPECT_EQ(w.IndexOn(1), -1);
         // The total has to equal the earnings of the one new car. If the merge added index 3
         // without withdrawing the two cars of index 2, the sum would be 27 + 13 + 13 = 53 instead
         // of 27.
         EXPECT_EQ(w.hub().AllCarSenondEarns, w.controller().GetCurCarSecondEearns(3));
       }},
      {"different cars swap",
       [](MainWorld& w) {
         w.Put(2, 0);
         w.Put(3, 1);
       },
       1, [](MainWorld& w) { return SpaceAt(w, 0); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(0), 3);
         EXPECT_EQ(w.IndexOn(1), 2);
       }},
      {"two cars of the highest level swap",
       [](MainWorld& w) {
         w.Put(87, 0);
         w.Put(87, 4);
         // Both cars have index 87, so the indexes read the same whether or not they swapped. The
         // level 9 marks the dragged car, and finding it on space 0 afterwards is what proves the
         // swap.
         w.CarOn(4)->level = 9;
       },
       4, [](MainWorld& w) { return SpaceAt(w, 0); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(0), 87);
         EXPECT_EQ(w.IndexOn(4), 87);
         EXPECT_EQ(w.CarOn(0)->level, 9);
       }},
      {"an empty space takes the car", [](MainWorld& w) { w.Put(2, 1); }, 1,
       [](MainWorld& w) { return SpaceAt(w, 5); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(5), 2);
         EXPECT_EQ(w.IndexOn(1), -1);
         EXPECT_FALSE(w.CarOn(5)->GetCarClone()->activeSelf());
       }},
      {"a gift box sends the car back",
       [](MainWorld& w) {
         w.Put(2, 1);
         w.controller().SpawnAGiftBox(0, w.Space(0));
       },
       1, [](MainWorld& w) { return SpaceAt(w, 0); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(1), 2);
         EXPECT_TRUE(w.Space(0)->hasBox());
         EXPECT_EQ(w.CarOn(1)->gameObject().position(), SpaceAt(w, 1));
       }},
      {"the bin recycles for three tenths of the price", [](MainWorld& w) { w.Put(0, 1); }, 1,
       [](MainWorld& w) { return w.controller().deleteBin.get()->position(); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(1), -1);
         EXPECT_EQ(w.controller().Coins, BigNum(1030));
         EXPECT_EQ(w.hub().AllCarSenondEarns, BigNum(0));
       }},
      {"the road takes the car", [](MainWorld& w) { w.Put(2, 1); }, 1,
       [](MainWorld&) { return RoadPoint(); },
       [](MainWorld& w) {
         // Driving on the road does not take the car off its space: the car keeps standing there
         // lit up, CurUseCarSpaceIndex names that space, and the road shows a separate model.
         // Models are named by index plus one, so index 2 appears as 3.
         EXPECT_EQ(w.IndexOn(1), 2);
         EXPECT_EQ(w.controller().CurUseCarSpaceIndex, 1);
         EXPECT_TRUE(w.CarOn(1)->isLight);
         EXPECT_TRUE(w.CarOn(1)->LightBg.get()->gameObject().activeSelf());
         ASSERT_NE(w.controller().CarModelParent.get()->GetChild(0), nullptr);
         EXPECT_EQ(w.controller().CarModelParent.get()->GetChild(0)->name(), "3");
         EXPECT_EQ(w.CarOn(1)->gameObject().position(), SpaceAt(w, 1));
       }},
      {"nowhere sends the car back", [](MainWorld& w) { w.Put(2, 1); }, 1,
       [](MainWorld&) {
         return engine::Vec3{0.0f, -560.0f, 0.0f};
       },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(1), 2);
         EXPECT_EQ(w.CarOn(1)->gameObject().position(), SpaceAt(w, 1));
         EXPECT_EQ(w.controller().CurUseCarSpaceIndex, -1);
       }},
      {"guide step two: the car on space 0 cannot be picked up",
       [](MainWorld& w) {
         w.Put(0, 0);
         w.Put(0, 1);
         Guide(w, Step::two);
       },
       0, [](MainWorld& w) { return SpaceAt(w, 1); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(0), 0);
         EXPECT_EQ(w.IndexOn(1), 0);
         EXPECT_EQ(w.CarOn(0)->gameObject().position(), SpaceAt(w, 0));
       }},
      {"guide step two: the car on space 1 merges onto space 0",
       [](MainWorld& w) {
         w.Put(0, 0);
         w.Put(0, 1);
         w.controller().UnclockedMaxIndex = 1;
         Guide(w, Step::two);
       },
       1, [](MainWorld& w) { return SpaceAt(w, 0); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(0), 1);
         EXPECT_EQ(w.IndexOn(1), -1);
       }},
      {"guide step two: no move to an empty space",
       [](MainWorld& w) {
         w.Put(0, 0);
         w.Put(0, 1);
         Guide(w, Step::two);
       },
       1, [](MainWorld& w) { return SpaceAt(w, 4); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(1), 0);
         EXPECT_EQ(w.IndexOn(4), -1);
       }},
      {"guide step seven: no recycling",
       [](MainWorld& w) {
         w.Put(0, 1);
         Guide(w, Step::seven);
       },
       1, [](MainWorld& w) { return w.controller().deleteBin.get()->position(); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(1), 0);
         EXPECT_EQ(w.controller().Coins, BigNum(1000));
       }},
      {"guide step six: the car on space 2 merges only onto space 1",
       [](MainWorld& w) {
         w.Put(1, 0);
         w.Put(1, 2);
         Guide(w, Step::six);
       },
       2, [](MainWorld& w) { return SpaceAt(w, 0); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(0), 1);
         EXPECT_EQ(w.IndexOn(2), 1);
       }},
      {"guide step four: the bin does not take the car",
       [](MainWorld& w) {
         w.Put(0, 1);
         Guide(w, Step::four);
       },
       1, [](MainWorld& w) { return w.controller().deleteBin.get()->position(); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(1), 0);
         EXPECT_EQ(w.controller().Coins, BigNum(1000));
       }},
      {"guide step four: no merge either",
       [](MainWorld& w) {
         w.Put(0, 0);
         w.Put(0, 1);
         Guide(w, Step::four);
       },
       1, [](MainWorld& w) { return SpaceAt(w, 0); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(0), 0);
         EXPECT_EQ(w.IndexOn(1), 0);
       }},
      {"an open panel stops the drag",
       [](MainWorld& w) {
         w.Put(2, 1);
         w.hub().SpeedUPPanel.get()->SetActive(true);
       },
       1, [](MainWorld& w) { return SpaceAt(w, 5); },
       [](MainWorld& w) {
         EXPECT_EQ(w.IndexOn(1), 2);
         EXPECT_EQ(w.IndexOn(5), -1);
       }},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    MainWorld world;
    world.SetPlayer(5, "1000");
    world.Start();
    c.arrange(world);
    world.Frame();
    Car* car = world.CarOn(c.from);
    ASSERT_NE(car, nullptr);
    world.Drag(&car->gameObject(), c.to(world));
    // A drop does not finish within the drag: in the next test a merged car still shows its old
    // index right after it. The 0.3 s let the merge or the way back end before check reads the
    // board.
    world.Run(0.3);
    c.check(world);
  }
}

TEST(Cars, AMergeToANewLevelOpensTheLevelUpPanelAndPutsTheCarOnTheRoad) {
  MainWorld world;
  // The player has reached level 3, so two cars of index 3 make index 4, the first level beyond
  // it. That opens the panel at once, while the merge itself completes some time within the next
  // 0.3 s.
  world.SetPlayer(3, "1000");
  world.Start();
  world.Put(3, 0);
  world.Put(3, 1);
  world.Frame();
  world.Drag(&world.CarOn(1)->gameObject(), SpaceAt(world, 0));
  // At once: the panel, filled for index 3; the cars still stand.
  MergeUpgradePanel* panel = world.hub().mergeUpgradePanel.get();
  EXPECT_TRUE(panel->gameObject().activeSelf());
  EXPECT_EQ(panel->ExplainText.get()->text(), "+30 GoldBricks");
  EXPECT_FALSE(world.ads().bannerShown);
  EXPECT_EQ(world.IndexOn(0), 3);
  world.Run(0.3);
  EXPECT_EQ(world.IndexOn(0), 4);
  EXPECT_EQ(world.IndexOn(1), -1);
  EXPECT_TRUE(world.CarOn(0)->isLight);
  EXPECT_EQ(world.controller().CurUseCarSpaceIndex, 0);
  EXPECT_EQ(world.controller().CarModelParent.get()->GetChild(0)->name(), "5");
  // The level is not raised before a claim.
  EXPECT_EQ(world.controller().UnclockedMaxIndex, 3);
  // Closing the panel without a claim gives the level-up up.
  world.Tap(world.Find("UICanvas/MergeUpgradePanel/Box/CloseButton"));
  EXPECT_FALSE(panel->gameObject().activeSelf());
  EXPECT_EQ(world.controller().UnclockedMaxIndex, 3);
  EXPECT_FALSE(world.hub().UIPanelActive());
}

// The level-up panel's gauges: the first new car already fills a share a player can see, each
// higher car more, the highest the whole bar.
TEST(Cars, TheLevelUpGaugesShowAShareFromTheFirstLevelAndGrowToTheHighest) {
  MainWorld world;
  world.Start();
  MergeUpgradePanel* panel = world.hub().mergeUpgradePanel.get();
  // Holds the earnings gauge of the previous index, and both gauges of the next index must exceed
  // it. It is updated after the inner loop, so the two gauges of one index are not compared with
  // each other.
  float before = 0.0f;
  // The panel takes the index of the merged cars, not of the result: 86 stands for the step to 87,
  // the highest level, which is why the last gauge must be full at 1.0.
  for (int index : {0, 1, 29, 40, 86}) {
    SCOPED_TRACE(index);
    world.hub().showMergeUpgradePanel(index);
    for (engine::Slider* gauge : {panel->EarnSlider.get(), panel->SpeedSlider.get()}) {
      EXPECT_GE(gauge->normalizedValue(), 0.1f);
      EXPECT_GT(gauge->normalizedValue(), before);
      EXPECT_FLOAT_EQ(gauge->fillImage->fillAmount(), gauge->normalizedValue());
    }
    before = panel->EarnSlider->normalizedValue();
    world.Tap(world.Find("UICanvas/MergeUpgradePanel/Box/CloseButton"));
  }
  EXPECT_FLOAT_EQ(before, 1.0f);
}

TEST(Cars, AnOrdinaryMergeRollsForABoxAndInheritsTheRoad) {
  // Draws of the seeded generator are tried until one leaves a box.
  bool sawBox = false;
  // The box comes with a roll of 0 to 4 out of 100, so a single seed would usually show nothing.
  // Seeds 1 to 79 give the same draws on each run, which keeps the test repeatable; every attempt
  // also checks that the merged car inherits the road.
  for (std::uint64_t seed = 1; seed < 80 && !sawBox; ++seed) {
    MainWorld world(seed);
    world.SetPlayer(5, "1000");
    world.Start();
    world.Put(2, 0);
    world.Put(2, 1);
    // The road is set up by hand, without a drag: the light on the car and the space index are two
    // separate pieces of state, and after the merge both must have moved from space 1 to space 0.
    world.CarOn(1)->OpenAllLightMove();
    world.controller().CurUseCarSpaceIndex = 1;
    world.Frame();
    world.Drag(&world.CarOn(1)->gameObject(), SpaceAt(world, 0));
    world.Run(0.3);
    ASSERT_EQ(world.IndexOn(0), 3);
    EXPECT_TRUE(world.CarOn(0)->isLight);
    EXPECT_EQ(world.controller().CurUseCarSpaceIndex, 0);
    EXPECT_FALSE(world.hub().mergeUpgradePanel.get()->gameObject().activeSelf());
    if (world.Space(1)->hasBox()) {
      sawBox = true;
      EXPECT_EQ(world.Space(1)->GetBox()->CarIndex, 3);
    }
  }
  EXPECT_TRUE(sawBox);
}

TEST(Cars, RecycleRefundsThreeTenthsOfTheCurrentPrice) {
  // At level 1 the price is 100 and the refund 30. At level 2 it is 107, three tenths are 32.1,
  // and the fraction is dropped, giving 32. A refund taken from the base price would pay 30 both
  // times.
  for (const auto& [level, refund] : {std::pair{1, 30}, std::pair{2, 32}}) {
    MainWorld world;
    world.FillShop(88, level);
    world.Start();
    world.Put(0, 3);
    world.Frame();
    world.Drag(&world.CarOn(3)->gameObject(), world.controller().deleteBin.get()->position());
    EXPECT_EQ(world.controller().Coins, BigNum(1000 + refund)) << level;
    engine::GameObject* label = world.Find("DeleteBin/CoinsTextAniTemplate");
    EXPECT_TRUE(label->activeSelf());
    EXPECT_EQ(label->GetComponentInChildren<engine::Text>()->text(), "+" + std::to_string(refund));
    world.Run(0.8);
    EXPECT_FALSE(label->activeSelf());
    // The shop level is not lowered.
    EXPECT_EQ((*world.data().SSCO().listStoreCar)[0].level, level);
  }
}

TEST(Cars, RecyclingTheCarOnTheRoadTakesItOffTheRoad) {
  MainWorld world;
  world.Start();
  world.Put(2, 3);
  world.Frame();
  world.Drag(&world.CarOn(3)->gameObject(), RoadPoint());
  ASSERT_EQ(world.controller().CurUseCarSpaceIndex, 3);
  world.Drag(&world.CarOn(3)->gameObject(), world.controller().deleteBin.get()->position());
  world.Frame();
  EXPECT_EQ(world.controller().CurUseCarSpaceIndex, -1);
  EXPECT_EQ(world.controller().CarModelParent.get()->childCount(), 0u);
}

TEST(Cars, EarnOnTheirCycleAndFourTimesAsFastDuringASpeedUp) {
  MainWorld world;
  world.SetPlayer(1, "0");
  world.Start();
  world.Put(1, 0);  // earns 6 per second
  EXPECT_EQ(world.hub().AllCarSenondEarns, BigNum(6));
  // One idle cycle lasts 4 s and pays four seconds of earnings at once, 6 * 4 = 24. The extra 0.01
  // s puts the check just past the payment.
  world.Run(4.01);
  EXPECT_EQ(world.controller().Coins, BigNum(24));
  // A speed-up: 24 every second.
  world.controller().is_SpeedUP = true;
  world.controller().SpeedUpingTime = 100;
  world.Run(4.0);  // the cycle that began idle ends first
  // The balance is read at about 8.01 s, after the idle cycle has paid. From there three cycles of
  // one second follow, each paying 24, so 3 s bring 72, four times the 18 of an idle car.
  const BigNum before = world.controller().Coins;
  world.Run(3.0);
  EXPECT_EQ(world.controller().Coins - before, BigNum(72));
  // The label over the space shows what one cycle paid.
  engine::GameObject* labels = world.Find("UICanvas/CoinsTextAniPanel");
  ASSERT_GT(labels->childCount(), 0u);
  EXPECT_EQ(
      labels->GetChild(labels->childCount() - 1)->GetComponentInChildren<engine::Text>()->text(),
      "+24");
}

TEST(Cars, TheAllCarsUpgradeMovesEveryCarUpAndLeavesTheHighestLevelAsItIs) {
  MainWorld world;
  world.SetPlayer(86, "1000");
  world.Start();
  world.Put(3, 0);
  // The three cars cover the three outcomes: 3 becomes 4, 86 becomes 87, and 87 has nowhere to go.
  // The box on space 9 shows that the upgrade leaves boxes alone.
  world.Put(86, 4);
  world.Put(87, 7);
  world.controller().SpawnAGiftBox(1, world.Space(9));
  world.Frame();
  const BigNum before = world.hub().AllCarSenondEarns;
  AllCarUpLevel* offer = world.hub().AllCarUPPanel.get()->GetComponent<AllCarUpLevel>();
  world.hub().ShowAllCarUpPanel(3);
  world.Tap(offer->UpBrn.get());
  world.Run(0.5);
  EXPECT_EQ(world.IndexOn(0), 4);
  EXPECT_EQ(world.IndexOn(4), 87);
  EXPECT_EQ(world.IndexOn(7), 87);
  EXPECT_TRUE(world.Space(9)->hasBox());
  EXPECT_FALSE(world.hub().AllCarUPPanel.get()->activeSelf());
  // Only two cars change, so the total loses the earnings of 3 and 86 and gains those of 4 and 87.
  // The car on space 7 does not appear in the sum; if it were withdrawn without being added again,
  // this check would catch it.
  EXPECT_EQ(world.hub().AllCarSenondEarns, before - world.controller().GetCurCarSecondEearns(3) -
                                               world.controller().GetCurCarSecondEearns(86) +
                                               world.controller().GetCurCarSecondEearns(4) +
                                               world.controller().GetCurCarSecondEearns(87));
  // 86 -> 87 is a level never reached: the level-up panel opens for it.
  EXPECT_TRUE(world.hub().mergeUpgradePanel.get()->gameObject().activeSelf());
}

TEST(Cars, AVideoSkippedLeavesTheAllCarsOfferOpenAndTheBoardAsItWas) {
  MainWorld world;
  world.Start();
  world.Put(3, 0);
  world.ads().videoOutcome = AdOutcome::Skipped;
  world.hub().ShowAllCarUpPanel(3);
  world.Tap(world.hub().AllCarUPPanel.get()->GetComponent<AllCarUpLevel>()->UpBrn.get());
  world.Run(0.5);
  EXPECT_EQ(world.IndexOn(0), 3);
  EXPECT_TRUE(world.hub().AllCarUPPanel.get()->activeSelf());
}

TEST(Cars, TheBumperStretchesWhenTheBallRollsIntoIt) {
  MainWorld world;
  world.Start();
  engine::GameObject* bumper = world.Find("Background/Bumper");
  engine::GameObject* ball = world.Find("Background/yuan(Clone)");
  ASSERT_NE(bumper, nullptr);
  ASSERT_NE(ball, nullptr);
  float widest = 1.0f;
  // The loop stops at the first frame in which the bumper is wider than 1, so that same frame must
  // already be past 1.2: the stretch comes as a jump, not as slow growth. The 400 frames bound the
  // wait for a ball that never arrives.
  for (int i = 0; i < 400 && widest <= 1.0f; ++i) {
    world.Frame();
    widest = std::max(widest, bumper->localScale().x);
  }
  EXPECT_GT(widest, 1.2f);
  world.Run(0.5);
  EXPECT_FLOAT_EQ(bumper->localScale().x, 1.0f);
}

TEST(GiftBoxes, OpenIntoACarNearTheQuickBuyCar) {
  struct Case {
    int buyCarId;
    int r;
    int index;
  };
  // The roll r picks the distance below the quick-buy car. For id 10, a roll of 50 gives 10
  // itself, 51 to 80 gives 9 and 81 gives 8. The result does not fall below 0: id 1 with 90 would
  // be two lower, at -1, and gives 0.
  for (const Case& c : {Case{1, 90, 0}, Case{10, 50, 10}, Case{10, 51, 9}, Case{10, 80, 9},
                        Case{10, 81, 8}, Case{0, 60, 0}}) {
    EXPECT_EQ(GiftBox::DrawnIndex(c.buyCarId, c.r), c.index) << c.buyCarId << " " << c.r;
  }
  MainWorld world;
  world.SetPlayer(14, "1000");  // BuyCarId 10
  world.Start();
  GiftBox* box = world.controller().SpawnAGiftBox(0, world.Space(2));
  world.Frame();
  world.Tap(&box->gameObject());
  EXPECT_TRUE(box->Opend);
  world.Run(0.6);
  const int index = world.IndexOn(2);
  EXPECT_GE(index, 8);
  EXPECT_LE(index, 10);
  EXPECT_FALSE(world.Space(2)->hasBox());
}

TEST(GiftBoxes, ASavedBoxOpensItself3SecondsAfterLoadingUnlessAPanelIsOpen) {
  for (const bool panelOpen : {false, true}) {
    MainWorld world;
    world.data().SO().listBoxes = {{0, 4}};
    world.Start();
    ASSERT_TRUE(world.Space(4)->hasBox());
    if (panelOpen) world.hub().SetPanel.get()->SetActive(true);
    // Three seconds of waiting plus the opening itself, for which 0.7 s are allowed. With a panel
    // open at that moment the box stays shut, and the 5 s further on show that closing the panel
    // does not start a new countdown.
    world.Run(3.7);
    EXPECT_EQ(world.Space(4)->hasCar(), !panelOpen) << panelOpen;
    if (panelOpen) {
      // It waits for a tap.
      world.hub().SetPanel.get()->SetActive(false);
      world.Run(5.0);
      EXPECT_TRUE(world.Space(4)->hasBox());
    }
  }
}

// A car's coin sound plays on a player of its own: twelve earning cars never cut off what the
// ring of effect players plays (the rain's loop among them).
TEST(Cars, CoinSoundsPlayOutsideTheRing) {
  MainWorld w;
  engine::Sound sound;
  sound.name = "EarnCoin";
  sound.file = "EarnCoin.wav";
  w.eng->Service<engine::Resources>().Register("Sounds/EarnCoin", sound);
  auto recorder = std::make_unique<engine::HeadlessAudio>();
  const engine::HeadlessAudio* audio = recorder.get();
  engine::Audio::Install(*w.eng, std::move(recorder));
  w.Start();
  for (int i = 0; i < 12; ++i) w.Put(0, i);
  // One cycle of 4 s ends within this time and a second does not, so twelve cars give exactly
  // twelve sounds. Events of other kinds and paths are skipped in the loop below.
  w.Run(4.2);
  int coinSounds = 0;
  for (const auto& e : audio->events()) {
    if (e.kind != engine::HeadlessAudio::Event::Kind::Sound || e.path != "Sounds/EarnCoin")
      continue;
    ++coinSounds;
    EXPECT_EQ(e.player, engine::AudioBackend::kDetachedPlayer);
  }
  EXPECT_EQ(coinSounds, 12);
}

}  // namespace
}  // namespace game
