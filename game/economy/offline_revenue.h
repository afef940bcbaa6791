// Offline revenue: each time its panel becomes visible it offers 45 % of the earnings per
// second at the last save for every second the game was closed, up to one hour plus one
// minute per reached car level counted in whole tens; taken once, or twice after a rewarded
// video. With nothing to offer the panel hides itself at once.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/protected.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "game/core/bignum_bridge.h"

namespace game {

class OfflineRevenue : public engine::Cloneable<OfflineRevenue> {
 public:
  engine::WeakRef<engine::Button> CloseOfflineRevenueBtn;
  engine::WeakRef<engine::Button> CollectfflineRevenueBtn;
  engine::WeakRef<engine::Text> GoldsText;
  engine::ProtectedLong lastSaveTime = 0;
  engine::ProtectedLong CueTime = 0;
  BigNum earnsingsSpeed;
  BigNum AllOfflineCoins;

  // The single amount for these inputs.
  static BigNum Amount(std::int64_t lastSave, std::int64_t now, const BigNum& speed,
                       int unlockedMaxIndex);
  void Compute();
  void Collect();
  void DoubleCollect();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void Pay(const BigNum& amount);
  bool wired_ = false;
  bool collecting_ = false;
};

}  // namespace game
