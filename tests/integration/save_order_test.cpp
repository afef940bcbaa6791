// The game's saves against the real server: at most one is on its way, and the server always
// ends with the newest board, also when a save fails and is retried.
#include <gtest/gtest.h>

#include <string>

#include "game/core/records.h"
#include "game/net/communication_center.h"
#include "game/net/http_client.h"
#include "game/net/reminder.h"
#include "server/core/players.h"
#include "server/store/store.h"
#include "tests/integration/support/game_client.h"
#include "tests/server/support/harness.h"

namespace {

using game::CommunicateState;
using game::testing::Game;
using server::testing::TestServer;

constexpr const char* kDevice = "0c9e8d7f-6a5b-4c3d-9e2f-1a0b9c8d7e6f";

// A board of `cars` cars of level 1 on the first spaces.
std::string Board(int cars) {
  game::SaveObject board;
  for (int i = 0; i < cars; ++i) board.listCars.push_back({0, i});
  return game::WriteGameInfo(board);
}

std::size_t StoredCars(TestServer& server, std::int64_t uid) {
  const auto player = *server::store::TransactValue(
      server.store(), [&](server::store::Tx& tx) { return server::core::Players(tx).Find(uid); });
  const auto board = game::ReadGameInfo(player.game_info);
  return board.value ? board.value->listCars.size() : 0;
}

struct Saving : ::testing::Test {
  Saving() : g(server, kDevice) {
    EXPECT_EQ(g.Run([&] { g.center->SendAppStartEventToServer(); },
                    g.center->SendAppStartEventToServerState),
              CommunicateState::Passed)
        << g.Why();
    uid = g.store().UserInfo()->uid;
  }
  void Save(const std::string& gameInfo) {
    g.center->SaveUserGameInfoEventToServer(gameInfo, std::nullopt, -1, "1000", "3", 0, 0);
  }
  std::size_t InFlight() { return g.eng->Service<game::HttpClient>().active(); }
  // Runs frames until every save has its answer; false when one is left unanswered.
  bool Settled() {
    g.Pump([&] {
      return g.center->SaveUserGameInfoEventToServerState == CommunicateState::Communicating &&
             !g.reminder->shown();
    });
    return g.center->SaveUserGameInfoEventToServerState == CommunicateState::Passed;
  }

  TestServer server;
  Game g;
  std::int64_t uid = 0;
};

// Three saves asked for in one frame (a level-up claim, then pause, then quit): the first goes,
// the newest of the others follows its answer, the one between is never sent.
TEST_F(Saving, SavesGoOneAtATimeAndTheNewestBoardIsTheLastToArrive) {
  Save(Board(1));
  Save(Board(2));
  Save(Board(3));
  g.eng->Tick(0.0);
  EXPECT_EQ(InFlight(), 1u);
  g.Pump([&] { return StoredCars(server, uid) == 0; });
  EXPECT_EQ(StoredCars(server, uid), 1u);
  ASSERT_TRUE(Settled()) << g.Why();
  EXPECT_EQ(StoredCars(server, uid), 3u);
  EXPECT_EQ(InFlight(), 0u);

  // With nothing on its way a save goes at once.
  Save(Board(4));
  g.eng->Tick(0.0);
  EXPECT_EQ(InFlight(), 1u);
  ASSERT_TRUE(Settled()) << g.Why();
  EXPECT_EQ(StoredCars(server, uid), 4u);
}

// A save the server refuses shows its retry message and holds nothing back: the retry sends the
// newest board (here the one asked for while the refused one was on its way), and a save asked
// for before the retry goes at once.
TEST_F(Saving, ARefusedSaveIsRetriedWithTheNewestBoard) {
  Save("not a board");
  Save(Board(2));
  ASSERT_FALSE(Settled());
  ASSERT_TRUE(g.reminder->shown());
  EXPECT_EQ(StoredCars(server, uid), 0u);  // the waiting save did not overtake the refused one
  g.reminder->OK();
  ASSERT_TRUE(Settled()) << g.Why();
  EXPECT_EQ(StoredCars(server, uid), 2u);

  Save("not a board");
  ASSERT_FALSE(Settled());
  g.reminder->Hide();
  Save(Board(5));
  ASSERT_TRUE(Settled()) << g.Why();
  EXPECT_EQ(StoredCars(server, uid), 5u);
}

}  // namespace
