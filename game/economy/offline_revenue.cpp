/*
 * Works out what the player earned while away and pays it through the UI hub. Each time the panel
 * is enabled, Compute reads the save times and speed from the player record and either fills the
 * labels or hides the panel. Collect and DoubleCollect both end in Pay, the latter from the
 * video's reward callback. The collecting_ flag, reset by Compute, makes further clicks do nothing
 * once a payout has begun.
 */
#include "game/economy/offline_revenue.h"

#include "engine/engine.h"
#include "engine/localization.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/platform/ads_manager.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

BigNum OfflineRevenue::Amount(std::int64_t lastSave, std::int64_t now, const BigNum& speed,
                              int unlockedMaxIndex) {
  std::int64_t elapsed = now - lastSave;
  // The integer division drops the units: index 23 counts as 20, so the cap is 20 * 60 + 3600 =
  // 4800 seconds.
  const std::int64_t cap = static_cast<std::int64_t>(unlockedMaxIndex / 10 * 10) * 60 + 3600;
  if (elapsed >= cap) elapsed = cap;
  // Multiplying by 45 before dividing by 100 keeps precision: speed 3 over 100 seconds gives 3 *
  // 4500 / 100 = 135.
  return speed * BigNum(static_cast<long long>(elapsed * 45)) / BigNum(100);
}

void OfflineRevenue::Awake() {
  // A second run would add the listeners again, and one click would then call its handler twice.
  if (wired_) return;
  wired_ = true;
  if (engine::Button* b = CloseOfflineRevenueBtn.get()) {
    b->onClick.AddListener([this] { Collect(); });
  }
  if (engine::Button* b = CollectfflineRevenueBtn.get()) {
    b->onClick.AddListener([this] { DoubleCollect(); });
  }
}

void OfflineRevenue::OnEnable() {
  Compute();
}

void OfflineRevenue::Compute() {
  collecting_ = false;
  AllOfflineCoins = 0;
  const auto& info = UserData::Of(engine()).UserInfo();
  lastSaveTime = info ? info->lastSaveTime : 0;
  CueTime = info ? info->nowTime : 0;
  bool ok = false;
  earnsingsSpeed = info ? ParseBigNum(info->earningsSpeeds, &ok) : BigNum(0);
  // ok is also still false when there is no player record, so a missing record and unreadable text
  // both end as speed 0 and hide the panel.
  if (!ok) earnsingsSpeed = 0;
  AllOfflineCoins = Amount(lastSaveTime, CueTime, earnsingsSpeed,
                           Controller::Instance(engine()).UnclockedMaxIndex);
  engine().Log("AllOfflineCoins:" + ToDecimal(AllOfflineCoins));
  // The amount is negative when the current time lies before the last save; that case is hidden
  // like zero.
  if (AllOfflineCoins <= BigNum(0)) {
    gameObject().SetActive(false);
    return;
  }
  MusicManager::Instance(engine()).playOfflineRevenueSound();
  UIManager& hub = UIManager::Instance(engine());
  if (engine::Button* b = CollectfflineRevenueBtn.get()) {
    if (auto* label = b->gameObject().GetComponentInChildren<engine::Text>(true)) {
      label->SetText(hub.Text("income") + "x2");
    }
  }
  if (engine::Text* t = GoldsText.get()) {
    t->SetText(UIManager::KBM(AllOfflineCoins) + " " + hub.Text("Coins"));
  }
}

// Sets the flag itself because DoubleCollect arrives here without having set it. The coin label
// may be missing, in which case the animation gets a null target.
void OfflineRevenue::Pay(const BigNum& amount) {
  collecting_ = true;
  UIManager& hub = UIManager::Instance(engine());
  engine::Text* coins = hub.MainCoinsText.get();
  hub.startGoldsAni(coins != nullptr ? &coins->gameObject() : nullptr, true);
  hub.UpdateMainCoinsText(1.2f, amount);
  gameObject().SetActive(false);
}

void OfflineRevenue::Collect() {
  if (collecting_) return;
  collecting_ = true;
  MusicManager::Instance(engine()).playClickSound();
  Pay(AllOfflineCoins);
}

void OfflineRevenue::DoubleCollect() {
  if (collecting_) return;
  MusicManager::Instance(engine()).playClickSound();
  UIManager& hub = UIManager::Instance(engine());
  hub.ShowWaitPanel();
  // The video can end after the panel is gone, so the callbacks hold a weak reference and do
  // nothing once it is empty.
  engine::WeakRef<OfflineRevenue> self(this);
  auto end = [self] {
    if (OfflineRevenue* panel = self.get()) {
      panel->collecting_ = false;
      UIManager::Instance(panel->engine()).HideWaitPanel();
    }
  };
  AdsManager::Instance(engine()).ShowVideoAd(
      [self] {
        if (OfflineRevenue* panel = self.get()) {
          UIManager::Instance(panel->engine()).HideWaitPanel();
          panel->Pay(panel->AllOfflineCoins * BigNum(2));
        }
      },
      end, end);
}

}  // namespace game
