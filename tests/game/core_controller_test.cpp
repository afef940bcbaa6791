/*
 * Tests the Controller and the price and earnings formulas beneath it, from the stored player
 * records to the running board and back into a save. The economy tests call a bare Controller;
 * most others fill the records of a CoreWorld and then call Start, which copies them into live
 * fields and builds the board, so the records have to be in place before it. Time is advanced with
 * Run and Frame, and random rolls are fixed by seeding the generator after Start, just before the
 * draw under test.
 */
#include "game/core/controller.h"

#include <gtest/gtest.h>

#include "engine/animation.h"
#include "engine/ui.h"
#include "game/board/car.h"
#include "game/board/gift_box.h"
#include "game/board/parking.h"
#include "game/core/economy.h"
#include "game/net/communication_center.h"
#include "game/net/net_config.h"
#include "game/net/network_communication.h"
#include "game/platform/fb_manager.h"
#include "game/ui/ui_manager.h"
#include "support/core_world.h"
#include "support/fake_request_center.h"

namespace game {
namespace {

using testing::CoreWorld;
using testing::FakeRequestCenter;

// A seed whose first draw of Range(0, 100) satisfies `pick`.
template <class Pick>
std::uint64_t SeedWhoseFirstRoll(Pick pick) {
  // The search has no upper end, so a pick that no roll from 0 to 99 satisfies would never return.
  // The probe must make the same first draw as the game, Range(0, 100); with another range the
  // found seed would say nothing about the game's roll.
  for (std::uint64_t seed = 1;; ++seed) {
    engine::Random probe(seed);
    if (pick(probe.Range(0, 100))) return seed;
  }
}

TEST(CoreEconomy, RatioFactorsComeFromSinglePrecisionTruncation) {
  struct Case {
    float ratio;
    int factor;
  };
  // As a float, 1.17 lies slightly below its decimal value, so a hundred times it is cut to 116;
  // 2.1 gives 209 in the same way. Rounding would give 117 and 210 and shift the prices built on
  // them.
  for (const Case& c :
       {Case{15.0f, 1500}, Case{4.5f, 450}, Case{2.66f, 266}, Case{1.07f, 107}, Case{1.17f, 116},
        Case{1.27f, 127}, Case{1.97f, 197}, Case{2.1f, 209}, Case{2.25f, 225}}) {
    EXPECT_EQ(economy::RatioFactor(c.ratio), c.factor) << c.ratio;
  }
}

TEST(CoreEconomy, PricesByIndexAndShopLevel) {
  struct Case {
    int index;
    int level;
    const char* price;
  };
  // Each price is the previous one times its factor: 100, 1500, 6750, 17955. The fraction is
  // carried on: 17955 * 2.66 = 47760.3 shows as 47760, but index 5 is 127042, while 47760 * 2.66
  // cut off would give 127041. Shop levels multiply again, so index 4 at level 2 is 47760.3 *
  // 1.16, cut to 55401. Level 0 costs the same as level 1.
  for (const Case& c :
       {Case{0, 1, "100"}, Case{1, 1, "1500"}, Case{2, 1, "6750"}, Case{3, 1, "17955"},
        Case{4, 1, "47760"}, Case{0, 2, "107"}, Case{4, 2, "55401"}, Case{0, 3, "114"},
        Case{3, 2, "19211"}, Case{5, 1, "127042"}, Case{0, 0, "100"}, Case{-1, 1, "0"}}) {
    CoreWorld world;
    world.FillShop(88);
    if (c.index >= 0) (*world.data().SSCO().listStoreCar)[c.index].level = c.level;
    auto* controller = world.eng->CreateObject("c")->AddComponent<Controller>();
    EXPECT_EQ(controller->GetCurCarBuyCoins(c.index).ToString(), c.price)
        << "index " << c.index << " level " << c.level;
  }
}

TEST(CoreEconomy, LevelFactorRangesByCarIndex) {
  CoreWorld world;
  auto* controller = world.eng->CreateObject("c")->AddComponent<Controller>();
  struct Case {
    int index;
    int factor;
  };
  // Many of the indexes sit on the two sides of a step, such as 3 and 4, 14 and 15 or 84 and 85.
  // The factors are ratios in hundredths, cut as in the RatioFactor test, hence 116 for 1.17.
  for (const Case& c : {Case{0, 107}, Case{3, 107}, Case{4, 116}, Case{14, 116}, Case{15, 127},
                        Case{24, 127}, Case{25, 137}, Case{44, 147}, Case{45, 157}, Case{64, 167},
                        Case{65, 177}, Case{84, 187}, Case{85, 197}, Case{87, 197}}) {
    EXPECT_EQ(controller->LevelFactor(c.index), c.factor) << c.index;
  }
}

TEST(CoreEconomy, EarningsPerSecondByIndex) {
  CoreWorld world;
  auto* controller = world.eng->CreateObject("c")->AddComponent<Controller>();
  // Later tests build their totals from this list: cars of index 0 and 2 earn 3 + 13 = 16
  // together, and one of index 5 earns 119. A change to a value here changes those expectations
  // too.
  const char* expected[] = {"3", "6", "13", "27", "57", "119", "269", "605"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(controller->GetCurCarSecondEearns(i).ToString(), expected[i]) << i;
  }
  EXPECT_EQ(controller->GetCurCarSecondEearns(-1).ToString(), "0");
}

TEST(CoreEconomy, PriceWithoutShopEntryIsTheBasePrice) {
  CoreWorld world;
  // The shop has entries for index 0 and 1 only, at level 5. Index 3 lies outside the list and
  // falls back to its base price; after the reset even index 0 does, giving 100 and not its level
  // 5 price.
  world.FillShop(2, 5);
  auto* controller = world.eng->CreateObject("c")->AddComponent<Controller>();
  EXPECT_EQ(controller->GetCurCarBuyCoins(3).ToString(), "17955");
  world.data().SSCO().listStoreCar.reset();
  EXPECT_EQ(controller->GetCurCarBuyCoins(0).ToString(), "100");
}

TEST(CoreController, CopiesTheRecordsIntoTheLiveFields) {
  struct Case {
    int userLevel;
    int buyCarId;
  };
  for (const Case& c : {Case{0, 0}, Case{4, 0}, Case{5, 1}, Case{9, 5}}) {
    CoreWorld world;
    world.SetPlayer(c.userLevel, -1, "123456789012345678901234567890");
    // The record is changed on a copy and handed back through SetUserInfo. The countdown of 100 is
    // what turns is_SpeedUP on, and SpeedUPTimes comes out as 5 - 2 = 3 from the speed info below.
    // BuyCarId is the user level minus 4, but not below 0: level 9 gives 5, levels 4 and 0 give 0.
    UserInfo info = *world.data().UserInfo();
    info.SpeedCountDown = 100;
    info.luckyBox = 3;
    world.data().SetUserInfo(info);
    world.data().isViewExchange = 1;
    world.data().speedInfo = protocol::SpeedInfo{20, 5, 2, 300, 600};
    world.data().GrabCarInfo = protocol::grabCarInfo{15, 10, 4, 6, 1};
    auto* controller = world.eng->CreateObject("c")->AddComponent<Controller>();
    controller->UpdateDataFormService();
    EXPECT_EQ(controller->BuyCarId, c.buyCarId) << c.userLevel;
    EXPECT_EQ(controller->UnclockedMaxIndex, c.userLevel);
    EXPECT_EQ(controller->Coins.ToString(), "123456789012345678901234567890");
    EXPECT_EQ(controller->Golds, 40);
    EXPECT_EQ(controller->MergeNextReward, 30);
    EXPECT_EQ(controller->MergeNextExtraReward, 60);
    EXPECT_EQ(controller->SpeedUpingTime, 100);
    EXPECT_TRUE(controller->is_SpeedUP);
    EXPECT_EQ(controller->RedLuckBoxNum, 3);
    EXPECT_EQ(controller->isViewExchange, 1);
    EXPECT_EQ(controller->Buy_SpeedUpGolds, 20);
    EXPECT_EQ(controller->SpeedUPTimes, 3);
    EXPECT_EQ(controller->Buy_SpeedUpAllTimes, 300);
    EXPECT_EQ(controller->Watchvideo_SpeedUpAllTimes, 600);
    EXPECT_EQ(controller->ClawMachine_BuyGolds, 15);
    EXPECT_EQ(controller->ClawMachine_AllGoldCount, 10);
    EXPECT_EQ(controller->ClawMachine_UserGoldCount, 4);
    EXPECT_EQ(controller->ClawMachine_AllVideoCount, 6);
    EXPECT_EQ(controller->ClawMachine_UserVideoCount, 1);
  }
}

TEST(CoreController, MalformedRewardAndCoinTextsKeepTheFieldsAndAreReported) {
  CoreWorld world;
  world.SetPlayer(2, -1, "12x");
  world.data().MergeNextReward = "30";
  auto* controller = world.eng->CreateObject("c")->AddComponent<Controller>();
  controller->Coins = 77;
  controller->MergeNextReward = 9;
  controller->UpdateDataFormService();
  EXPECT_EQ(controller->Coins.ToString(), "77");
  EXPECT_EQ(controller->MergeNextReward, 9);
  EXPECT_TRUE(world.Logged("coin balance"));
  EXPECT_TRUE(world.Logged("level-up reward"));
}

TEST(CoreController, LevelUpRewardIsTheFirstTwoPartsOfTheText) {
  struct Case {
    const char* text;
    int plain;  // 9 and 8: the fields were kept
    int extra;
  };
  // Both parts are taken or neither: in 1#99999999999 the first part is a good number, but the
  // second does not fit an int, so 9 and 8 stay. Blanks around a number and a leading plus are
  // accepted, and a third part is ignored.
  for (const Case& c :
       {Case{"30#60", 30, 60}, Case{"30#60#90", 30, 60}, Case{" 7 #+8", 7, 8}, Case{"30", 9, 8},
        Case{"30#", 9, 8}, Case{"a#1", 9, 8}, Case{"", 9, 8}, Case{"1#99999999999", 9, 8}}) {
    CoreWorld world;
    world.SetPlayer(0, -1);
    world.data().MergeNextReward = c.text;
    auto* controller = world.eng->CreateObject("c")->AddComponent<Controller>();
    controller->MergeNextReward = 9;
    controller->MergeNextExtraReward = 8;
    controller->UpdateDataFormService();
    EXPECT_EQ(controller->MergeNextReward, c.plain) << c.text;
    EXPECT_EQ(controller->MergeNextExtraReward, c.extra) << c.text;
  }
}

TEST(CoreController, StartBuildsTheBoardAndTheShop) {
  CoreWorld world;
  world.FillShop(88);
  world.SetPlayer(3, 3);
  // Each record is an index followed by a space, so index 2 stands on space 3. The 3 passed as
  // SetPlayer's second argument is the space of the road car, not its index.
  world.data().SO().listCars = {{0, 0}, {2, 3}};
  world.data().SO().listBoxes = {{2, 5}};
  world.Start();
  ParkingManager& parking = world.parking();
  ASSERT_EQ(parking.parkingSpaces.size(), 12u);
  ASSERT_NE(parking.Getspace(0)->GetCar(), nullptr);
  EXPECT_EQ(parking.Getspace(3)->GetCar()->index, 2);
  EXPECT_EQ(parking.Getspace(3)->GetCar()->gameObject().name(), "3");
  ASSERT_NE(parking.Getspace(5)->GetBox(), nullptr);
  EXPECT_TRUE(parking.Getspace(5)->GetBox()->autoOpenRequested);
  EXPECT_EQ(world.controller().storeCarParent->childCount(), 88u);
  EXPECT_EQ(UIManager::Instance(*world.eng).AllCarSenondEarns.ToString(), "16");
  // The car on space 3 is on the road.
  EXPECT_TRUE(parking.Getspace(3)->GetCar()->isLight);
  ASSERT_EQ(world.controller().CarModelParent->childCount(), 1u);
  EXPECT_EQ(world.controller().CarModelParent->GetChild(0)->name(), "3");
  // Each car has a hidden shadow without car behaviour on its space.
  engine::GameObject* shadow = parking.Getspace(3)->gameObject().GetChild(1);
  // The shadow is the second child. A space judges its content by its first child, so the car has
  // to come first; a shadow in front of it would hide the car from hasCar and GetCar.
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->name(), "3Clone");
  EXPECT_FALSE(shadow->activeSelf());
  EXPECT_EQ(shadow->GetComponent<Car>(), nullptr);
  EXPECT_EQ(shadow->GetComponent<engine::Image>()->color(), (engine::Color{1, 1, 1, 0.5f}));
  EXPECT_FALSE(shadow->GetComponent<engine::BoxCollider2D>()->enabled());
  // Car and shadow both carry the car's name on their label.
  for (engine::GameObject* object : {&parking.Getspace(3)->GetCar()->gameObject(), shadow}) {
    EXPECT_EQ(object->Find("TextBg/Text")->GetComponent<engine::Text>()->text(), "3");
  }
  EXPECT_EQ(parking.Getspace(5)
                ->gameObject()
                .GetChild(0)
                ->GetComponent<engine::Animator>()
                ->currentClip(),
            "GiftBoxAni");
}

TEST(CoreController, LoadSkipsUnplaceableRecordsAndABadRoadCar) {
  struct Case {
    int useCarId;
    int expectedRoad;
  };
  // The four road spaces are an empty one, one past the last, one with a box and one with a car.
  // Only the last gives a road car; the others end as -1 with no model.
  for (const Case& c : {Case{7, -1}, Case{12, -1}, Case{5, -1}, Case{1, 1}}) {
    CoreWorld world;
    world.FillShop(88);
    world.SetPlayer(3, c.useCarId);
    // Only {1, 1} can be placed. The others fail on the space, 12 and -1 with twelve spaces
    // numbered from 0, or on the index, 88 and -3 where 87 is the highest. A bad record must not
    // stop the ones after it.
    world.data().SO().listCars = {{0, 12}, {1, -1}, {88, 2}, {-3, 4}, {1, 1}};
    world.data().SO().listBoxes = {{0, 40}, {1, 5}};
    world.Start();
    ParkingManager& parking = world.parking();
    int cars = 0;
    for (const auto& space : parking.parkingSpaces) cars += space->hasCar() ? 1 : 0;
    EXPECT_EQ(cars, 1) << c.useCarId;
    EXPECT_TRUE(parking.Getspace(5)->hasBox());
    EXPECT_EQ(world.controller().CurUseCarSpaceIndex, c.expectedRoad) << c.useCarId;
    EXPECT_EQ(world.controller().CarModelParent->childCount(), c.expectedRoad >= 0 ? 1u : 0u);
    EXPECT_TRUE(world.Logged("unknown space 12"));
    EXPECT_TRUE(world.Logged("unknown level 88"));
  }
}

TEST(CoreController, NoSaveInTheFirstTwoSeconds) {
  CoreWorld world;
  world.FillShop(3);
  world.SetPlayer(0, -1);
  world.Start();
  world.eng->SetPaused(true);
  world.eng->SetPaused(false);
  world.Run(1.8);
  world.eng->SetPaused(true);
  world.eng->SetPaused(false);
  EXPECT_TRUE(world.saves.empty());
  EXPECT_FALSE(world.controller().CanSave);
  world.Run(0.3);
  EXPECT_TRUE(world.controller().CanSave);
  world.eng->SetPaused(true);
  EXPECT_EQ(world.saves.size(), 1u);
  world.eng->SetPaused(false);  // resuming sends nothing
  EXPECT_EQ(world.saves.size(), 1u);
}

TEST(CoreController, SaveSendsTheBoardAndShopTextsExactly) {
  CoreWorld world;
  world.FillShop(2);
  (*world.data().SSCO().listStoreCar)[1].name.reset();
  world.SetPlayer(3, 3, "5000");
  world.data().SO().listCars = {{0, 0}, {2, 3}};
  world.data().SO().listBoxes = {{2, 5}};
  world.Start();
  world.Run(2.1);
  // These two are set on the controller after loading, so finding 42 and 2 in the save shows that
  // it is read from the live fields and not from the loaded records.
  world.controller().SpeedUpingTime = 42;
  world.controller().RedLuckBoxNum = 2;
  world.controller().SaveGame();
  ASSERT_EQ(world.saves.size(), 1u);
  const GameSaveRequest& save = world.saves[0];
  // The texts are compared character by character, so key order and spacing are part of the
  // contract, and an absent name must be written as null and not left out.
  EXPECT_EQ(save.gameInfo,
            R"({"listCars":[{"index":0,"parkingIndex":0},{"index":2,"parkingIndex":3}],)"
            R"("listBoxes":[{"BoxIndex":2,"parkingIndex":5}]})");
  EXPECT_EQ(save.goodsInfo, R"([{"id":100,"index":0,"name":"car0","level":1,"VideoTimes":0},)"
                            R"({"id":101,"index":1,"name":null,"level":1,"VideoTimes":0}])");
  EXPECT_EQ(save.useCarId, 3);
  EXPECT_EQ(save.coin, "5000");
  EXPECT_EQ(save.earningsSpeed, "16");
  EXPECT_EQ(save.speedCountDown, 42);
  EXPECT_EQ(save.boxNum, 2);
  EXPECT_EQ(world.data().SO().listCars.size(), 2u);
}

TEST(CoreController, EmptyBoardAndMissingShopAreSavedAsSuch) {
  CoreWorld world;
  world.SetPlayer(0, -1);
  world.data().SSCO().listStoreCar.reset();
  world.Start();
  world.Run(2.1);
  world.eng->Quit();
  world.Frame();
  ASSERT_EQ(world.saves.size(), 1u);
  EXPECT_EQ(world.saves[0].gameInfo, R"({"listCars":[],"listBoxes":[]})");
  EXPECT_FALSE(world.saves[0].goodsInfo.has_value());
  EXPECT_EQ(world.saves[0].useCarId, -1);
}

// The request centre a test installs gets the save, with every member of the board.
TEST(CoreController, SaveWithoutAChannelGoesToTheInstalledRequestCentre) {
  CoreWorld world;
  world.SetPlayer(0, -1);
  world.eng->RemoveService<GameSaveChannel>();
  FakeRequestCenter center(*world.eng);
  world.Start();
  world.Run(2.1);
  world.controller().SaveGame();
  const auto saves = center.CallsOf(Operation::SaveUserGameInfoEventToServer);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].args["gameInfo"], R"({"listCars":[],"listBoxes":[]})");
  EXPECT_EQ(saves[0].args["useCarId"], -1);
  EXPECT_EQ(CommunicationCenter::Existing(*world.eng), nullptr);
}

