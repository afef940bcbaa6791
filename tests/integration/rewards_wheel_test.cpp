// The lucky wheel against the real server: the counts, the running light and its stop on the
// server's slot, each kind of reward paid once, the spin limit and the interstitial rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "game/net/reminder.h"
#include "game/ui/ui_manager.h"
#include "tests/integration/support/reward_game.h"
#include "tests/server/support/harness.h"

namespace {

using game::CommunicateState;
using game::LuckyDraw;
using game::testing::RewardGame;
using game::testing::ScriptedHub;
using server::rules::WheelRewardType;
using server::testing::TestServer;
using server::testing::TestServerOptions;

// A server whose wheel always lands on slot `id`, paying `type` × `amount`.
TestServerOptions OnlySlot(int id, WheelRewardType type = WheelRewardType::kGold, int amount = 25,
                           int spins = 20) {
  TestServerOptions o;
  // The callback is stored in the returned options and runs after this function has ended, so the
  // lambda copies the four arguments; references to them would dangle.
  o.configure = [=](server::core::Config& c) {
    // A single weight of 1 among zeros leaves a draw by weight one possible result, which lets the
    // tests name the winning lamp beforehand.
    for (auto& slot : c.rules.wheel.slots) slot.weight = slot.id == id ? 1 : 0;
    // Slot ids count from 1 and the vector from 0, so slot 8 is at index 7. An id outside the
    // table makes at() throw.
    auto& won = c.rules.wheel.slots.at(id - 1);
    won.reward_type = type;
    won.reward_num = amount;
    c.rules.wheel.spins_per_day = spins;
  };
  return o;
}

// The main scene with the wheel opened and dropped in.
LuckyDraw& OpenWheel(RewardGame& g) {
  g.StartMainScene();
  EXPECT_EQ(g.failures, "");
  // The wheel's info is fetched before the panel is opened, so the count on the start button can
  // be checked as soon as this helper returns.
  g.Passes([&] { g.center->GetTurnTableInfoEventToServer(); },
           g.center->GetTurnTableInfoEventToServerState);
  LuckyDraw& wheel = *g.panels.luckyDraw;
  wheel.gameObject().SetActive(true);
  g.Advance(0.6);
  return wheel;
}

// Reads the label on the start button, written as used spins over the daily limit: "(1/20)" after
// one spin of twenty.
std::string Num(LuckyDraw& wheel) {
  return wheel.StartBtn->gameObject().Find("Num")->GetComponent<engine::Text>()->text();
}

// One lamp change: the engine time in seconds at which it was seen, and the lamp's index from 0,
// which is the slot id minus one.
struct Step {
  double at;
  int lamp;
};

// Taps start, waits for the server's answer, then runs frames of 10 ms until the reward
// panel shows, recording when each lamp lights.
std::vector<Step> Spin(RewardGame& g, LuckyDraw& wheel) {
  g.Tap(*wheel.StartBtn);
  // The condition holds while the request is open. A shown reminder ends the wait too, so a failed
  // spin does not keep the test here.
  g.Answer([&] {
    return g.center->SendTurnTableEventToServerState == CommunicateState::Communicating &&
           !g.reminder->shown();
  });
  std::vector<Step> steps;
  int lit = -1;
  // The bound of 3000 frames is 30 s of game time. If the panel never shows, the loop still ends
  // and the caller's checks on the panel or the reward fail.
  for (int frame = 0; frame < 3000 && !wheel.GoldsRewardPanel->activeSelf(); ++frame) {
    const int now = wheel.LitLamp();
    // A frame with no lamp lit (-1) leaves `lit` as it was, so a dark gap adds no step, nor does
    // the same lamp coming back on after it.
    if (now != -1 && now != lit) steps.push_back({g.eng->time(), now});
    if (now != -1) lit = now;
    g.eng->Tick(0.01);
  }
  return steps;
}

TEST(RewardsWheel, TheLightSpeedsUpRunsTwoLapsAndSlowsDownOntoTheServersSlot) {
  // Slot 2 (lamp 1) slows from lamp 4, three after it; slot 8 (lamp 7) from lamp 4, three before.
  struct Case {
    int id;
    std::vector<double> slowing;  // step times of the lamps from the slowing one to the winner
  };
  // Each list covers the moves from lamp 4 to the winner. For slot 2 these are 4→5, 5→6, 6→7, 7→0
  // and 0→1, five times; for slot 8 they are 4→5, 5→6 and 6→7, three times.
  for (const Case& c : {Case{2, {0.2, 0.3, 0.4, 0.5, 0.6}}, Case{8, {0.2, 0.3, 0.4}}}) {
    SCOPED_TRACE("slot " + std::to_string(c.id));
    TestServer server(OnlySlot(c.id));
    RewardGame g(server, "wheel-light-" + std::to_string(c.id));
    LuckyDraw& wheel = OpenWheel(g);
    ASSERT_EQ(Num(wheel), "(0/20)") << g.failures;

    const std::vector<Step> steps = Spin(g, wheel);
    ASSERT_TRUE(wheel.GoldsRewardPanel->activeSelf()) << g.Why();
    EXPECT_EQ(Num(wheel), "(1/20)");
    // Eleven steps or more give at least ten intervals, enough for the six start times and for the
    // index just before the slowing part further down.
    ASSERT_GT(steps.size(), 10u);
    std::vector<double> times;
    // times[i] is how long step i stayed the current one, so there is one interval fewer than
    // there are steps.
    for (std::size_t i = 1; i < steps.size(); ++i) times.push_back(steps[i].at - steps[i - 1].at);
    const std::vector<double> start = {0.5, 0.4, 0.3, 0.2, 0.1, 0.1};
    for (std::size_t i = 0; i < start.size(); ++i) {
      // Lamps are sampled once per 10 ms frame, so an interval can be off by one frame; 0.011
      // allows that and a little rounding.
      EXPECT_NEAR(times[i], start[i], 0.011) << "step " << i;
    }
    // The lamps run in ring order from lamp 0 and stop on the winner, lit.
    for (std::size_t i = 0; i < steps.size(); ++i)
      EXPECT_EQ(steps[i].lamp, static_cast<int>(i % 8));
    EXPECT_EQ(steps.back().lamp, c.id - 1);
    EXPECT_EQ(wheel.LitLamp(), c.id - 1);
    // The ring order and the winner fix the count up to whole laps: slot 2 ends after 18, 26, ...
    // steps and slot 8 after 24, 32, ..., since 16 would miss this bound.
    EXPECT_GE(steps.size(), 16u + 1u) << "at least two full laps";
    // The last lamps before the winner are lit ever longer.
    ASSERT_GE(times.size(), c.slowing.size());
    for (std::size_t k = 0; k < c.slowing.size(); ++k) {
      // Counts back from the end, so the number of fast laps does not matter. With 18 steps for
      // slot 2 there are 17 intervals, and the slowing ones are 12 to 16.
      EXPECT_NEAR(times[times.size() - c.slowing.size() + k], c.slowing[k], 0.011)
          << "slowing " << k;
    }
    // The interval just before is still at full speed, which proves the slowing starts at lamp 4
    // and not earlier.
    EXPECT_NEAR(times[times.size() - c.slowing.size() - 1], 0.1, 0.011);
    EXPECT_FALSE(wheel.isTurning);
    EXPECT_EQ(wheel.RewardText->text(), g.center->TurnTableMsg);
  }
}

// Each block has its own server and game, so no balance carries over. All claim twice, by a tap on
// the panel and by a direct call, and expect one payment.
TEST(RewardsWheel, EachKindOfRewardIsPaidOnce) {
  {
    SCOPED_TRACE("gold");
    TestServer server(OnlySlot(3, WheelRewardType::kGold, 25));
    RewardGame g(server, "wheel-gold");
    LuckyDraw& wheel = OpenWheel(g);
    const int gold = g.controller().Golds;
    const auto ledger = server.Gold(g.uid());
    Spin(g, wheel);
    // Gold is booked in two places at two times: the server's ledger at the spin, the game's own
    // counter at the claim.
    EXPECT_EQ(server.Gold(g.uid()) - ledger, 25) << "the server credits the spin";
    EXPECT_EQ(g.controller().Golds, gold) << "nothing is paid before the claim";
    g.Tap(*wheel.GoldsRewardPanel);
    wheel.Claim();  // a second claim of the same reward pays nothing
    g.Advance(1.5);
    EXPECT_EQ(g.controller().Golds, gold + 25);
    EXPECT_FALSE(wheel.GoldsRewardPanel->activeSelf());
    EXPECT_EQ(server.Gold(g.uid()) - ledger, 25);
  }
  {
    SCOPED_TRACE("coins: a multiple of the earnings per second");
    TestServer server(OnlySlot(6, WheelRewardType::kCoins, 60));
    RewardGame g(server, "wheel-coins");
    LuckyDraw& wheel = OpenWheel(g);
    // With 150 earned per second, the slot's amount of 60 comes to 150 × 60 = 9000 coins.
    game::UIManager::Instance(*g.eng).AllCarSenondEarns = game::BigNum(150);
    const game::BigNum coins = g.controller().Coins;
    const auto ledger = server.Gold(g.uid());
    Spin(g, wheel);
    g.Tap(*wheel.GoldsRewardPanel);
    wheel.Claim();  // a second claim of the same reward pays nothing
    g.Advance(1.1);
    EXPECT_EQ(g.controller().Coins, coins) << "coins arrive 1.2 s after the claim";
    g.Advance(0.3);
    EXPECT_EQ(g.controller().Coins - coins, game::BigNum(9000));
    // Two more seconds outlast the 1.2 s delay, so a payment started by the second claim would
    // show by now.
    g.Advance(2.0);
    EXPECT_EQ(g.controller().Coins - coins, game::BigNum(9000));
    EXPECT_EQ(server.Gold(g.uid()), ledger) << "no gold for a coin slot";
  }
  {
    SCOPED_TRACE("red luck boxes, handed over together when the wheel closes");
    TestServer server(OnlySlot(4, WheelRewardType::kRedBox, 1));
    RewardGame g(server, "wheel-boxes");
    LuckyDraw& wheel = OpenWheel(g);
    const int boxes = g.controller().RedLuckBoxNum;
    for (int spin = 0; spin < 2; ++spin) {
      Spin(g, wheel);
      g.Tap(*wheel.GoldsRewardPanel);
      wheel.Claim();
    }
    // Two spins with two claims each give 2, not 4: the repeated claim adds no box.
    EXPECT_EQ(wheel.LuckBoxNum, 2);
    EXPECT_TRUE(g.hub->boxesHanded.empty()) << "the boxes stay in the wheel until it closes";
    g.Tap(*wheel.CloseBtn);
    g.Advance(0.5);
    EXPECT_FALSE(wheel.gameObject().activeSelf());
    // One entry of 2 means a single hand-over for both spins, not one per box.
    EXPECT_EQ(g.hub->boxesHanded, std::vector<int>{2});
    EXPECT_EQ(g.controller().RedLuckBoxNum, boxes + 2);
  }
}

TEST(RewardsWheel, WhenTheSpinsAreUsedUpTheLimitMessageShowsAndNoVideoIsAsked) {
  TestServer server(OnlySlot(1, WheelRewardType::kGold, 10, /*spins=*/1));
  RewardGame g(server, "wheel-limit");
  LuckyDraw& wheel = OpenWheel(g);
  Spin(g, wheel);
  g.Tap(*wheel.GoldsRewardPanel);
  EXPECT_EQ(Num(wheel), "(1/1)");
  // Taken after the paid spin, so only a video asked for by the refused tap could change it.
  const int videos = g.hub->videos;

  g.Tap(*wheel.StartBtn);
  ASSERT_TRUE(g.reminder->shown());
  EXPECT_EQ(g.reminder->contentText(), "\n" + g.Text("VideoLimit"));
  EXPECT_EQ(g.reminder->titleText(), g.Text("Sorry"));
  EXPECT_EQ(g.reminder->okText(), "Ok");
  EXPECT_EQ(g.hub->videos, videos);
  EXPECT_FALSE(wheel.isTurning);
}

TEST(RewardsWheel, ASkippedVideoSpinsNothing) {
  TestServer server(OnlySlot(1));
  RewardGame g(server, "wheel-skip");
  LuckyDraw& wheel = OpenWheel(g);
  // Both outcomes run on the same wheel, so the unchanged count at the end covers two tries.
  for (auto outcome : {ScriptedHub::Video::Skip, ScriptedHub::Video::Fail}) {
    g.hub->video = outcome;
    g.Tap(*wheel.StartBtn);
    g.Advance(1.0);
    EXPECT_FALSE(g.wait->activeSelf());
    EXPECT_FALSE(wheel.isTurning);
    EXPECT_EQ(wheel.LitLamp(), -1);
  }
  EXPECT_EQ(Num(wheel), "(0/20)");
}

TEST(RewardsWheel, AnInterstitialFollowsEverySecondClaimOnTheDevice) {
  TestServer server(OnlySlot(1));
  RewardGame g(server, "wheel-inter");
  LuckyDraw& wheel = OpenWheel(g);
  std::vector<int> after;
  for (int claim = 1; claim <= 4; ++claim) {
    Spin(g, wheel);
    g.Tap(*wheel.GoldsRewardPanel);
    after.push_back(g.hub->interstitials);
  }
  // After claim n the total is n / 2 rounded down: 0, 1, 1, 2.
  EXPECT_EQ(after, (std::vector<int>{0, 1, 1, 2}));
  // The number of claims is kept in the engine's settings under this key.
  EXPECT_EQ(g.eng->Service<engine::Settings>().GetInt(LuckyDraw::kLuckDrawTimes), 4);
}

}  // namespace
