// The main scene and its hub: every named panel and control, the shared close button's
// back-navigation, the toast, the bar, the area title, the time text and buying.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation.h"
#include "game/board/cur_car_up_next_car.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/economy/store_car_entry.h"
#include "game/ui/move_bg.h"
#include "support/main_world.h"

namespace game {
namespace {

using testing::MainWorld;

// Looks at the object's own flag, not at its parents', so a panel inside a hidden parent can still
// count as shown. Null counts as hidden.
bool Shown(engine::GameObject* o) {
  return o != nullptr && o->activeSelf();
}

// The names are paths below UICanvas. Some of these objects are inactive at start, RedLuckBox for
// one, so the check relies on Find reaching inactive objects as well.
TEST(MainScene, HoldsEveryPanelAndControlByItsName) {
  MainWorld world;
  world.Start();
  UIManager& hub = world.hub();
  for (const char* name : {"SpeedUPPanel",
                           "SetPanel",
                           "CurCar_UP_NextCarPanel",
                           "AllCarUPPanel",
                           "MergeUpgradePanel",
                           "StorePanel",
                           "TaskPanel",
                           "SignInPanel",
                           "LuckyDrawPanel",
                           "ClawMachinePanel",
                           "PersonalCenterPanel",
                           "MyPursePanel",
                           "InviteFriendsPanel",
                           "ContactUsPanel",
                           "AboutUsPanel",
                           "ConversionCenterPanel/ConversionSelectPanel",
                           "ConversionCenterPanel/ConversionPlrformPanel",
                           "ConversionRecoadPanel",
                           "Coins_Golds_TextPanel/Panel/InviteBg",
                           "Coins_Golds_TextPanel/CloseUIPanelBtn",
                           "GoldsRewardPanel",
                           "OfflineRevenuePanel",
                           "LuckyBoxSpawnCar",
                           "LuckyDrawFlyBox",
                           "PopUps",
                           "GuideLayer",
                           "CoinsTextAniPanel",
                           "FlyGift/RewardPanel",
                           "Panel/BuyBtn",
                           "SpeedUPButton",
                           "SpeedUPing",
                           "RedLuckBox",
                           "BoxNumText",
                           "NoticeBtn",
                           "NoticeHint",
                           "FacebookBtn",
                           "ClickGetCoin",
                           "TitleText",
                           "TitleSlider",
                           "TopBar/CoinsBg/MainCoinsText",
                           "TopBar/AddCoinsText",
                           "Panel/_4sStoreBtn",
                           "Panel/TaskButton/TaskPoint",
                           "Panel/LuckyDrawBtn",
                           "Panel/ClawMachineBtn/locked",
                           "Panel/PersonalBtn"}) {
    EXPECT_NE(world.Find(std::string("UICanvas/") + name), nullptr) << name;
  }
  // The hub's fields name those objects.
  EXPECT_EQ(hub._4sStorePanel.get(), world.Find("UICanvas/StorePanel"));
  EXPECT_EQ(hub.TaskPanel.get(), world.Find("UICanvas/TaskPanel"));
  // This field holds a component rather than an object, so the comparison goes through its
  // gameObject.
  EXPECT_EQ(&hub.mergeUpgradePanel.get()->gameObject(), world.Find("UICanvas/MergeUpgradePanel"));
  EXPECT_EQ(hub.PersonalCenterPanel.get(), world.Find("UICanvas/PersonalCenterPanel"));
  EXPECT_EQ(hub.ConversionSelectPanel.get()->parent(), hub.ConversionCenterPanel.get());
  // The board: 12 spaces, the road, the bin, the shop list built into the shop's car page.
  EXPECT_EQ(world.parking().parkingSpaces.size(), 12u);
  EXPECT_NE(world.Find("ParkingManager/ParkingSpaces/space11"), nullptr);
  EXPECT_NE(world.Find("CarRoad"), nullptr);
  EXPECT_NE(world.Find("DeleteBin/CoinsTextAniTemplate"), nullptr);
  engine::GameObject* cars = world.Find("UICanvas/StorePanel/StoreCarPanel/Content");
  ASSERT_NE(cars, nullptr);
  // One entry for each car index from 0 to 87; index 87 is also the highest one tried in the title
  // test.
  EXPECT_EQ(cars->childCount(), 88u);
  EXPECT_NE(cars->GetChild(0)->GetComponent<StoreCarEntry>(), nullptr);
  // The labels are filled at start.
  EXPECT_EQ(hub.MainCoinsText.get()->text(), "1.00K");
  EXPECT_EQ(hub.AddCoinsText.get()->text(), "+0/s");
  // Labels show the car index plus one, so index 0 reads "1".
  EXPECT_EQ(hub.BuyCarIndexText.get()->text(), "1");
  EXPECT_EQ(hub.BuyBtnCoinText.get()->text(), "100");
  // Nothing blocks the board at start (no offline revenue to offer).
  EXPECT_FALSE(hub.UIPanelActive());
}

// Opens the wallet's pages one over the other the way the personal centre and the
// conversion centre do, then walks back with the shared close button.
TEST(Hub, TheCloseButtonWalksBackThroughNestedPanels) {
  MainWorld world;
  world.Start();
  UIManager& hub = world.hub();
  // What the conversion centre's own slides do.
  hub.hooks.conversionPlatformAniUp = [&](bool) {
    hub.ConversionPlrformPanel.get()->SetActive(false);
    hub.ConversionSelectPanel.get()->SetActive(true);
  };
  hub.hooks.conversionSelectAniUp = [&](bool) {
    hub.ConversionSelectPanel.get()->SetActive(false);
    hub.ConversionCenterPanel.get()->SetActive(false);
  };
  int refreshed = 0;
  hub.hooks.personalCenterUpdateInfo = [&] { ++refreshed; };

  world.Tap(hub.PersonalBtn.get());
  EXPECT_TRUE(Shown(hub.PersonalCenterPanel.get()));
  EXPECT_TRUE(Shown(hub.Coins_Golds_TextPanel.get()));
  EXPECT_FALSE(world.ads().bannerShown);
  EXPECT_EQ(refreshed, 1);
  // Opening a page is showing it, arming its close event, then running a frame. The frame matters:
  // two events armed without one between them leave just the last, as the arming test below shows,
  // and the walk back would lose a step.
  auto open = [&](engine::GameObject* panel, ClosePanelEvent event) {
    panel->SetActive(true);
    hub.CloseUIEvents(event, nullptr);
    world.Frame();
  };
  open(hub.MyPursePanel.get(), ClosePanelEvent::CloseMyPurse);
  open(hub.ConversionCenterPanel.get(), ClosePanelEvent::CloseConversionSelect);
  // The selection page is shown and hidden again, as it would be once the platform page takes its
  // place, so that the way back has to bring it up itself.
  hub.ConversionSelectPanel.get()->SetActive(true);
  hub.ConversionSelectPanel.get()->SetActive(false);
  open(hub.ConversionPlrformPanel.get(), ClosePanelEvent::CloseConversionPlatform);
  open(hub.ConversionRecoadPanel.get(), ClosePanelEvent::CloseConversionRecoads);

  engine::Button* close = hub.CloseUIPanelBtn.get();
  world.Tap(close);  // records -> platform
  EXPECT_FALSE(Shown(hub.ConversionRecoadPanel.get()));
  EXPECT_TRUE(Shown(hub.ConversionPlrformPanel.get()));
  EXPECT_EQ(hub.armedEvent, ClosePanelEvent::CloseConversionPlatform);
  // Closing a page arms the event of the page beneath; the frame lets the button take it before
  // the next tap.
  world.Frame();
  world.Tap(close);  // platform -> select
  EXPECT_FALSE(Shown(hub.ConversionPlrformPanel.get()));
  EXPECT_TRUE(Shown(hub.ConversionSelectPanel.get()));
  EXPECT_EQ(hub.armedEvent, ClosePanelEvent::CloseConversionSelect);
  world.Frame();
  world.Tap(close);  // select -> wallet
  EXPECT_FALSE(Shown(hub.ConversionCenterPanel.get()));
  EXPECT_EQ(hub.armedEvent, ClosePanelEvent::CloseMyPurse);
  world.Frame();
  world.Tap(close);  // wallet -> personal centre
  EXPECT_FALSE(Shown(hub.MyPursePanel.get()));
  EXPECT_TRUE(Shown(hub.PersonalCenterPanel.get()));
  // One refresh came from opening the personal centre and one from returning to it; the steps
  // between them must add none.
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(hub.armedEvent, ClosePanelEvent::ClosePersonalCenter);
  world.Frame();
  world.Tap(close);  // personal centre -> main screen
  EXPECT_FALSE(Shown(hub.PersonalCenterPanel.get()));
  EXPECT_FALSE(Shown(hub.Coins_Golds_TextPanel.get()));
  // The banner was hidden when the personal centre opened and comes back once the last panel is
  // closed.
  EXPECT_TRUE(world.ads().bannerShown);
  EXPECT_FALSE(hub.UIPanelActive());
}

// Runs once above the task panel and once above the shop, with a new world each time so that no
// armed event carries over. The first tap must lead back to the panel underneath, with the shared
// coin bar still up; the second closes both.
TEST(Hub, ClosingThePersonalCentreReturnsToThePanelBelowIt) {
  for (const bool store : {false, true}) {
    MainWorld world;
    world.Start();
    UIManager& hub = world.hub();
    engine::GameObject* below = store ? hub._4sStorePanel.get() : hub.TaskPanel.get();
    below->SetActive(true);
    hub.show_close_coins_goldsTextPanel(true);
    // Opened from inside the panel (a task's jump, the reward panel's button).
    hub.GoAccount();
    world.Frame();
    world.Tap(hub.CloseUIPanelBtn.get());
    EXPECT_FALSE(Shown(hub.PersonalCenterPanel.get()));
    EXPECT_TRUE(Shown(below));
    EXPECT_TRUE(Shown(hub.Coins_Golds_TextPanel.get()));
    // The close button must now be armed for the panel below; otherwise the next tap would have
    // nothing to close there.
    EXPECT_EQ(hub.armedEvent, store ? ClosePanelEvent::CloseStore : ClosePanelEvent::CloseTask);
    world.Frame();
    world.Tap(hub.CloseUIPanelBtn.get());
    EXPECT_FALSE(Shown(below)) << store;
    EXPECT_FALSE(Shown(hub.Coins_Golds_TextPanel.get()));
  }
}

TEST(Hub, ArmingTwiceBeforeTheButtonTakesItKeepsOnlyTheLastStep) {
  MainWorld world;
  world.Start();
  UIManager& hub = world.hub();
  hub.TaskPanel.get()->SetActive(true);
  hub._4sStorePanel.get()->SetActive(true);
  hub.CloseUIEvents(ClosePanelEvent::CloseTask, nullptr);
  hub.CloseUIEvents(ClosePanelEvent::CloseStore, nullptr);
  world.Frame();
  // The second event replaces the first instead of joining it, so one tap cannot close both
  // panels.
  EXPECT_EQ(hub.CloseUIPanelBtn.get()->onClick.listenerCount(), 1u);
  // The close button is a child of this bar, so the bar has to be shown before the button can be
  // tapped.
  hub.show_close_coins_goldsTextPanel(true);
  world.Tap(hub.CloseUIPanelBtn.get());
  EXPECT_FALSE(Shown(hub._4sStorePanel.get()));
  EXPECT_TRUE(Shown(hub.TaskPanel.get()));
}

TEST(Hub, ToastShowsForOneSecondAndDropsASecondOne) {
  MainWorld world;
  world.Start();
  UIManager& hub = world.hub();
  // The second call comes while the first toast is up. It is dropped, not queued: the text stays
  // "first", and after 1.1 seconds nothing takes its place.
  hub.showPopUps("first");
  hub.showPopUps("second");
  engine::GameObject* toast = hub.PopUps.get();
  EXPECT_TRUE(toast->activeSelf());
  EXPECT_EQ(toast->GetComponentInChildren<engine::Text>()->text(), "first");
  world.Run(1.1);
  EXPECT_FALSE(toast->activeSelf());
}

TEST(Hub, TimeTextAndTheAreaTitle) {
  // 3725 seconds are 1 x 3600 + 2 x 60 + 5; hours keep two digits even at zero.
  EXPECT_EQ(UIManager::GetTime(3725), "01:02:05");
  EXPECT_EQ(UIManager::GetTime(0), "00:00:00");
  EXPECT_EQ(UIManager::GetTime(59), "00:00:59");

  MainWorld world;
  world.Start();
  UIManager& hub = world.hub();
  MoveBg* move = hub.moveBg.get();
  ASSERT_NE(move, nullptr);
  // The sprites are swapped for six named ones, so the background chosen can be read back as an
  // area number, "up0" to "up5".
  move->moveScene2_1.clear();
  for (int a = 0; a < 6; ++a) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = "up" + std::to_string(a);
    move->moveScene2_1.push_back(sprite);
  }
  auto upper = [&] {
    const auto& sprite = move->bgUp2.get()->GetComponent<engine::Image>()->sprite();
    return sprite ? sprite->name : std::string("none");
  };
  // One unlocked index with the title, slider value and background expected for it. Index 9 is the
  // tenth car and fills Outskirts to 10. From 10 on areas span ten cars: 69 - 10 = 59 gives area 5
  // with 9 left over, titled "Area6". Area6 is the last, so 70 and 87 stay in it with its
  // background, while the slider reads 1 and 17.
  struct Case {
    int u;
    std::string title;
    float value;
    int area;  // -1: the backgrounds are not touched
  };
  for (const Case& c :
       {Case{9, "Outskirts", 10, -1}, Case{10, "Area1", 0, 0}, Case{69, "Area6", 9, 5},
        Case{70, "Area6", 1, 5}, Case{87, "Area6", 17, 5}}) {
    // Read before the update, because index 9 must leave whatever background was there.
    const std::string before = upper();
    world.controller().UnclockedMaxIndex = c.u;
    hub.SetMovebg_TitleSlider();
    EXPECT_EQ(hub.TitleText.get()->text(), c.title) << c.u;
    EXPECT_EQ(hub.TitleSlider.get()->value(), c.value) << c.u;
    EXPECT_EQ(upper(), c.area < 0 ? before : "up" + std::to_string(c.area)) << c.u;
  }
}

TEST(Hub, BuyingWithExactlyEnoughCoinsAndWithoutASpace) {
  MainWorld world;
  // 100 coins match the first car's price exactly, so the purchase must go through on equality and
  // leave 0.
  world.SetPlayer(0, "100");
  world.Start();
  UIManager& hub = world.hub();
  world.Tap(hub.BuyBtn.get());
  EXPECT_EQ(world.IndexOn(0), 0);
  EXPECT_EQ(world.controller().Coins, BigNum(0));
  EXPECT_EQ(hub.MainCoinsText.get()->text(), "0");
  // A purchase raises the car's level in the shop from 1 to 2. The same check at the end shows
  // that neither refusal raised it again.
  EXPECT_EQ((*world.data().SSCO().listStoreCar)[0].level, 2);
  // Not enough now: a toast and nothing else.
  world.Run(1.1);
  world.Tap(hub.BuyBtn.get());
  EXPECT_EQ(world.IndexOn(1), -1);
  EXPECT_EQ(hub.PopUps.get()->GetComponentInChildren<engine::Text>()->text(), "NotEnoughCoins!");
  // A free purchase needs no coins; a full board refuses it.
  for (int i = 1; i < 12; ++i) world.Put(0, i);
  // The toast about coins must have expired first, or the one about parking would be dropped and
  // the old text read instead.
  world.Run(1.1);
  hub.BuyCar(0, true, true, nullptr);
  EXPECT_EQ(hub.PopUps.get()->GetComponentInChildren<engine::Text>()->text(), "NoMoreParkingSpace");
  EXPECT_EQ(world.controller().Coins, BigNum(0));
  EXPECT_EQ((*world.data().SSCO().listStoreCar)[0].level, 2);
}

// BuyCarId is 8 here, so offers must fall in 3 to 8, six levels counting both ends. The large
// balance keeps the forty purchases from failing for lack of coins.
TEST(Hub, TheQuickBuyOffersOneOfTheSixLevelsAtOrBelowBuyCarId) {
  MainWorld world;
  world.SetPlayer(12, "100000000000000");
  world.Start();
  UIManager& hub = world.hub();
  ASSERT_EQ(world.controller().BuyCarId, 8);
  std::set<int> offered;
  for (int round = 0; round < 40; ++round) {
    world.Tap(hub.BuyBtn.get());
    const int offer = world.controller().BuyCarRangId;
    EXPECT_GE(offer, 3);
    EXPECT_LE(offer, 8);
    EXPECT_EQ(hub.BuyCarIndexText.get()->text(), std::to_string(offer + 1));
    offered.insert(offer);
    // Empty the board again.
    for (int i = 0; i < 12; ++i) {
      // Without clearing, the twelve spaces would fill up and later taps would be refused, leaving
      // the offer unchanged.
      if (Car* car = world.CarOn(i)) car->DestroyCar(0);
    }
    world.Frame();
  }
  // The offers are drawn at random, so the test asks for four different levels rather than
  // insisting that all six turn up.
  EXPECT_GE(offered.size(), 4u);
  // The first purchase bought BuyCarId itself.
  EXPECT_EQ((*world.data().SSCO().listStoreCar)[8].level > 1, true);
}

// A reset runs the hub's setup a second time in the same world, so anything added without first
// being removed would show up doubled: listeners, the countdown or coin updates.
TEST(Hub, AResetRewiresEveryButtonOnceAndKeepsOneCountdown) {
  MainWorld world;
  // The countdown is put into the player's data before Start, so that it is already running when
  // the reset comes.
  UserInfo info = *world.data().UserInfo();
  info.SpeedCountDown = 50;
  world.data().SetUserInfo(info);
  world.Start();
  UIManager& hub = world.hub();
  world.Put(1, 0);
  world.controller().ResetGame();
  world.Frame();
  EXPECT_EQ(hub.BuyBtn.get()->onClick.listenerCount(), 1u);
  EXPECT_EQ(hub._4sStoreBtn.get()->onClick.listenerCount(), 1u);
  EXPECT_EQ(hub.AddCoinsText.get()->text(), "+0/s");
  const int left = world.controller().SpeedUpingTime;
  world.Run(2.0);
  // A second countdown left running would take off 4 in these two seconds instead of 2.
  EXPECT_EQ(world.controller().SpeedUpingTime, left - 2);
  // Coins still reach the label once per change.
  hub.UpdateMainCoinsText(0.0f, BigNum(5));
  // Two frames give a doubled update the chance to show: 1000 + 5 must stay 1005 and not become
  // 1010.
  world.Frame();
  world.Frame();
  EXPECT_EQ(world.controller().Coins, BigNum(1005));
  hub.RemoveUiEvents();
  EXPECT_EQ(hub.BuyBtn.get()->onClick.listenerCount(), 0u);
}

TEST(Hub, RedLuckBoxesArriveAndOpenIntoCars) {
  MainWorld world;
  world.SetPlayer(3, "1000");  // BuyCarId 0: every box yields a car of index 0
  world.Start();
  UIManager& hub = world.hub();
  engine::GameObject* red = hub.RedLuckBox.get();
  EXPECT_FALSE(red->activeSelf());
  hub.AddLuckyDrawBox(0);
  // Three seconds is longer than the 2.3 the real arrival below takes, so a box that was merely
  // late would still be caught.
  world.Run(3.0);
  EXPECT_FALSE(red->activeSelf()) << "no boxes: nothing arrives";
  hub.AddLuckyDrawBox(2);
  // The arrival is checked in two stages: the clip is playing after 1.3 seconds, and the count and
  // label are read a second later.
  world.Run(1.3);
  EXPECT_EQ(red->GetComponent<engine::Animator>()->currentClip(), "RedBox2");
  world.Run(1.0);
  EXPECT_EQ(world.controller().RedLuckBoxNum, 2);
  EXPECT_TRUE(red->activeSelf());
  EXPECT_TRUE(hub.BoxNumText.get()->activeSelf());
  EXPECT_EQ(hub.BoxNumText.get()->GetComponentInChildren<engine::Text>()->text(), "2");
  // One tap opens one box. The cars land on the first free spaces, so box 1 fills space 0 and box
  // 2 fills space 1.
  for (int opened = 1; opened <= 2; ++opened) {
    world.Tap(red);
    world.Run(2.2);
    EXPECT_EQ(world.IndexOn(opened - 1), 0) << opened;
  }
  EXPECT_EQ(world.controller().RedLuckBoxNum, 0);
  EXPECT_FALSE(red->activeSelf()) << "the last box hides the red box";
  EXPECT_EQ(world.controller().Coins, BigNum(1000)) << "boxes charge nothing";
}

// Indices count from 0, so 8 is level nine and 9 is level ten. Below the limit the lock shows and
// a tap brings up a toast in place of the panel.
TEST(Hub, TheClawMachineOpensFromCarLevelTen) {
  for (const int u : {8, 9}) {
    MainWorld world;
    world.SetPlayer(u, "1000");
    world.Start();
    UIManager& hub = world.hub();
    EXPECT_EQ(hub.ClawMachineBtn.get()->gameObject().Find("locked")->activeSelf(), u < 9);
    world.Tap(hub.ClawMachineBtn.get());
    EXPECT_EQ(hub.ClawMachinePanel.get()->activeSelf(), u >= 9) << u;
    EXPECT_EQ(hub.PopUps.get()->activeSelf(), u < 9) << u;
    EXPECT_FALSE(world.ads().bannerShown);
  }
}

TEST(Hub, TappingTheRoadPaysOneSecondOfEarningsOncePerSecond) {
  MainWorld world;
  world.SetPlayer(3, "0");
  world.Start();
  world.Put(3, 0);  // 27 per second
  world.Frame();
  UIManager& hub = world.hub();
  world.Tap(hub.ClickGetCoin.get());
  // This tap falls within the same second and pays nothing, so the total is 27 and not 54.
  world.Tap(hub.ClickGetCoin.get());
  EXPECT_EQ(world.controller().Coins, BigNum(27));
  // Just over a second opens the next payment. The total of 54 is two paid taps, with nothing
  // added by the car for the time that passed.
  world.Run(1.05);
  world.Tap(hub.ClickGetCoin.get());
  EXPECT_EQ(world.controller().Coins, BigNum(54));
}

// The offer is made for car index 2 on space 5, labelled "3" and "4" because labels are one higher
// than the index. Accepting it must leave index 3 on that same space.
TEST(Hub, TheOneCarOfferReplacesTheCarThenOnItsSpace) {
  MainWorld world;
  world.SetPlayer(6, "0");
  world.Start();
  world.Put(2, 5);
  world.Frame();
  UIManager& hub = world.hub();
  hub.ShowCurCar_Up_NextCarPanel(2, world.Space(5));
  auto* offer = hub.CurCar_UP_NextCarPanel.get()->GetComponent<CurCarUpNextCar>();
  EXPECT_EQ(offer->curCarImagetext.get()->text(), "3");
  EXPECT_EQ(offer->NextCarImagetext.get()->text(), "4");
  world.Tap(offer->UpButton.get());
  // The replacement and the panel's closing are checked after a short wait, not right after the
  // tap.
  world.Run(0.6);
  EXPECT_EQ(world.IndexOn(5), 3);
  EXPECT_FALSE(hub.CurCar_UP_NextCarPanel.get()->activeSelf());
  // The total must equal the new car's earnings alone; if the replaced car were still counted, it
  // would be higher.
  EXPECT_EQ(hub.AllCarSenondEarns, world.controller().GetCurCarSecondEearns(3));
}

}  // namespace
}  // namespace game