TEST(CoreController, SaveWithoutAChannelGoesToTheRequestCentre) {
  CoreWorld world;
  world.SetPlayer(0, -1);
  world.eng->RemoveService<GameSaveChannel>();
  // Nothing listens there; the exchange is only started, never polled.
  NetConfig::Of(*world.eng).protocol.domainName = "http://127.0.0.1:9";
  world.eng->CreateObject("CommunicationCenter")->AddComponent<CommunicationCenter>();
  world.Start();
  world.Run(2.1);
  world.controller().SaveGame();
  EXPECT_FALSE(world.Logged("not saved"));
  EXPECT_EQ(NetworkCommunication::Client(*world.eng).active(), 1u);
}

// The rolls of a merge onto a level already reached: a box on the dragged car's old space for
// 0..4, the upgrade offer 0.3 s later for 96..99 unless the car is the highest level reached.
TEST(CoreController, MergeRollsForAGiftBoxOrAnUpgradeOffer) {
  struct Case {
    const char* name;
    bool (*roll)(int);
    int carIndex;
    bool guide;
    bool canSpawnBox;
    bool box;
    bool offer;
  };
  auto low = [](int r) { return r <= 4; };
  auto high = [](int r) { return r >= 96; };
  auto middle = [](int r) { return r > 4 && r < 96; };
  const Case cases[] = {
      {"box", low, 2, false, true, true, false},
      {"offer", high, 2, false, true, false, true},
      {"no offer for the highest level", high, 3, false, true, false, false},
      {"nothing", middle, 2, false, true, false, false},
      {"no roll during the guide", low, 2, true, true, false, false},
      {"no roll for a new level", low, 2, false, false, false, false},
  };
  for (const Case& c : cases) {
    CoreWorld world;
    world.FillShop(88);
    world.SetPlayer(3, -1);
    world.Start();
    Controller& controller = world.controller();
    auto panel = world.eng->CreateObject("CurCar_UP_NextCarPanel");
    panel->SetActive(false);
    UIManager::Instance(*world.eng).CurCar_UP_NextCarPanel = panel;
    controller.isGuide = c.guide;
    // Seeded after Start so that draws made while the board is built cannot use up the chosen
    // roll. SpawnACar must then make this roll as its first draw.
    world.eng->random().Seed(SeedWhoseFirstRoll(c.roll));
    ParkingSpace* target = world.parking().Getspace(4);
    ParkingSpace* last = world.parking().Getspace(7);
    Car* car = controller.SpawnACar(c.carIndex, target, true, c.canSpawnBox, last, false, false);
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->gameObject().GetChild(0)->activeSelf()) << c.name;
    EXPECT_EQ(car->gameObject().GetComponent<engine::Animator>()->currentClip(), "MergeDone");
    EXPECT_EQ(last->hasBox(), c.box) << c.name;
    if (c.box) {
      EXPECT_EQ(last->GetBox()->CarIndex, c.carIndex);
      EXPECT_EQ(last->GetBox()->parkingSpace.get(), last);
    }
    // The offer is checked on both sides of its 0.3 s delay: still closed at 0.25 s, open at 0.35
    // s in the row that expects it. The box, in contrast, is there as soon as SpawnACar returns.
    world.Run(0.25);
    EXPECT_FALSE(panel->activeSelf()) << c.name;
    world.Run(0.1);
    EXPECT_EQ(panel->activeSelf(), c.offer) << c.name;
  }
}

