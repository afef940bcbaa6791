// The shop's five looks and its purchases, offline revenue, the speed-up panel and countdown,
// and the flying gift's cycle, on the headless main scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board/fly_gift.h"
#include "game/core/game_events.h"
#include "game/economy/offline_revenue.h"
#include "game/economy/speed_up_panel.h"
#include "game/economy/store_car_entry.h"
#include "game/net/communication_center.h"
#include "game/net/reminder.h"
#include "support/main_world.h"

namespace game {
namespace {

using testing::MainWorld;
using Look = StoreCarEntry::Look;

// Child i of the parent is the entry of car i: the same index is used for listStoreCar and for the
// car found on the board after a purchase. The tests call this after Start, once the entries are
// there.
StoreCarEntry* Entry(MainWorld& w, int i) {
  return w.controller()
      .storeCarParent.get()
      ->GetChild(static_cast<std::size_t>(i))
      ->GetComponent<StoreCarEntry>();
}

// Reads the first Text under the pop-up root; the true argument includes inactive objects. Both
// the shop and the speed-up tests use it, so it does not tell who raised the toast.
std::string Toast(MainWorld& w) {
  return w.hub().PopUps.get()->GetComponentInChildren<engine::Text>(true)->text();
}

// The look follows from the entry's distance to U. With U = 10, entries up to 6 (U - 4) cost
// coins, 7 and 8 (U - 3, U - 2) are free by video, 9 and 10 are not for sale, and 11 onwards are
// locked. With U = 2 the coin range is empty, so even entry 0 is free by video.
TEST(Shop, FiveLooksByTheHighestLevelReached) {
  struct Case {
    int u;
    std::vector<Look> looks;  // entries 0, 1, 2, ...
  };
  const Case cases[] = {
      {10,
       {Look::ForCoins, Look::ForCoins, Look::ForCoins, Look::ForCoins, Look::ForCoins,
        Look::ForCoins, Look::ForCoins, Look::FreeByVideo, Look::FreeByVideo, Look::NotForSale,
        Look::NotForSale, Look::Locked, Look::Locked}},
      {2, {Look::FreeByVideo, Look::NotForSale, Look::NotForSale, Look::Locked, Look::Locked}},
  };
  for (const Case& c : cases) {
    // A new world for each U, because the player has to be set before Start builds the shop from
    // it.
    MainWorld world;
    world.SetPlayer(c.u, "1000");
    world.Start();
    for (std::size_t i = 0; i < c.looks.size(); ++i) {
      StoreCarEntry* entry = Entry(world, static_cast<int>(i));
      EXPECT_EQ(entry->look(), c.looks[i]) << "U=" << c.u << " entry " << i;
      const bool canClick = c.looks[i] == Look::ForCoins || c.looks[i] == Look::FreeByVideo;
      EXPECT_EQ(entry->BuyCarbutton.get()->interactable(), canClick) << i;
      EXPECT_EQ(entry->CoinsImage.get()->activeSelf(), c.looks[i] == Look::ForCoins) << i;
      EXPECT_EQ(entry->nameText.get()->text(),
                c.looks[i] == Look::Locked ? "??" : "car" + std::to_string(i))
          << i;
    }
    // The same label holds a price or the free text. Entry 0 costs 100 coins at U = 10 but is free
    // by video at U = 2; the leading spaces belong to the text.
    EXPECT_EQ(Entry(world, 0)->CoinsNumText.get()->text(), c.u == 10 ? "100" : "  FreeGet");
  }
  // With its videos used up an entry of U - 2 is not for sale.
  MainWorld world;
  // Entry 8 is U - 2 and was FreeByVideo in the first case above, so the changed shop data alone
  // turns it into NotForSale here.
  world.FillShop(88, 1, 0);
  world.SetPlayer(10, "1000");
  world.Start();
  EXPECT_EQ(Entry(world, 8)->look(), Look::NotForSale);
}

// Pins the order inside a free purchase: the video count drops and the look changes first, then
// the car is placed. Checking after the purchase alone could not tell the two orders apart.
TEST(Shop, TheLastFreeVideoTurnsTheEntryBeforeTheCarIsPlaced) {
  MainWorld world;
  world.SetPlayer(10, "0");
  world.Start();
  StoreCarEntry* entry = Entry(world, 8);
  ASSERT_EQ(entry->look(), Look::FreeByVideo);
  // The look at the moment the new car's earnings reach the hub.
  Look lookWhenPlaced = Look::FreeByVideo;
  // The handler runs inside the event and copies the look at that instant. The variable starts as
  // FreeByVideo, the value that fails the test, so an event that never comes is noticed too.
  auto seen = events::Handler(*world.eng, events::SecondCoins,
                              [&](const BigNum&) { lookWhenPlaced = entry->look(); });
  events::Listen(*world.eng, events::SecondCoins, seen);
  entry->BuyCarbutton.get()->onClick.Invoke({});
  // The video's outcome and the placing of the car take effect over the following frames, so the
  // checks wait for two of them.
  world.Frame();
  world.Frame();
  // The handler refers to local variables, so it is removed with the same handle before they go
  // out of scope.
  events::Unlisten(*world.eng, events::SecondCoins, seen);
  EXPECT_EQ(lookWhenPlaced, Look::NotForSale);
  EXPECT_EQ(world.IndexOn(0), 8);
  // The entry's single free video is used up (1 to 0) and the purchase raises its level to 2,
  // while the player's coins stay at 0.
  EXPECT_EQ((*world.data().SSCO().listStoreCar)[8].VideoTimes, 0);
  EXPECT_EQ((*world.data().SSCO().listStoreCar)[8].level, 2);
  EXPECT_EQ(world.controller().Coins, BigNum(0));
  EXPECT_FALSE(entry->BuyCarbutton.get()->interactable());
}

TEST(Shop, AFreeVideoWithoutASpaceShowsTheToastAndNoVideo) {
  MainWorld world;
  world.SetPlayer(10, "0");
  world.Start();
  // Twelve cars fill the board, leaving no space for a thirteenth.
  for (int i = 0; i < 12; ++i) world.Put(0, i);
  world.Frame();
  // The count is taken just before the click and compared afterwards, so requests made during
  // start-up do not matter.
  const int videos = world.ads().videosRequested;
  Entry(world, 7)->BuyCarbutton.get()->onClick.Invoke({});
  EXPECT_EQ(world.ads().videosRequested, videos);
  EXPECT_EQ(Toast(world), "NoMoreParkingSpace");
  // The space is checked before the video is asked for, so the refused click does not cost the
  // player the free video.
  EXPECT_EQ((*world.data().SSCO().listStoreCar)[7].VideoTimes, 1);
}

// Each purchase raises the price by about 16 per cent: 47.76K * 1.16 = 55.40K, and once more gives
// about 64.26K. No frame runs between the clicks, so the label and the board must be up to date as
// soon as the click returns.
TEST(Shop, EachCoinPurchaseRaisesThePriceShown) {
  MainWorld world;
  world.SetPlayer(10, "100000000");
  world.Start();
  StoreCarEntry* entry = Entry(world, 4);
  std::vector<std::string> prices{entry->CoinsNumText.get()->text()};
  for (int round = 0; round < 2; ++round) {
    entry->BuyCarbutton.get()->onClick.Invoke({});
    prices.push_back(entry->CoinsNumText.get()->text());
  }
  EXPECT_EQ(prices, (std::vector<std::string>{"47.76K", "55.40K", "64.26K"}));
  EXPECT_EQ(world.IndexOn(0), 4);
  EXPECT_EQ(world.IndexOn(1), 4);
}

// The amount is seconds * speed * 45 / 100 with the fraction dropped: 10 s at 100 give 450, 1 s at
// 1 gives 0. The seconds are capped at 3600 plus 600 for each full ten of U, so U = 9 keeps 3600,
// 10 and 19 give 4200, 25 gives 4800 and 87 gives 8400. A clock set back is not clamped here: -100
// s at 100 give -4500.
TEST(OfflineRevenue, AmountsAndTheCap) {
  struct Case {
    std::int64_t last, now;
    int speed, u;
    long long coins;
  };
  for (const Case& c :
       {Case{0, 10, 100, 0, 450}, Case{0, 1, 1, 0, 0}, Case{0, 100000, 1, 9, 3600 * 45 / 100},
        Case{0, 100000, 1, 10, 4200 * 45 / 100}, Case{0, 100000, 1, 19, 4200 * 45 / 100},
        Case{0, 100000, 100, 87, 8400LL * 45}, Case{1000, 1000 + 2 * 86400, 100, 25, 4800LL * 45},
        Case{1000, 900, 100, 0, -4500}}) {
    EXPECT_EQ(OfflineRevenue::Amount(c.last, c.now, BigNum(c.speed), c.u), BigNum(c.coins))
        << c.now - c.last << " s at " << c.speed << " with U " << c.u;
  }
}

// A main scene started as if the game had been away for the given seconds; a negative number
// stands for a clock that went back.
struct OfflineWorld : MainWorld {
  explicit OfflineWorld(std::int64_t seconds, const std::string& speed = "100") {
    // The record is copied, changed and stored before Start, because start-up decides from it
    // whether the offer is shown.
    UserInfo info = *data().UserInfo();
    info.lastSaveTime = 5000;
    info.nowTime = 5000 + seconds;
    info.earningsSpeeds = speed;
    data().SetUserInfo(info);
    Start();
  }
  engine::GameObject* panel() { return hub().OfflineRevenuePanel.get(); }
  OfflineRevenue* offline() { return panel()->GetComponent<OfflineRevenue>(); }
};

// The player starts with 1000 coins and is offered 450, so taking it singly ends at 1450 and
// doubling it by video at 1900.
TEST(OfflineRevenue, ThePanelOffersTheAmountAndPaysItOnceOrTwice) {
  {
    OfflineWorld world(10);
    ASSERT_TRUE(world.panel()->activeSelf());
    EXPECT_EQ(world.offline()->GoldsText.get()->text(), "450 Coins");
    EXPECT_TRUE(world.hub().UIPanelActive());
    world.Tap(world.offline()->CloseOfflineRevenueBtn.get());
    EXPECT_FALSE(world.panel()->activeSelf());
    // The coins arrive some time after the panel closes: not yet after 1.0 s, but by 1.3 s.
    world.Run(1.0);
    EXPECT_EQ(world.controller().Coins, BigNum(1000));
    world.Run(0.3);
    EXPECT_EQ(world.controller().Coins, BigNum(1450));
  }
  {
    OfflineWorld world(10);
    // One scripted outcome covers the first tap. The second tap finds the script used up and gets
    // a video that counts, hence the doubled amount.
    world.ads().scriptedOutcomes = {AdOutcome::Skipped};
    world.Tap(world.offline()->CollectfflineRevenueBtn.get());
    world.Run(0.2);
    EXPECT_TRUE(world.panel()->activeSelf()) << "a skipped video leaves the single amount on offer";
    world.Tap(world.offline()->CollectfflineRevenueBtn.get());
    world.Run(1.5);
    EXPECT_FALSE(world.panel()->activeSelf());
    EXPECT_EQ(world.controller().Coins, BigNum(1900));
  }
  {
    // No network has a video: the message says so, the wait panel goes, the offer stays.
    OfflineWorld world(10);
    world.ads().scriptedOutcomes = {AdOutcome::NoneReady};
    world.Tap(world.offline()->CollectfflineRevenueBtn.get());
    auto& center = CommunicationCenter::Instance(*world.eng);
    ASSERT_NE(center.reminderPanel.get(), nullptr);
    EXPECT_TRUE(center.reminderPanel.get()->shown());
    EXPECT_EQ(center.reminderPanel.get()->contentText(), "\nNoAds");
    EXPECT_FALSE(center.waitPanel.get()->activeSelf());
    center.reminderPanel.get()->OK();
    world.Frame();
    world.Tap(world.offline()->CloseOfflineRevenueBtn.get());
    world.Run(1.3);
    EXPECT_EQ(world.controller().Coins, BigNum(1450));
  }
  // An amount of zero or less opens no panel: 1 s at speed 1 rounds down to 0, and -100 s gives a
  // negative amount.
  for (const auto& [seconds, speed] :
       {std::pair<std::int64_t, const char*>{1, "1"}, {-100, "100"}}) {
    OfflineWorld world(seconds, speed);
    EXPECT_FALSE(world.panel()->activeSelf()) << seconds;
    EXPECT_FALSE(world.hub().UIPanelActive());
  }
}

TEST(SpeedUp, LabelsCountdownAndTheRunningState) {
  MainWorld world;
  // The first three numbers reach the labels: a price of 20 gold bricks, and 2 of 5 videos
  // watched, which leaves the 3 shown on the hub.
  world.data().speedInfo = protocol::SpeedInfo{20, 5, 2, 300, 600};
  UserInfo info = *world.data().UserInfo();
  info.SpeedCountDown = 100;
  world.data().SetUserInfo(info);
  world.Start();
  UIManager& hub = world.hub();
  Controller& c = world.controller();
  // A game saved with 100 s left starts running.
  EXPECT_TRUE(c.is_SpeedUP);
  EXPECT_TRUE(hub.SpeedUPing.get()->activeSelf());
  EXPECT_FALSE(hub.SpeedUPButton.get()->gameObject().activeSelf());
  EXPECT_EQ(hub.SpeedUPTimes.get()->text(), "3");
  auto* panel = hub.SpeedUPPanel.get()->GetComponent<SpeedUpPanel>();
  world.Tap(hub.SpeedUPing.get());
  ASSERT_TRUE(hub.SpeedUPPanel.get()->activeSelf());
  EXPECT_EQ(panel->watchVideo_SpeedUPText.get()->text(), "watch video\n(2/5)");
  EXPECT_EQ(panel->Buy_SpeedUPText.get()->text(), "20 GoldBricks");
  EXPECT_EQ(panel->Buy_SpeedUPText.get()->fontSize(), 45);
  // The countdown: one second at a time, with the time texts and the slider.
  const int left = c.SpeedUpingTime;
  // The expected value is counted from the time read just before, since start-up and the tap may
  // already have used some of the 100 s.
  world.Run(3.0);
  EXPECT_EQ(c.SpeedUpingTime, left - 3);
  EXPECT_EQ(hub.SpeedUPingTimes.get()->text(), UIManager::GetTime(left - 3));
  EXPECT_EQ(hub.SpeedUPPanelTimes.get()->text(), "duration" + UIManager::GetTime(left - 3));
  // The slider shows whole minutes, rounded down: 120 s give 2 and 119 s give 1. The time is set
  // one second higher because the run takes one second off.
  for (const auto& [rest, slider] : {std::pair{120, 2}, std::pair{119, 1}}) {
    c.SpeedUpingTime = rest + 1;
    world.Run(1.0);
    EXPECT_EQ(hub.SpeedUPPanelSlider.get()->value(), slider) << rest;
  }
  // Below 1 the speed-up ends and the time keeps falling while idle.
  c.SpeedUpingTime = 2;
  // Two seconds take the time from 2 to 0, which ends the speed-up, swaps the buttons back and
  // empties the time text.
  world.Run(2.0);
  EXPECT_FALSE(c.is_SpeedUP);
  EXPECT_TRUE(hub.SpeedUPButton.get()->gameObject().activeSelf());
  EXPECT_FALSE(hub.SpeedUPing.get()->activeSelf());
  EXPECT_EQ(hub.SpeedUPingTimes.get()->text(), "");
  world.Run(2.0);
  EXPECT_LT(c.SpeedUpingTime, 0);
}

TEST(SpeedUp, NoneLeftShowsTheToastAndNoVideo) {
  MainWorld world;
  // All 5 of 5 videos are watched, so the button must stop at the toast before a video is
  // requested.
  world.data().speedInfo = protocol::SpeedInfo{20, 5, 5, 300, 600};
  world.Start();
  world.Tap(world.hub().SpeedUPButton.get());
  const int videos = world.ads().videosRequested;
  world.Tap(world.hub().watchVideo_SpeedUPButton.get());
  EXPECT_EQ(world.ads().videosRequested, videos);
  EXPECT_EQ(Toast(world), "NotEnoughTimes");
}

TEST(FlyingGift, FliesForTenSecondsEveryFlyAlltimeWhileGiftsAreLeft) {
  {
    MainWorld world;
    world.Start();
    auto* fly = world.eng->FindObjectOfType<FlyGift>(true);
    world.Frame();
    EXPECT_EQ(fly->flygift.get(), nullptr) << "no flying gifts allowed: none is ever shown";
  }
  MainWorld world;
  world.data().boxNum = 2;
  world.data().boxRewardTime = 90;
  world.Start();
  auto* fly = world.eng->FindObjectOfType<FlyGift>(true);
  engine::GameObject* gift = fly->flygift.get();
  // The run goes in steps of 0.25 s, and the checks keep a second or more away from the expected
  // changes at about 60, 70 and 130 s. The gift is visible at 131 s, so the second wait counts
  // from the end of the first flight, not from its start.
  world.Run(58.0, 0.25);
  EXPECT_FALSE(gift->activeSelf());
  world.Run(3.0, 0.25);
  EXPECT_TRUE(gift->activeSelf());
  world.Run(10.0, 0.25);
  EXPECT_FALSE(gift->activeSelf()) << "gone after 10 s, taken or not";
  world.Run(60.0, 0.25);
  EXPECT_TRUE(gift->activeSelf());
  EXPECT_EQ(fly->flightsShown, 2);
  // A tap offers the board's earnings of boxRewardTime seconds; declining pays nothing.
  world.Put(1, 0);
  // The board holds one car earning 6 a second, so the offer is 6 * 90 = 540.
  world.Tap(fly->BoxBtn.get());
  EXPECT_TRUE(fly->RewardPanel.get()->activeSelf());
  EXPECT_EQ(fly->Coins90, BigNum(6 * 90));
  EXPECT_EQ(fly->coinsText.get()->text(), "540");
  world.Tap(fly->CloseRewardBtn.get());
  EXPECT_FALSE(fly->RewardPanel.get()->activeSelf());
  // Neither the two flights nor the declined offer uses up a gift.
  EXPECT_EQ(fly->FlyBoxNum, 2);
}

}  // namespace
}  // namespace game
