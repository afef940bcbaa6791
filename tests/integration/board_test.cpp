// The main scene of a started game against the real server on loopback: merges that reach a
// new level and their claims, the flying gift, the shop's gold page, speed-ups and offline
// revenue, each checked against what the server then holds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/input.h"
#include "game/board/car.h"
#include "game/board/fly_gift.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/records.h"
#include "game/core/user_data.h"
#include "game/economy/offline_revenue.h"
#include "game/economy/store_manager.h"
#include "game/net/communication_center.h"
#include "game/platform/ads_manager.h"
#include "game/scenes/main_scene.h"
#include "game/ui/guide_manager.h"
#include "game/ui/ui_manager.h"
#include "server/core/players.h"
#include "server/store/store.h"
#include "tests/integration/support/game_client.h"
#include "tests/integration/support/main_scene_board.h"
#include "tests/server/support/harness.h"

namespace {

using game::BigNum;
using game::CommunicateState;
using game::testing::Board;
using game::testing::Game;
using game::testing::RewardRows;
using game::testing::Stored;
using server::testing::TestServer;

TEST(BoardOnServer, AMergeToANewLevelIsClaimedPlainlyThenDoubledAndTheServerHoldsTheResult) {
  TestServer server;
  Board b(server);
  ASSERT_EQ(b.controller().UnclockedMaxIndex, 0);
  const int plain = b.controller().MergeNextReward;
  const std::int64_t gold = server.Gold(b.uid);
  ASSERT_EQ(b.controller().Golds, gold);

  // Two cars of index 0 make a car of index 1, a level never reached.
  b.MergeTwo(0);
  game::MergeUpgradePanel* panel = b.hub().mergeUpgradePanel.get();
  ASSERT_TRUE(panel->gameObject().activeSelf());
  ASSERT_EQ(b.CarOn(0)->index, 1);
  b.Tap(panel->ReceiveButton.get());
  ASSERT_TRUE(b.Until([&] { return !panel->gameObject().activeSelf(); })) << b.g.Why();
  EXPECT_EQ(b.controller().UnclockedMaxIndex, 1);
  EXPECT_EQ(server.Gold(b.uid), gold + plain);
  EXPECT_EQ(b.controller().Golds, gold + plain);
  EXPECT_EQ(Stored(server, b.uid).user_level, 1);
  EXPECT_EQ(b.ads().interstitialsShown, 1);
  // The claim saved the game: the server holds the board with the new car.
  ASSERT_TRUE(b.Until([&] { return !b.StoredBoard().listCars.empty(); }))
      << Stored(server, b.uid).game_info;
  const game::SaveObject board = b.StoredBoard();
  ASSERT_EQ(board.listCars.size(), 1u);
  EXPECT_EQ(board.listCars[0].index, 1);
  EXPECT_EQ(board.listCars[0].parkingIndex, 0);
  EXPECT_EQ(Stored(server, b.uid).use_car_id, 0);
  // The panel's next texts come from the refreshed reward.
  const int nextPlain = b.controller().MergeNextReward;
  const int nextExtra = b.controller().MergeNextExtraReward;
  int parsedPlain = 0;
  int parsedExtra = 0;
  ASSERT_TRUE(game::ParseMergeReward(b.g.store().MergeNextReward, parsedPlain, parsedExtra));
  EXPECT_EQ(nextPlain, parsedPlain);
  EXPECT_EQ(nextExtra, parsedExtra);

  // The next new level, claimed with the video: plain and extra.
  b.controller().SpawnACar(1, b.Space(1), false, false, nullptr, false, false);
  b.g.eng->Tick(0.02);
  b.Drag(&b.CarOn(1)->gameObject(), b.At(0));
  b.Run(0.3);
  ASSERT_TRUE(panel->gameObject().activeSelf());
  EXPECT_EQ(panel->ExplainText.get()->text(),
            "+" + std::to_string(nextPlain) + " " + b.g.Text("GoldBricks"));
  b.Tap(panel->DoubleReceiveButton.get());
  engine::GameObject* reward = b.hub().GoldsRewardPanel.get();
  ASSERT_TRUE(b.Until([&] { return reward->activeSelf(); })) << b.g.Why();
  EXPECT_EQ(b.controller().UnclockedMaxIndex, 2);
  EXPECT_EQ(server.Gold(b.uid), gold + plain + nextPlain + nextExtra);
  EXPECT_EQ(b.controller().Golds, gold + plain + nextPlain + nextExtra);
  // Tapping the reward panel closes it and the level-up panel.
  b.Tap(reward);
  EXPECT_FALSE(reward->activeSelf());
  EXPECT_FALSE(panel->gameObject().activeSelf());
  EXPECT_EQ(b.controller().CarModelParent.get()->GetChild(0)->name(), "3");
}

// The server refuses a claim of a level it already paid (here the game lost count of it): the
// message closes with Ok instead of offering a retry that is refused again, nothing is paid,
// and the panel's close button gives the level-up up so that the board carries on.
TEST(BoardOnServer, ARefusedLevelUpClaimEndsWithItsMessageAndTheBoardCarriesOn) {
  TestServer server;
  Board b(server);
  b.MergeTwo(0);
  game::MergeUpgradePanel* panel = b.hub().mergeUpgradePanel.get();
  b.Tap(panel->ReceiveButton.get());
  ASSERT_TRUE(b.Until([&] { return !panel->gameObject().activeSelf(); })) << b.g.Why();
  ASSERT_EQ(Stored(server, b.uid).user_level, 1);
  b.controller().UnclockedMaxIndex = 0;
  b.controller().CurUseCarSpaceIndex = -1;
  b.CarOn(0)->DestroyCar(0);
  b.g.eng->Tick(0.02);
  const std::int64_t gold = server.Gold(b.uid);
  const int golds = b.controller().Golds;

  for (engine::Button* claim : {panel->ReceiveButton.get(), panel->DoubleReceiveButton.get()}) {
    SCOPED_TRACE(claim->gameObject().name());
    b.MergeTwo(0);
    ASSERT_TRUE(panel->gameObject().activeSelf());
    b.Tap(claim);
    ASSERT_TRUE(b.Until([&] { return b.g.reminder->shown(); })) << b.g.Why();
    EXPECT_EQ(b.g.center->UpdateLevelEventToServerState, CommunicateState::NotPassed);
    EXPECT_EQ(b.g.reminder->okText(), "Ok");
    b.g.reminder->OK();
    b.Run(0.5);
    EXPECT_FALSE(b.g.reminder->shown());
    EXPECT_FALSE(panel->claiming());
    EXPECT_EQ(b.controller().UnclockedMaxIndex, 0);
    EXPECT_EQ(b.controller().Golds, golds);
    EXPECT_EQ(server.Gold(b.uid), gold);
    EXPECT_FALSE(b.g.wait->activeSelf());
    ASSERT_TRUE(panel->gameObject().activeSelf());
    b.Tap(panel->gameObject().Find("Box/CloseButton"));
    EXPECT_FALSE(panel->gameObject().activeSelf());
    EXPECT_FALSE(b.hub().UIPanelActive());
    b.CarOn(0)->DestroyCar(0);
    b.g.eng->Tick(0.02);
  }
}

TEST(BoardOnServer, AFlyingGiftIsPaidOnceEvenWhenItsRequestIsRetriedAfterATimeOut) {
  TestServer server;
  Board b(server);
  game::FlyGift* fly = b.g.eng->FindObjectOfType<game::FlyGift>(true);
  ASSERT_NE(fly, nullptr);
  ASSERT_GT(fly->FlyBoxNum, 0) << "the server allows flying gifts";
  b.controller().SpawnACar(2, b.Space(0), false, false, nullptr, false, false);  // 13 per second
  // The first flight comes FlyAlltime seconds after the start and lasts 10 s.
  b.Run(fly->FlyAlltime - 2.2 + 0.5, 0.25);
  ASSERT_TRUE(fly->flygift.get()->activeSelf());
  b.Tap(fly->BoxBtn.get());
  ASSERT_TRUE(fly->RewardPanel.get()->activeSelf());
  const BigNum offer = BigNum(13) * BigNum(b.g.store().boxRewardTime);
  EXPECT_EQ(fly->Coins90, offer);
  const BigNum coins = b.controller().Coins;

  // The video finishes; the claim times out once, then the retry passes.
  b.Tap(fly->GetRewardBtn.get());
  b.g.eng->Tick(0.02);
  b.g.eng->Tick(game::RequestFrameHost::kTimeoutSeconds + 1.0);
  ASSERT_TRUE(b.g.reminder->shown()) << b.g.Why();
  b.g.Pump([&] { return RewardRows(server, "flying_gift") == 0; });
  b.g.reminder->OK();
  ASSERT_TRUE(b.Until([&] { return !fly->RewardPanel.get()->activeSelf(); })) << b.g.Why();
  EXPECT_EQ(RewardRows(server, "flying_gift"), 1);
  // The coins come 1.2 s later (besides what the car earns meanwhile).
  const BigNum earned = b.controller().Coins - coins;
  b.Run(1.3);
  EXPECT_GE(b.controller().Coins - coins - earned, offer);
  EXPECT_LT(b.controller().Coins - coins - earned, offer + BigNum(13 * 8));
}

TEST(BoardOnServer, TheShopsGoldPageComesFromTheServerAndAnOfferPaysGold) {
  TestServer server;
  Board b(server);
  b.Tap(b.hub()._4sStoreBtn.get());
  engine::GameObject* shop = b.hub()._4sStorePanel.get();
  ASSERT_TRUE(shop->activeSelf());
  auto* store = shop->GetComponent<game::StoreManager>();
  b.Tap(store->StoreGoldButton.get());
  ASSERT_TRUE(b.Until([&] { return store->StoreGoldPanel.get()->activeSelf(); })) << b.g.Why();
  const auto& offers = *b.g.store()._shopVideoInfo;
  ASSERT_FALSE(offers.empty());
  engine::GameObject* list = store->StoreGoldParent.get();
  ASSERT_EQ(list->childCount(), offers.size());
  auto* entry = list->GetChild(0)->GetComponent<game::StoreGoldEntry>();
  auto label = [&] {
    return entry->WhatchBtn.get()->gameObject().GetComponentInChildren<engine::Text>()->text();
  };
  EXPECT_EQ(label(), b.g.Text("FreeGet") + "\n" + std::to_string(offers[0].videoCount) + "/" +
                         std::to_string(offers[0].videoNum));
  // Selecting the page again reuses the pooled entries.
  b.g.center->GetWatchVideInfoEventToServerState = CommunicateState::Communicating;
  b.Tap(store->StoreGoldButton.get());
  b.Until(
      [&] { return b.g.center->GetWatchVideInfoEventToServerState == CommunicateState::Passed; });
  b.g.eng->Tick(0.02);
  EXPECT_EQ(list->childCount(), offers.size());
  entry = list->GetChild(0)->GetComponent<game::StoreGoldEntry>();

  const std::int64_t gold = server.Gold(b.uid);
  const int before = b.controller().Golds;
  b.Tap(entry->WhatchBtn.get());
  engine::GameObject* reward = b.hub().GoldsRewardPanel.get();
  ASSERT_TRUE(b.Until([&] { return reward->activeSelf(); }))
      << b.g.Why() << static_cast<int>(b.g.center->GetWatchVideFreeRewardEventToServerState)
      << " gold " << server.Gold(b.uid) - gold;
  EXPECT_EQ(server.Gold(b.uid), gold + offers[0].reward);
  EXPECT_EQ(b.hub().GRP__RewardText.get()->text(), b.g.center->GetFreeGoldMsg);
  EXPECT_EQ(entry->cur_shopVideoInfo.videoCount, offers[0].videoCount + 1);
  b.Tap(reward);
  b.Run(1.3);
  EXPECT_EQ(b.controller().Golds, before + offers[0].reward);
  // The shared close button closes the shop and the bar.
  b.Tap(b.hub().CloseUIPanelBtn.get());
  EXPECT_FALSE(shop->activeSelf());
  EXPECT_FALSE(b.hub().Coins_Golds_TextPanel.get()->activeSelf());
}

TEST(BoardOnServer, SpeedUpsUseTheServersAllowanceAndCountDown) {
  TestServer server;
  Board b(server);
  const auto info = *b.g.store().speedInfo;
  ASSERT_GT(info.allCount - info.useCount, 1);
  game::Controller& c = b.controller();
  EXPECT_EQ(c.SpeedUPTimes, info.allCount - info.useCount);

  // By video: the server counts it and the countdown runs.
  b.Tap(b.hub().SpeedUPButton.get());
  ASSERT_TRUE(b.hub().SpeedUPPanel.get()->activeSelf());
  b.Tap(b.hub().watchVideo_SpeedUPButton.get());
  ASSERT_TRUE(b.Until([&] { return static_cast<bool>(c.is_SpeedUP); })) << b.g.Why();
  EXPECT_EQ(c.SpeedUpingTime, info.videoTime);
  EXPECT_EQ(c.SpeedUPTimes, info.allCount - info.useCount - 1);
  EXPECT_EQ(Stored(server, b.uid).speed_count_down, info.videoTime);
  b.Run(3.0);
  EXPECT_EQ(c.SpeedUpingTime, info.videoTime - 3);
  EXPECT_EQ(b.hub().SpeedUPingTimes.get()->text(),
            game::UIManager::GetTime(static_cast<float>(info.videoTime - 3)));

  // Bought with gold: the server debits it, the time adds to what is left.
  const std::int64_t gold = server.Gold(b.uid);
  if (gold >= info.coin) {
    b.Tap(b.hub().Buy_SpeedUPButton.get());
    ASSERT_TRUE(b.Until([&] { return c.SpeedUpingTime > info.videoTime; })) << b.g.Why();
    EXPECT_EQ(c.SpeedUpingTime, info.videoTime - 3 + info.coinTime);
    EXPECT_EQ(server.Gold(b.uid), gold - info.coin);
    EXPECT_EQ(c.Golds, gold - info.coin);
  }
  // The server's count of the day matches.
  b.Pass([&] { b.g.center->GetUserSpeedInfoEventToServer(); },
         b.g.center->GetUserSpeedInfoEventToServerState);
  EXPECT_EQ(b.g.store().speedInfo->useCount, info.allCount - c.SpeedUPTimes);
}

// A speed-up the server refuses (code 0: not enough gold) shows its message and starts nothing;
// the refused attempt must not wake up with the next accepted one and apply a second speed-up.
TEST(BoardOnServer, ARefusedSpeedUpShowsTheMessageAndNeverStartsLater) {
  TestServer server;
  Board b(server);
  const auto info = *b.g.store().speedInfo;
  game::Controller& c = b.controller();
  ASSERT_LT(server.Gold(b.uid), info.coin);
  const int times = c.SpeedUPTimes;
  const std::int64_t golds = c.Golds;

  b.Tap(b.hub().SpeedUPButton.get());
  b.Tap(b.hub().Buy_SpeedUPButton.get());
  ASSERT_TRUE(b.Until([&] { return b.g.reminder->shown(); })) << b.g.Why();
  b.Run(1.0);
  EXPECT_FALSE(static_cast<bool>(c.is_SpeedUP));
  EXPECT_EQ(c.SpeedUPTimes, times);
  EXPECT_EQ(c.Golds, golds);
  b.g.reminder->OK();

  b.Tap(b.hub().watchVideo_SpeedUPButton.get());
  ASSERT_TRUE(b.Until([&] { return static_cast<bool>(c.is_SpeedUP); })) << b.g.Why();
  EXPECT_EQ(c.SpeedUpingTime, info.videoTime);
  EXPECT_EQ(c.SpeedUPTimes, times - 1);
  EXPECT_EQ(c.Golds, golds);
}

TEST(BoardOnServer, OfflineRevenueIsOfferedOnTheNextStartAndDoubledAfterAVideo) {
  TestServer server;
  std::int64_t uid = 0;
  {
    Board b(server);
    uid = b.uid;
    b.controller().SpawnACar(3, b.Space(0), false, false, nullptr, false, false);  // 27 per second
    b.g.eng->Tick(0.02);
    b.controller().SaveGame();
    ASSERT_TRUE(b.Until([&] { return Stored(server, uid).earnings_speeds == "27"; }))
        << Stored(server, uid).earnings_speeds;
  }
  server.clock().AdvanceSeconds(100);
  Board again(server);
  ASSERT_EQ(again.uid, uid);
  engine::GameObject* panel = again.hub().OfflineRevenuePanel.get();
  ASSERT_TRUE(panel->activeSelf());
  auto* offline = panel->GetComponent<game::OfflineRevenue>();
  EXPECT_EQ(offline->AllOfflineCoins, BigNum(27 * 100 * 45 / 100));
  EXPECT_TRUE(again.hub().UIPanelActive());
  const BigNum coins = again.controller().Coins;
  again.Tap(offline->CollectfflineRevenueBtn.get());
  again.Run(0.1);
  EXPECT_FALSE(panel->activeSelf());
  again.Run(1.2);
  // The car earns meanwhile too, on its 4 s cycle.
  const BigNum gained = again.controller().Coins - coins;
  EXPECT_TRUE(gained == BigNum(2 * 1215) || gained == BigNum(2 * 1215 + 108)) << gained;
}

}  // namespace
