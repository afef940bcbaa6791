// The reward panels' hub in the main scene: every call goes to the scene's UIManager, the ad
// layer (AdsManager), the music manager, the reward bursts (GoldsAni) and the statistics
// bridge.
#pragma once

#include "game/rewards/reward_hub.h"

namespace game {

class UIManager;

class UIManagerRewardHub : public BasicRewardHub {
 public:
  using BasicRewardHub::BasicRewardHub;

  void ShowVideoAd(Action finished, Action skipped, Action failed) override;
  void ShowInterstitialAd() override;
  void ShowPopUps(const std::string& text) override;
  void ShowGoldsRewardPanel(const std::string& title, const std::string& reward, Action action,
                            int rewardType) override;
  void CloseGoldsRewardPanel() override;
  bool GoldsRewardPanelShown() const override;
  void UpdateGoldsText(float delay, int reward) override;
  void UpdateMainCoinsText(float delay, const BigNum& amount) override;
  BigNum AllCarSenondEarns() const override;
  void AddLuckyDrawBox(int count) override;
  void show_close_coins_goldsTextPanel(bool show) override;
  void CloseUIEvents(RewardCloseEvent event) override;
  void GoldsBurst(engine::GameObject* from, bool coins) override;
  void ShowLuckyBoxSpawnCar(int carIndex) override;
  void HideLuckyBoxSpawnCar() override;
  void HideTaskPanel() override;
  void ShowLuckDraw() override;
  void ShowStoreGoldsPage() override;
  void ShowSpeedUpPanel() override;
  void ShowClawMachinePanel() override;
  FlyGiftInfo FlyGift() const override;

 private:
  UIManager* hub() const;
};

}  // namespace game