TEST(CoreController, SpawnOnTheRoadMovesTheHighlight) {
  CoreWorld world;
  world.FillShop(88);
  world.SetPlayer(3, 0);
  world.data().SO().listCars = {{0, 0}};
  world.Start();
  Controller& controller = world.controller();
  Car* old = world.parking().Getspace(0)->GetCar();
  ASSERT_TRUE(old->isLight);
  Car* merged =
      controller.SpawnACar(4, world.parking().Getspace(6), true, false, nullptr, true, true);
  EXPECT_FALSE(old->isLight);
  EXPECT_TRUE(merged->isLight);
  EXPECT_EQ(controller.CurUseCarSpaceIndex, 6);
  // The highlight and the space index move at once. The model count is read a frame later, when
  // the old model has left the parent and only the one named 5 is there.
  world.Frame();
  ASSERT_EQ(controller.CarModelParent->childCount(), 1u);
  EXPECT_EQ(controller.CarModelParent->GetChild(0)->name(), "5");
}

TEST(CoreController, RoadModelIsReplacedOnlyForAnotherCar) {
  CoreWorld world;
  world.SetPlayer(0, -1);
  world.Start();
  Controller& controller = world.controller();
  controller.InsCarModel("7");
  engine::GameObject* first = controller.CarModelParent->GetChild(0);
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->localScale().x, 0.8f);
  controller.InsCarModel("7");
  EXPECT_EQ(controller.CarModelParent->GetChild(0), first);
  // Two replacements in one frame, with no time between them to clear the first. After the frame
  // only the last one asked for may remain; asking again for the same name above kept the very
  // same object.
  controller.InsCarModel("8");
  controller.InsCarModel("9");
  world.Frame();
  ASSERT_EQ(controller.CarModelParent->childCount(), 1u);
  EXPECT_EQ(controller.CarModelParent->GetChild(0)->name(), "9");
}

