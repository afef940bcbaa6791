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
#include "tests/server/support/harness.h"

namespace {

using game::BigNum;
using game::CommunicateState;
using game::testing::Game;
using server::testing::TestServer;

constexpr const char* kDevice = "0b6c1d2e-3f40-4a51-8b62-7c83d94ea5f6";

server::core::Player Stored(TestServer& server, std::int64_t uid) {
  return *server::store::TransactValue(
      server.store(), [&](server::store::Tx& tx) { return server::core::Players(tx).Find(uid); });
}

[[maybe_unused]] std::int64_t RewardRows(TestServer& server, const std::string& kind) {
  return server::store::TransactValue(server.store(), [&](server::store::Tx& tx) {
    return tx.QueryOne("SELECT COUNT(*) FROM rules_rewards WHERE kind = ?", {kind})->Int(0);
  });
}

// A started game showing its main scene.
class Board {
 public:
  Board(TestServer& server, const std::string& device = kDevice)
      : server_(server), g(server, device) {
    auto& c = *g.center;
    Pass([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState);
    Pass([&] { c.GetUserGameInfoEventToServer(); }, c.GetUserGameInfoEventToServerState);
    Pass([&] { c.GetUserSpeedInfoEventToServer(); }, c.GetUserSpeedInfoEventToServerState);
    uid = g.store().UserInfo()->uid;
    scene = game::BuildMainScene(*g.eng);
    g.eng->Tick(0.02);
    // A returning player: no tutorial.
    game::GuideManager::Instance(*g.eng).DestoryThis();
    // 2 s after the start the game may save; the grid stops moving after 0.5 s.
    Run(2.2);
  }

  void Pass(const std::function<void()>& start, const CommunicateState& state) {
    ASSERT_EQ(g.Run(start, state), CommunicateState::Passed) << g.Why();
  }

  // Frames of `dt` for `seconds` of game time; each frame also lets the network answer.
  void Run(double seconds, double dt = 0.05) {
    const double end = g.eng->time() + seconds - 1e-9;
    while (g.eng->time() < end) {
      g.eng->Tick(dt);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Frames without game time until `done` holds (bounded).
  bool Until(const std::function<bool()>& done) {
    g.Pump([&] { return !done(); });
    return done();
  }

  engine::Vec2 Screen(engine::Vec3 world) const {
    return g.eng->camera().WorldToScreenPoint(world);
  }
  void Tap(engine::GameObject* object) {
    const engine::Vec2 at = Screen(object->position());
    g.eng->input().PointerDown(at);
    g.eng->input().PointerUp(at);
    g.eng->Tick(0.02);
  }
  void Tap(engine::Button* button) { Tap(&button->gameObject()); }
  void Drag(engine::GameObject* object, engine::Vec3 to) {
    const engine::Vec3 from = object->position();
    g.eng->input().PointerDown(Screen(from));
    g.eng->Tick(0.02);
    for (int i = 1; i <= 4; ++i) {
      g.eng->input().PointerMove(Screen(engine::Vec3::Lerp(from, to, i / 4.0f)));
      g.eng->Tick(0.02);
    }
    g.eng->Tick(0.02);
    g.eng->input().PointerUp(Screen(to));
    g.eng->Tick(0.02);
  }

  game::Controller& controller() { return *scene.controller; }
  game::UIManager& hub() { return *scene.hub; }
  game::ParkingSpace* Space(int i) { return scene.parking->Getspace(i); }
  game::Car* CarOn(int i) { return Space(i)->GetCar(); }
  engine::Vec3 At(int i) { return Space(i)->gameObject().position(); }
  game::AdsManager& ads() { return game::AdsManager::Instance(*g.eng); }

  // The board the server stored last.
  game::SaveObject StoredBoard() {
    auto board = game::ReadGameInfo(Stored(server_, uid).game_info);
    return board.value ? *board.value : game::SaveObject{};
  }

  // Two equal cars on spaces 0 and 1, merged by a drag onto space 0.
  void MergeTwo(int index) {
    controller().SpawnACar(index, Space(0), false, false, nullptr, false, false);
    controller().SpawnACar(index, Space(1), false, false, nullptr, false, false);
    g.eng->Tick(0.02);
    Drag(&CarOn(1)->gameObject(), At(0));
    Run(0.3);
  }

  TestServer& server_;
  Game g;
  std::int64_t uid = 0;
  game::MainScene scene;
};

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
