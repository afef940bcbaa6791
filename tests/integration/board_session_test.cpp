// A session on the main scene against the real server on loopback: buying, recycling, the road
// and a gift box, then the save, checked against what the server holds.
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
#include "game/board/gift_box.h"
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
using game::testing::Stored;
using server::testing::TestServer;

TEST(BoardSessionOnServer, BuyRecycleRoadAndABoxAreSavedAsTheServerHoldsThem) {
  TestServer server;
  Board b(server);
  game::Controller& c = b.controller();
  ASSERT_EQ(c.Coins, BigNum(1000));
  BigNum spent(0);
  for (int i = 0; i < 3; ++i) {
    spent += c.GetCurCarBuyCoins(0);
    b.Tap(b.hub().BuyBtn.get());
  }
  for (int i = 0; i < 3; ++i) ASSERT_NE(b.CarOn(i), nullptr) << i;
  EXPECT_EQ(c.Coins, BigNum(1000) - spent);
  EXPECT_EQ((*b.g.store().SSCO().listStoreCar)[0].level, 4);

  // The car on space 2 goes to the bin for three tenths of today's price.
  const BigNum refund = c.GetCurCarBuyCoins(0) * BigNum(3) / BigNum(10);
  b.Drag(&b.CarOn(2)->gameObject(), c.deleteBin.get()->position());
  EXPECT_EQ(b.Space(2)->GetCar(), nullptr);
  EXPECT_EQ(c.Coins, BigNum(1000) - spent + refund);
  // The car on space 1 goes on the road.
  b.Drag(&b.CarOn(1)->gameObject(), {300.0f, 555.0f, 0.0f});
  EXPECT_EQ(c.CurUseCarSpaceIndex, 1);
  // A gift box opens into a car.
  game::GiftBox* box = c.SpawnAGiftBox(0, b.Space(5));
  b.g.eng->Tick(0.02);
  b.Tap(&box->gameObject());
  b.Run(0.6);
  ASSERT_NE(b.CarOn(5), nullptr);

  c.SaveGame();
  ASSERT_TRUE(b.Until([&] { return b.StoredBoard().listCars.size() == 3; }))
      << Stored(server, b.uid).game_info;
  const server::core::Player stored = Stored(server, b.uid);
  const game::SaveObject board = b.StoredBoard();
  std::vector<int> spaces;
  for (const auto& car : board.listCars) spaces.push_back(car.parkingIndex);
  EXPECT_EQ(spaces, (std::vector<int>{0, 1, 5}));
  EXPECT_TRUE(board.listBoxes.empty());
  EXPECT_EQ(stored.use_car_id, 1);
  EXPECT_EQ(stored.coins, game::ToDecimal(c.Coins));
  EXPECT_EQ(stored.earnings_speeds, game::ToDecimal(b.hub().AllCarSenondEarns));
  ASSERT_TRUE(stored.goods_info);
  const auto shop = game::ReadGoodsInfo(*stored.goods_info);
  ASSERT_TRUE(shop.value);
  EXPECT_EQ((*shop.value)[0].level, 4);
}

}  // namespace