TEST(CoreController, PicturesAndModelsComeFromTheEngineResources) {
  CoreWorld world;
  auto& resources = world.eng->Service<engine::Resources>();
  engine::Sprite picture;
  picture.name = "CarTextures/3";
  // Pictures and models are looked up by index plus one, so these belong to the car of index 2.
  // They are registered before Start because the cars are built there. Index 0 has no picture
  // registered and gets null.
  resources.Register("CarTextures/3", picture);
  engine::Model model;
  model.name = "CarModel/3";
  model.size = {400.0f, 200.0f};
  resources.Register("CarModel/3", model);
  world.FillShop(88);
  world.SetPlayer(3, 4);
  world.data().SO().listCars = {{2, 4}};
  world.Start();
  Car* car = world.parking().Getspace(4)->GetCar();
  ASSERT_NE(car->sprite, nullptr);
  EXPECT_EQ(car->sprite->name, "CarTextures/3");
  EXPECT_EQ(car->gameObject().GetComponent<engine::Image>()->sprite(), car->sprite);
  EXPECT_EQ(car->GetCarClone()->GetComponent<engine::Image>()->sprite(), car->sprite);
  engine::GameObject* shown = world.controller().CarModelParent->GetChild(0);
  ASSERT_NE(shown->GetComponent<RoadModel>()->model, nullptr);
  EXPECT_EQ(shown->size().x, 400.0f);
  EXPECT_EQ(world.controller().GetCarImage(0), nullptr);
}

