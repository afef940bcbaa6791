#include "game/core/game_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rewards/reward_hub.h"
#include "support/core_world.h"

namespace game {
namespace {

using testing::CoreWorld;

template <class P>
concept CoinPayload = requires(engine::Engine& e, P p) {
  events::Dispatch(e, events::CoinChange, p);
};

static_assert(CoinPayload<BigNum>);
static_assert(CoinPayload<int>);  // an integer amount becomes a BigNum before it is sent
static_assert(!CoinPayload<std::string>);
static_assert(!CoinPayload<double>);

TEST(CoreEvents, TypedHandlersGetTheAmountAndWrongPayloadsAreLogged) {
  CoreWorld world;
  std::vector<std::string> coins;
  std::vector<std::string> seconds;
  auto onCoins = events::Handler(*world.eng, events::CoinChange,
                                 [&](const BigNum& change) { coins.push_back(change.ToString()); });
  auto onSeconds = events::Handler(*world.eng, events::SecondCoins, [&](const BigNum& change) {
    seconds.push_back(change.ToString());
  });
  events::Listen(*world.eng, events::CoinChange, onCoins);
  events::Listen(*world.eng, events::SecondCoins, onSeconds);

  events::Dispatch(*world.eng, events::CoinChange, BigNum(-250));
  events::Dispatch(*world.eng, events::SecondCoins, 12);
  EXPECT_EQ(coins, (std::vector<std::string>{"-250"}));
  EXPECT_EQ(seconds, (std::vector<std::string>{"12"}));

  // Code that bypasses the helpers with another payload type is reported, not lost silently.
  world.logs.clear();
  engine::EventManager::Instance(*world.eng).dispatch_event("coinChage_event", std::any(5));
  EXPECT_EQ(coins.size(), 1u);
  ASSERT_EQ(world.logs.size(), 1u);
  EXPECT_NE(world.logs[0].find("\"coinChage_event\" carries a payload of the wrong type"),
            std::string::npos);

  events::Unlisten(*world.eng, events::CoinChange, onCoins);
  events::Dispatch(*world.eng, events::CoinChange, BigNum(1));
  EXPECT_EQ(coins.size(), 1u);
  EXPECT_FALSE(engine::EventManager::Instance(*world.eng).has_listeners("coinChage_event"));
}

// The reward hub that serves without the main scene pays coins through the typed coin event,
// after its delay, as the main screen's own payments do.
TEST(CoreEvents, TheBasicRewardHubPaysCoinsThroughTheCoinEventAfterItsDelay) {
  CoreWorld world;
  std::vector<std::string> coins;
  auto onCoins = events::Handler(*world.eng, events::CoinChange,
                                 [&](const BigNum& change) { coins.push_back(change.ToString()); });
  events::Listen(*world.eng, events::CoinChange, onCoins);
  RewardHub::Of(*world.eng).UpdateMainCoinsText(1.2f, BigNum(500));
  world.Run(1.1);
  EXPECT_TRUE(coins.empty());
  world.Run(0.2);
  EXPECT_EQ(coins, (std::vector<std::string>{"500"}));
}

}  // namespace
}  // namespace game
