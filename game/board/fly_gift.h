// The flying gift: while the server allows flying gifts in this run, one crosses the screen
// for 10 s, FlyAlltime seconds after the previous one went. Tapping it offers the board's
// earnings of boxRewardTime seconds; the coins are paid after a rewarded video once the
// server has accepted the claim.
#pragma once

#include "engine/component.h"
#include "engine/protected.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "game/core/bignum_bridge.h"

namespace game {

class FlyGift : public engine::Cloneable<FlyGift> {
 public:
  engine::WeakRef<engine::Button> BoxBtn;
  engine::WeakRef<engine::GameObject> flygift;
  engine::WeakRef<engine::GameObject> RewardPanel;
  engine::WeakRef<engine::Text> coinsText;
  engine::WeakRef<engine::Button> GetRewardBtn;
  engine::WeakRef<engine::Button> CloseRewardBtn;
  BigNum Coins90;
  engine::ProtectedInt FlyBoxNum = 0;
  int FlyAlltime = 60;
  // Flights shown so far (for diagnostics and tests).
  int flightsShown = 0;
  // Game time at which the next flight starts (the task panel tells the player the wait).
  double nextFlightTime = 0.0;

  void Receive();
  void WarthADGetReward();
  void close();
  engine::Routine Flight(float t);
  engine::Routine Reward();

 protected:
  void Start() override;

 private:
  bool claiming_ = false;
};

}  // namespace game