TEST(CoreController, UpgradeReplacesTheCarAfterATenthOfASecond) {
  CoreWorld world;
  world.FillShop(88);
  world.SetPlayer(3, -1);
  world.data().SO().listCars = {{1, 2}};
  world.Start();
  auto& hub = UIManager::Instance(*world.eng);
  EXPECT_EQ(hub.AllCarSenondEarns.ToString(), "6");
  // The old car's earnings are withdrawn at once, so the total reads 0 while the space stands
  // empty. The new car and its 119 arrive after 0.1 s; code that runs in between has to cope with
  // a space without a car.
  world.controller().UpNextCur(5, world.parking().Getspace(2));
  EXPECT_EQ(hub.AllCarSenondEarns.ToString(), "0");
  world.Run(0.05);
  EXPECT_FALSE(world.parking().Getspace(2)->hasCar());
  world.Run(0.1);
  ASSERT_TRUE(world.parking().Getspace(2)->hasCar());
  EXPECT_EQ(world.parking().Getspace(2)->GetCar()->index, 5);
  EXPECT_EQ(hub.AllCarSenondEarns.ToString(), "119");
}

TEST(CoreController, ResetWithdrawsEarningsAndRebuildsFromTheRecords) {
  CoreWorld world;
  world.FillShop(88);
  world.SetPlayer(3, 3);
  world.data().SO().listCars = {{0, 0}, {2, 3}};
  world.data().SO().listBoxes = {{1, 6}};
  world.Start();
  auto& hub = UIManager::Instance(*world.eng);
  ASSERT_EQ(hub.AllCarSenondEarns.ToString(), "16");

  world.SetPlayer(9, 4, "777");
  // The new records replace the old ones before ResetGame reads them. The total must then be 6 for
  // the one car of index 1; without withdrawing the old 16 it would be 22.
  world.data().SetSO(SaveObject{{{1, 4}}, {}});
  world.controller().ResetGame();
  EXPECT_EQ(hub.AllCarSenondEarns.ToString(), "6");
  EXPECT_EQ(world.controller().Coins.ToString(), "777");
  EXPECT_EQ(world.controller().BuyCarId, 5);
  world.Frame();
  ParkingManager& parking = world.parking();
  EXPECT_EQ(parking.parkingSpaces.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(parking.Getspace(i)->gameObject().childCount(), i == 4 ? 2u : 0u) << i;
  }
  EXPECT_TRUE(parking.Getspace(4)->GetCar()->isLight);
  ASSERT_EQ(world.controller().CarModelParent->childCount(), 1u);
  EXPECT_EQ(world.controller().CarModelParent->GetChild(0)->name(), "2");
  // The hub's handlers were re-subscribed once: one coin change counts once.
  engine::EventManager::Instance(*world.eng).dispatch_event("coinChage_event", BigNum(3));
  // 777 + 3 = 780. A handler subscribed twice would add the 3 twice and give 783.
  EXPECT_EQ(world.controller().Coins.ToString(), "780");
}

