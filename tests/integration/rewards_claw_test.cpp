// The claw machine against the real server: the glass case, plays with gold and by video with
// their own allowances, the car the server picked placed on the board, and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board/car.h"
#include "tests/integration/support/reward_game.h"
#include "tests/server/support/harness.h"

namespace {

using game::ClawMachine;
using game::CommunicateState;
using game::testing::RewardGame;
using game::testing::ScriptedHub;
using server::testing::TestServer;
using server::testing::TestServerOptions;

// Plays the claw machine through its panel and compares the game's view with the server's. Player
// sets the server's rules for a new player and the claw's price and daily plays, and OpenClaw
// starts the main scene and opens the panel. A play test taps a button, waits with Answer until
// the request is settled, then gives the game 0.1 s to act on it. Gold is checked twice, in the
// server's ledger and in the controller, because a play has to change both or neither.
TestServerOptions Player(int level, int gold, int goldPlays = 5, int videoPlays = 5) {
  TestServerOptions o;
  // Captured by value, because the lambda is run after this function has returned and its
  // parameters are gone.
  o.configure = [=](server::core::Config& c) {
    c.rules.new_player.user_level = level;
    c.rules.new_player.gold = gold;
    c.rules.claw.gold_price = 30;
    c.rules.claw.gold_plays_per_day = goldPlays;
    c.rules.claw.video_plays_per_day = videoPlays;
  };
  return o;
}

ClawMachine& OpenClaw(RewardGame& g) {
  g.StartMainScene();
  // The panel is looked up only after StartMainScene. The reference returned is valid no longer
  // than the game it came from.
  ClawMachine& claw = *g.panels.clawMachine;
  claw.gameObject().SetActive(true);
  g.Advance(0.6);
  return claw;
}

std::string Label(engine::Button& button) {
  return button.gameObject().Find("Text")->GetComponent<engine::Text>()->text();
}

std::string CaseLabel(ClawMachine& claw, const std::string& child) {
  // The child "Car1_0" is read at bg/Car1_0/TextBg/Text.
  return claw.bg->Find(child + "/TextBg/Text")->GetComponent<engine::Text>()->text();
}

int CarsOnBoard(RewardGame& g, int index = -1) {
  int n = 0;
  for (const auto& ref : g.parking().parkingSpaces) {
    // The conditional applies to the whole "or": with the default index -1 every car adds 1,
    // otherwise only cars of that index do.
    if (const game::Car* car = ref->GetCar()) n += index < 0 || car->index == index ? 1 : 0;
  }
  return n;
}

void FillBoard(RewardGame& g) {
  // Ends when no empty space is left. That relies on SpawnACar taking the space at once; if it did
  // not, the same space would come back forever.
  while (game::ParkingSpace* space = g.parking().GetEmptySpace()) {
    g.controller().SpawnACar(0, space, false, false, nullptr, false, false);
  }
  g.eng->Tick(0.0);
}

TEST(RewardsClaw, TheGlassCaseShowsCarsSixToTwelveLevelsBelowTheBest) {
  struct Case {
    int best;
    std::vector<std::pair<std::string, std::string>> labels;
  };
  // Labels are one above the index. With best 25 they run from 25 - 6 = 19, shown as 20, down to
  // 25 - 12 = 13, shown as 14. With best 9, ten and eleven below would fall under index 0, so
  // Car4_1 and Car2_1 are expected to show 1 and 3 instead.
  for (const Case& c : {Case{9,
                             {{"Car1_0", "4"},
                              {"Car2_0", "3"},
                              {"Car3_0", "2"},
                              {"Car4_0", "1"},
                              {"Car2_1", "3"},
                              {"Car4_1", "1"}}},
                        Case{25,
                             {{"Car1_0", "20"},
                              {"Car2_0", "19"},
                              {"Car3_0", "18"},
                              {"Car4_0", "17"},
                              {"Car4_1", "16"},
                              {"Car2_1", "15"},
                              {"Car2_2", "14"}}}}) {
    SCOPED_TRACE("best index " + std::to_string(c.best));
    TestServer server(Player(c.best, 0));
    RewardGame g(server, "claw-case-" + std::to_string(c.best));
    ClawMachine& claw = OpenClaw(g);
    for (const auto& [child, level] : c.labels) EXPECT_EQ(CaseLabel(claw, child), level) << child;
    EXPECT_TRUE(g.hub->barShown);
  }
}

TEST(RewardsClaw, AGoldPlayPlacesTheServersCarAndChargesThePrice) {
  TestServer server(Player(12, 100));
  RewardGame g(server, "claw-gold");
  ClawMachine& claw = OpenClaw(g);
  EXPECT_EQ(Label(*claw.BuyBtn), "30 " + g.Text("GoldBricks") + "\n(0/5)");
  EXPECT_EQ(Label(*claw.WatchBtn), g.Text("watch video") + "\n(0/5)");
  // Read before the tap, so that the price can be checked as a difference in the server's own
  // books.
  const auto ledger = server.Gold(g.uid());
  ASSERT_EQ(g.controller().Golds, 100);

  g.Tap(*claw.BuyBtn);
  // Answer goes on while the condition holds. It ends when the play has passed, or when the
  // reminder comes up, which is how a refusal shows itself.
  g.Answer([&] {
    return g.center->UseClawMachineEventToServerState == CommunicateState::Communicating &&
           !g.reminder->shown();
  });
  g.Advance(0.1);
  ASSERT_EQ(g.center->UseClawMachineEventToServerState, CommunicateState::Passed) << g.Why();
  const int won = g.center->ClawMachineCar;
  // The server picks the car, so only its range is known: for best index 12 it is 3 to 6.
  EXPECT_GE(won, 12 - 9);
  EXPECT_LE(won, 12 - 6);
  EXPECT_EQ(CarsOnBoard(g, won), 1);
  EXPECT_EQ(server.Gold(g.uid()), ledger - 30);
  EXPECT_EQ(g.controller().Golds, 70);
  EXPECT_EQ(g.controller().ClawMachine_UserGoldCount, 1);
  EXPECT_EQ(Label(*claw.BuyBtn), "30 " + g.Text("GoldBricks") + "\n(1/5)");
  // The label counts from 1: a won index of 5 reads "6".
  EXPECT_EQ(claw.car->gameObject().Find("TextBg/Text")->GetComponent<engine::Text>()->text(),
            std::to_string(won + 1));

  // The claw moves with both buttons off, then the car is revealed, then all is ready again.
  EXPECT_FALSE(claw.BuyBtn->interactable());
  EXPECT_FALSE(claw.WatchBtn->interactable());
  g.Advance(ClawMachine::kPawSeconds);
  EXPECT_TRUE(g.hub->revealVisible);
  // The extra 0.1 s takes the clock past the end of the reveal, not just up to it.
  g.Advance(ClawMachine::kRevealSeconds + 0.1);
  EXPECT_FALSE(g.hub->revealVisible);
  // The count stays at 1 after the reveal is hidden, so the car was shown once and not again.
  EXPECT_EQ(g.hub->revealShown, 1);
  EXPECT_TRUE(claw.BuyBtn->interactable());
  EXPECT_TRUE(claw.WatchBtn->interactable());
}

TEST(RewardsClaw, AVideoPlayCostsNoGoldAndCountsAgainstTheVideoAllowance) {
  // 40 gold is above the price of 30 on purpose: a video play is free, but it is refused when the
  // balance is below the price.
  TestServer server(Player(12, 40));
  RewardGame g(server, "claw-video");
  ClawMachine& claw = OpenClaw(g);
  const auto ledger = server.Gold(g.uid());
  g.Tap(*claw.WatchBtn);
  g.Answer([&] {
    return g.center->UseClawMachineEventToServerState == CommunicateState::Communicating &&
           !g.reminder->shown();
  });
  g.Advance(0.1);
  ASSERT_EQ(g.center->UseClawMachineEventToServerState, CommunicateState::Passed) << g.Why();
  EXPECT_EQ(g.hub->videos, 1);
  EXPECT_EQ(CarsOnBoard(g, g.center->ClawMachineCar), 1);
  EXPECT_EQ(server.Gold(g.uid()), ledger);
  EXPECT_EQ(g.controller().Golds, 40);
  EXPECT_EQ(g.controller().ClawMachine_UserVideoCount, 1);
  EXPECT_EQ(Label(*claw.WatchBtn), g.Text("watch video") + "\n(1/5)");
  EXPECT_FALSE(g.wait->activeSelf());

  // A skipped video plays nothing.
  g.Advance(ClawMachine::kPawSeconds + ClawMachine::kRevealSeconds + 0.1);
  g.hub->video = ScriptedHub::Video::Skip;
  // The tap comes after the claw and the reveal have run out. Earlier the buttons are still off,
  // and a tap without effect would prove nothing about skipped videos.
  g.Tap(*claw.WatchBtn);
  g.Advance(0.5);
  // The one car is from the first play.
  EXPECT_EQ(CarsOnBoard(g), 1);
  EXPECT_FALSE(g.wait->activeSelf());
}

TEST(RewardsClaw, RefusalsChangeNothing) {
  struct Case {
    const char* what;
    int gold;
    int goldPlays;
    int videoPlays;
    bool fullBoard;
    // A null text means that the gold button is not tapped in that row.
    const char* buyToast;
    const char* watchToast;  // "" = the video play goes ahead
  };
  // An allowance of 0 acts as one already used up, so no plays have to be made first. Each row
  // breaks one condition and meets the others.
  const Case cases[] = {
      // The gold balance must reach the price for both kinds of play.
      {"too little gold", 10, 5, 5, false, "NotEnoughGolds", "NotEnoughGolds"},
      {"gold plays used up", 100, 0, 5, false, "NotEnoughTimes", ""},
      {"video plays used up", 100, 5, 0, false, nullptr, "NotEnoughTimes"},
      {"board full", 100, 5, 5, true, "NoMoreParkingSpace", "NoMoreParkingSpace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestServer server(Player(12, c.gold, c.goldPlays, c.videoPlays));
    // The numbers keep the rows' players apart: 10 gold, 5 and 5 plays and a free board give
    // "claw-refuse-10550".
    RewardGame g(server, std::string("claw-refuse-") + std::to_string(c.gold) +
                             std::to_string(c.goldPlays) + std::to_string(c.videoPlays) +
                             std::to_string(c.fullBoard));
    ClawMachine& claw = OpenClaw(g);
    if (c.fullBoard) FillBoard(g);
    // Counted after the board was filled, so the full row starts from 12 cars and not from 0.
    const int cars = CarsOnBoard(g);
    const auto ledger = server.Gold(g.uid());
    if (c.buyToast) {
      g.Tap(*claw.BuyBtn);
      g.Advance(0.1);
      ASSERT_FALSE(g.hub->toasts.empty());
      EXPECT_EQ(g.hub->toasts.back(), g.Text(c.buyToast));
    }
    // Here only the gold plays are used up, so the video play succeeds and adds a car. The checks
    // for a refusal further down do not apply, hence the continue.
    if (std::string(c.watchToast).empty()) {
      g.Tap(*claw.WatchBtn);
      g.Answer([&] {
        return g.center->UseClawMachineEventToServerState == CommunicateState::Communicating &&
               !g.reminder->shown();
      });
      g.Advance(0.1);
      EXPECT_EQ(CarsOnBoard(g), cars + 1);
      continue;
    }
    // An unchanged count shows that the refusal comes before the video, so the player does not
    // watch one for nothing.
    const int videos = g.hub->videos;
    g.Tap(*claw.WatchBtn);
    g.Advance(0.1);
    EXPECT_EQ(g.hub->toasts.back(), g.Text(c.watchToast));
    EXPECT_EQ(g.hub->videos, videos);
    EXPECT_EQ(CarsOnBoard(g), cars);
    EXPECT_EQ(server.Gold(g.uid()), ledger);
    EXPECT_EQ(g.controller().ClawMachine_UserGoldCount, 0);
  }
}

TEST(RewardsClaw, BelowLevelTenTheServerRefusesAPlayAndNoCarComes) {
  // The level counts from 0, so 8 is the ninth level, one short of the tenth.
  TestServer server(Player(8, 100));
  RewardGame g(server, "claw-locked");
  ClawMachine& claw = OpenClaw(g);
  const auto ledger = server.Gold(g.uid());
  g.Tap(*claw.BuyBtn);
  g.Answer([&] {
    return g.center->UseClawMachineEventToServerState == CommunicateState::Communicating &&
           !g.reminder->shown();
  });
  // The wait must have ended through the reminder; its text has to name the level that is needed.
  ASSERT_TRUE(g.reminder->shown());
  EXPECT_NE(g.reminder->contentText().find("10"), std::string::npos) << g.reminder->contentText();
  g.Advance(1.0);
  EXPECT_EQ(CarsOnBoard(g), 0);
  EXPECT_EQ(server.Gold(g.uid()), ledger);
  EXPECT_EQ(g.controller().Golds, 100);
  // A refused play must hand the button back, or the panel would be stuck.
  EXPECT_TRUE(claw.BuyBtn->interactable());
}

TEST(RewardsClaw, ACarWonWhileTheBoardFilledUpWaitsForTheNextFreeSpace) {
  TestServer server(Player(12, 100));
  RewardGame g(server, "claw-late-space");
  ClawMachine& claw = OpenClaw(g);
  g.Tap(*claw.WatchBtn);
  // The board fills while the play's answer is on its way.
  FillBoard(g);
  g.Answer([&] {
    return g.center->UseClawMachineEventToServerState == CommunicateState::Communicating &&
           !g.reminder->shown();
  });
  g.Advance(0.1);
  const int won = g.center->ClawMachineCar;
  // All 12 spaces hold the cars put there by FillBoard; the won car is not among them yet.
  EXPECT_EQ(CarsOnBoard(g), 12);
  EXPECT_EQ(g.hub->toasts.back(), g.Text("NoMoreParkingSpace"));
  // A space frees up: the car arrives on it.
  g.parking().Getspace(5)->GetCar()->DestroyCar(0.0f);
  g.Advance(0.2);
  ASSERT_NE(g.parking().Getspace(5)->GetCar(), nullptr);
  // The fillers have index 0 and a won car is at least 3 here, so the index proves which car has
  // arrived.
  EXPECT_EQ(g.parking().Getspace(5)->GetCar()->index, won);
}

}  // namespace
