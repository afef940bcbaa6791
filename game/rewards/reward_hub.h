// What the reward panels (lucky wheel, claw machine, sign-in, tasks) need from the rest of the
// main screen: sounds, adverts, the hub's toast, gold reward panel, coin and gold bar, car
// reveal and panels, and the balances.
//
// The panels never reach those pieces directly; they call the RewardHub kept in the engine's
// registry (`RewardHub::Of(engine)`). The main scene installs one that forwards to the hub
// (UIManager), the ad layer, the music manager and the reward bursts; tests install their own.
// Without an installed hub, `BasicRewardHub` serves: it pays gold and coins through the
// controller and the coin event, and has no adverts (a video request reports "NoAds").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "game/core/bignum_bridge.h"

namespace game {

// The hub's close events that the reward panels arm (values as the hub numbers them).
enum class RewardCloseEvent : int { CloseStore = 0, CloseTask = 1, CloseClawMachine = 12 };

// The flying gift as the task "go" button needs to know it.
struct FlyGiftInfo {
  bool exists = false;    // the flying-gift panel is in the scene
  bool onScreen = false;  // a gift is flying now
  int secondsToNext = 0;  // seconds until the next flight (may be negative)
  int FlyAlltime = 60;    // seconds between two flights
};

class RewardHub {
 public:
  using Action = std::function<void()>;

  virtual ~RewardHub() = default;

  // The hub of `engine`: the installed one, else a BasicRewardHub made on first use.
  static RewardHub& Of(engine::Engine& engine);
  static void Install(engine::Engine& engine, std::shared_ptr<RewardHub> hub);

  // ---- sound: the clip names of "Sounds/<name>" ("Click", "GetReward", ...) ----
  virtual void PlaySound(std::string_view clip) = 0;

  // ---- adverts ----
  // One rewarded video; exactly one of the callbacks runs, or none when no advert is available
  // (then the ad layer shows its own message and hides the wait panel).
  virtual void ShowVideoAd(Action finished, Action skipped, Action failed) = 0;
  virtual void ShowInterstitialAd() = 0;

  // ---- the hub's helpers ----
  // The one-second toast.
  virtual void ShowPopUps(const std::string& text) = 0;
  // The gold reward panel; a tap on it plays the click sound and runs `action`.
  virtual void ShowGoldsRewardPanel(const std::string& title, const std::string& reward,
                                    Action action, int rewardType) = 0;
  virtual void CloseGoldsRewardPanel() = 0;
  virtual bool GoldsRewardPanelShown() const = 0;
  // After `delay` seconds adds `reward` to the gold balance and shows the new total.
  virtual void UpdateGoldsText(float delay, int reward) = 0;
  // After `delay` seconds adds `amount` to the coins (through the coin event).
  virtual void UpdateMainCoinsText(float delay, const BigNum& amount) = 0;
  // The board's total earnings per second.
  virtual BigNum AllCarSenondEarns() const = 0;
  // Hands red luck boxes won on the wheel to the main screen.
  virtual void AddLuckyDrawBox(int count) = 0;
  // The coin and gold bar above the full-screen panels.
  virtual void show_close_coins_goldsTextPanel(bool show) = 0;
  // Arms the shared close button.
  virtual void CloseUIEvents(RewardCloseEvent event) = 0;
  // A burst of gold (or coin) icons flying from `from` to the matching balance display.
  virtual void GoldsBurst(engine::GameObject* from, bool coins) = 0;
  // The hub's car reveal object with the car of `carIndex`, shown playing its clip; hidden.
  virtual void ShowLuckyBoxSpawnCar(int carIndex) = 0;
  virtual void HideLuckyBoxSpawnCar() = 0;

  // ---- where a task's "go" button leads ----
  virtual void HideTaskPanel() = 0;
  virtual void ShowLuckDraw() = 0;
  // The shop opened on its gold page, the close button armed for it.
  virtual void ShowStoreGoldsPage() = 0;
  virtual void ShowSpeedUpPanel() = 0;
  // The claw machine shown with the bar, the close button armed for it.
  virtual void ShowClawMachinePanel() = 0;
  virtual FlyGiftInfo FlyGift() const = 0;

  // ---- statistics ----
  virtual void ReportLuckWheelSpin() = 0;
};

// The hub used when none is installed: gold through Controller.Golds, coins through the coin
// event, delays through the timer; everything that needs the main screen's objects does
// nothing, and there are no adverts.
class BasicRewardHub : public RewardHub {
 public:
  explicit BasicRewardHub(engine::Engine& engine) : engine_(&engine) {}

  // Through the scene's MusicManager, when there is one.
  void PlaySound(std::string_view clip) override;
  void ShowVideoAd(Action finished, Action skipped, Action failed) override;
  void ShowInterstitialAd() override {}
  void ShowPopUps(const std::string& text) override { lastToast = text; }
  void ShowGoldsRewardPanel(const std::string& title, const std::string& reward, Action action,
                            int rewardType) override;
  void CloseGoldsRewardPanel() override;
  bool GoldsRewardPanelShown() const override { return reward_shown_; }
  void UpdateGoldsText(float delay, int reward) override;
  void UpdateMainCoinsText(float delay, const BigNum& amount) override;
  BigNum AllCarSenondEarns() const override;
  void AddLuckyDrawBox(int count) override;
  void show_close_coins_goldsTextPanel(bool) override {}
  void CloseUIEvents(RewardCloseEvent) override {}
  // The scene's GoldsAni, from `from`, towards the coin or gold display named by
  // burstTargets (nothing without a target).
  void GoldsBurst(engine::GameObject* from, bool coins) override;
  void ShowLuckyBoxSpawnCar(int) override {}
  void HideLuckyBoxSpawnCar() override {}
  void HideTaskPanel() override {}
  void ShowLuckDraw() override {}
  void ShowStoreGoldsPage() override {}
  void ShowSpeedUpPanel() override {}
  void ShowClawMachinePanel() override {}
  FlyGiftInfo FlyGift() const override { return {}; }
  void ReportLuckWheelSpin() override;

  // Where the bursts fly: the main coin display and the gold display of the coin and gold bar.
  engine::WeakRef<engine::GameObject> coinTarget;
  engine::WeakRef<engine::GameObject> goldTarget;

  // What the panel shows, for a hub without one.
  std::string lastToast;
  std::string rewardTitle;
  std::string rewardText;
  // Taps the reward panel: runs its action.
  void TapRewardPanel();

 protected:
  engine::Engine& engine() const { return *engine_; }
  // Runs `task` after `delay` seconds of game time on a component that lives with the scene.
  void After(float delay, std::function<void()> task);

 private:
  engine::Engine* engine_;
  bool reward_shown_ = false;
  Action reward_action_;
};

}  // namespace game