TEST(CoreController, GuideStartsOnlyForANewPlayer) {
  for (int isNew : {0, 1}) {
    CoreWorld world;
    world.SetPlayer(0, -1);
    world.data().isNewUser = isNew;
    world.Start();
    EXPECT_EQ(world.controller().isGuide, isNew == 1);
  }
}

TEST(CoreController, RainComesWithThreeInTenAndLastsTwentySeconds) {
  auto seedFor = [](bool rain) {
    for (std::uint64_t seed = 1;; ++seed) {
      engine::Random probe(seed);
      if ((probe.Range(0, 10) < 3) == rain) return seed;
    }
  };
  for (bool rain : {true, false}) {
    CoreWorld world;
    world.SetPlayer(0, -1);
    world.Start();
    // The first check runs on the frame after start; seed the draw it takes.
    world.eng->random().Seed(seedFor(rain));
    world.Frame();
    EXPECT_EQ(world.controller().Rain->activeSelf(), rain);
    // The dry case stays dry through these 20 s because the next check is at least 60 s away. In
    // the rain case 19.9 s and 20.1 s lie on either side of the end.
    world.Run(19.9);
    EXPECT_EQ(world.controller().Rain->activeSelf(), rain);
    world.Run(0.2);
    EXPECT_FALSE(world.controller().Rain->activeSelf());
  }
}

