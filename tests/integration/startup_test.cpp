// The game's start-up requests, in the order the loading scene runs them, against the real
// server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/localization.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/net_config.h"
#include "game/net/net_scene.h"
#include "game/net/reminder.h"
#include "tests/integration/support/game_client.h"
#include "tests/server/support/harness.h"

namespace {

using game::CommunicateState;
using game::CommunicationCenter;

using game::testing::Game;

// Drives the game client's start-up operations against an in-process server and checks what they
// leave in the player store. One test runs five requests in a row in a single game, each waiting
// for the previous one to pass, and reads the store fields after each step. The other lets one
// game save a board, destroys it, and starts a second game with the same device id to read the
// board back. An `ASSERT` that fails ends its test, so later steps never build on a failed
// request.
TEST(Startup, TheStartUpRequestsFillThePlayerStore) {
  server::testing::TestServer server;
  Game game(server, "6f1c2a4e-8b3d-4e5f-9a7b-1c2d3e4f5a60", 3);
  CommunicationCenter& c = *game.center;
  auto& store = game.store();

  ASSERT_EQ(game.Run([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState),
            CommunicateState::Passed)
      << game.reminder->contentText() << game.logs;
  ASSERT_TRUE(store.UserInfo());
  EXPECT_GT(store.UserInfo()->uid, 0);
  EXPECT_FALSE(store.UserInfo()->token.empty());
  // The sign-in puts the token in two places, the network config and the player record, and the
  // two must agree.
  EXPECT_EQ(game::NetConfig::Of(*game.eng).Token, store.UserInfo()->token);
  EXPECT_EQ(store.isNewUser, 1);
  EXPECT_EQ(store.AccountState, game::AccountState::NotLogin);

  ASSERT_EQ(
      game.Run([&] { c.GetUserGameInfoEventToServer(); }, c.GetUserGameInfoEventToServerState),
      CommunicateState::Passed)
      << game.reminder->contentText() << game.logs;
  EXPECT_NE(store.MergeNextReward.find('#'), std::string::npos) << store.MergeNextReward;
  EXPECT_GT(store.boxRewardTime, 0);
  ASSERT_TRUE(store.SSCO().listStoreCar);
  EXPECT_FALSE(store.SSCO().listStoreCar->empty());

  ASSERT_EQ(
      game.Run([&] { c.GetUserSpeedInfoEventToServer(); }, c.GetUserSpeedInfoEventToServerState),
      CommunicateState::Passed)
      << game.reminder->contentText() << game.logs;
  // Asserted before the fields are read, because going on with an empty `speedInfo` would
  // dereference nothing.
  ASSERT_TRUE(store.speedInfo);
  EXPECT_GT(store.speedInfo->allCount, 0);
  EXPECT_GT(store.speedInfo->videoTime, 0);

  ASSERT_EQ(game.Run([&] { c.GetClawMachineInfoEventToServer(); },
                     c.GetClawMachineInfoEventToServerState),
            CommunicateState::Passed)
      << game.reminder->contentText() << game.logs;
  ASSERT_TRUE(store.GrabCarInfo);
  EXPECT_GT(store.GrabCarInfo->coin, 0);

  ASSERT_EQ(game.Run([&] { c.GetTaskInfoEventToServer(); }, c.GetTaskInfoEventToServerState),
            CommunicateState::Passed)
      << game.reminder->contentText() << game.logs;
  ASSERT_TRUE(store.dailyTaskList);
  ASSERT_TRUE(store.gameTaskList);
  // One of the two lists may be empty; only both being empty fails.
  EXPECT_FALSE(store.dailyTaskList->empty() && store.gameTaskList->empty());

  // `Run` hides an earlier message before it starts, so this sees only what the last request left
  // on screen.
  EXPECT_FALSE(game.reminder->shown());
  EXPECT_FALSE(game.wait->activeSelf());
}

TEST(Startup, ASavedBoardComesBackOnTheNextStart) {
  server::testing::TestServer server;
  // Kept as serialized text, the form in which it is sent and in which it is compared at the end.
  const std::string board = game::WriteGameInfo(game::SaveObject{{{3, 0}, {5, 7}}, {{2, 4}}});
  int uid = 0;
  {
    // The inner block destroys the first game before the second exists, so only the server can
    // carry the board across.
    Game first(server, "0d9e8f7a-6b5c-4d3e-8f1a-2b3c4d5e6f70");
    CommunicationCenter& c = *first.center;
    ASSERT_EQ(first.Run([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState),
              CommunicateState::Passed);
    ASSERT_EQ(
        first.Run([&] { c.GetUserGameInfoEventToServer(); }, c.GetUserGameInfoEventToServerState),
        CommunicateState::Passed);
    uid = first.store().UserInfo()->uid;
    const auto shop = game::WriteGoodsInfo(first.store().SSCO().listStoreCar);
    ASSERT_EQ(first.Run(
                  [&] {
                    // The coin amount has 30 digits, more than a 64-bit integer holds (19), so it
                    // has to travel as text without rounding.
                    c.SaveUserGameInfoEventToServer(board, shop, 1,
                                                    "123456789012345678901234567890", "42", 30, 2);
                  },
                  c.SaveUserGameInfoEventToServerState),
              CommunicateState::Passed)
        << first.reminder->contentText() << first.logs;
  }
  Game second(server, "0d9e8f7a-6b5c-4d3e-8f1a-2b3c4d5e6f70");
  CommunicationCenter& c = *second.center;
  ASSERT_EQ(second.Run([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState),
            CommunicateState::Passed);
  // The same device id must lead to the same player, not a new one.
  EXPECT_EQ(second.store().UserInfo()->uid, uid);
  EXPECT_EQ(second.store().UserInfo()->coins, "123456789012345678901234567890");
  ASSERT_EQ(
      second.Run([&] { c.GetUserGameInfoEventToServer(); }, c.GetUserGameInfoEventToServerState),
      CommunicateState::Passed);
  // The loaded board is written out again, so the texts match only if every entry kept its value
  // and order.
  EXPECT_EQ(game::WriteGameInfo(second.store().SO()), board);
}

}  // namespace
