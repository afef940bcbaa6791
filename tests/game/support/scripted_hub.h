// The reward panels' hub in tests: gold and coins are paid as the basic hub pays them,
// adverts follow a scripted outcome, and everything the panels ask of the main screen is
// recorded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/rewards/reward_hub.h"

namespace game::testing {

// The hub of the tests: gold and coins are paid as the real hub pays them (BasicRewardHub);
// adverts follow `video`, and everything the panels ask of the main screen is recorded.
class ScriptedHub : public BasicRewardHub {
 public:
  enum class Video { Finish, Skip, Fail, NoAd };

  using BasicRewardHub::BasicRewardHub;

  Video video = Video::Finish;
  int videos = 0;
  int interstitials = 0;
  std::vector<std::string> sounds;
  std::vector<std::string> toasts;
  std::vector<std::string> opened;  // the panels a task's "go" opened, in order
  std::vector<int> boxesHanded;
  int revealShown = 0;
  bool revealVisible = false;
  bool barShown = false;
  bool taskPanelShown = true;
  FlyGiftInfo flyGift;

  void PlaySound(std::string_view clip) override { sounds.emplace_back(clip); }
  void ShowVideoAd(Action finished, Action skipped, Action failed) override {
    ++videos;
    switch (video) {
      case Video::Finish:
        if (finished) finished();
        break;
      case Video::Skip:
        if (skipped) skipped();
        break;
      case Video::Fail:
        if (failed) failed();
        break;
      case Video::NoAd:
        BasicRewardHub::ShowVideoAd(finished, skipped, failed);
        break;
    }
  }
  void ShowInterstitialAd() override { ++interstitials; }
  void ShowPopUps(const std::string& text) override {
    toasts.push_back(text);
    BasicRewardHub::ShowPopUps(text);
  }
  void AddLuckyDrawBox(int count) override {
    boxesHanded.push_back(count);
    BasicRewardHub::AddLuckyDrawBox(count);
  }
  void show_close_coins_goldsTextPanel(bool show) override { barShown = show; }
  void ShowLuckyBoxSpawnCar(int) override {
    ++revealShown;
    revealVisible = true;
  }
  void HideLuckyBoxSpawnCar() override { revealVisible = false; }
  void HideTaskPanel() override {
    taskPanelShown = false;
    opened.push_back("hide tasks");
  }
  void ShowLuckDraw() override { opened.push_back("wheel"); }
  void ShowStoreGoldsPage() override { opened.push_back("shop"); }
  void ShowSpeedUpPanel() override { opened.push_back("speed-up"); }
  void ShowClawMachinePanel() override { opened.push_back("claw machine"); }
  FlyGiftInfo FlyGift() const override { return flyGift; }
};

}  // namespace game::testing