TEST(CoreController, SpeedStreaksRunWhileTheSpeedUpLasts) {
  CoreWorld world;
  world.SetPlayer(0, -1);
  int made = 0;
  world.Start();
  world.controller().SpeedUpEffects = engine::Template("Streak", [&made](engine::GameObject& root) {
    ++made;
    root.SetTag("Streak");
  });
  world.controller().is_SpeedUP = true;
  world.controller().StartCoroutine(world.controller().InsSpeedEffect());
  // The longest wait for a streak is 0.6 s, so at least one has appeared by 0.65 s. The 0.7 s
  // after the speed-up ends let a wait already begun run out, before the count is taken that must
  // not grow.
  world.Run(0.65);
  ASSERT_GE(made, 1);
  engine::GameObject* streak = world.eng->FindWithTag("Streak");
  ASSERT_NE(streak, nullptr);
  EXPECT_GE(streak->position().x, 300.0f);
  EXPECT_LE(streak->position().x, 500.0f);
  EXPECT_GE(streak->position().y, 100.0f);
  EXPECT_LE(streak->position().y, 400.0f);
  world.controller().is_SpeedUP = false;
  world.Run(0.7);
  const int after = made;
  world.Run(3.0);
  EXPECT_EQ(made, after);
  EXPECT_EQ(world.eng->FindWithTag("Streak"), nullptr);
}

TEST(CoreController, LoginStartsOnALaterFrame) {
  CoreWorld world;
  world.SetPlayer(0, -1);
  world.Start();
  auto& login = FBManager::Instance(*world.eng);
  world.controller().StartCoroutine(world.controller().LoginSaveGame());
  EXPECT_EQ(login.loginRequests, 0);
  world.Frame();
  EXPECT_EQ(login.loginRequests, 1);
}

TEST(CoreUserData, OutlivesASceneChangeAndKeepsRecordsOnAbsentAssignments) {
  CoreWorld world;
  world.eng->RegisterScene("Loading", [](engine::Engine&) {});
  world.eng->RegisterScene("MainScene", [](engine::Engine&) {});
  world.eng->LoadScene("Loading");
  world.Frame();
  world.SetPlayer(4, -1);
  world.data().SO().listCars = {{1, 1}};
  world.data().SSCO().listStoreCar->push_back({});
  world.eng->LoadScene("MainScene");
  world.Frame();
  UserData& data = world.data();
  ASSERT_TRUE(data.UserInfo().has_value());
  EXPECT_EQ(data.UserInfo()->userLevel, 4);
  // An absent value means no new data, so the setters keep what they hold. The list inside the
  // shop is different: it is assigned directly, and an absent list there replaces the old one.
  data.SetUserInfo(std::nullopt);
  data.SetSO(std::nullopt);
  data.SetSSCO(std::nullopt);
  EXPECT_EQ(data.UserInfo()->userLevel, 4);
  EXPECT_EQ(data.SO().listCars.size(), 1u);
  EXPECT_EQ(data.SSCO().listStoreCar->size(), 1u);
  // An absent shop list inside a present shop is stored as absent.
  data.SSCO().listStoreCar = ReadGoodsInfo("null").value;
  EXPECT_FALSE(data.SSCO().listStoreCar.has_value());
}

}  // namespace
}  // namespace game
