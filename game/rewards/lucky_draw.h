// The lucky wheel on its panel.
//
// Each spin costs one rewarded video. The server picks the winning slot and keeps the count of
// spins; the wheel runs a light around its ring of lamps that speeds up, makes at least two
// laps, slows down and stops on the server's slot, then shows the reward and pays it on a
// tap: gold at once, coins worth a multiple of the board's earnings per second, or a red luck
// box that the main screen receives when the wheel closes. Every second claim on a device is
// followed by an interstitial advert (the count is kept in the stored setting "LuckDrawTimes").
//
// The hub fills the slot pictures and names and shows the panel; the component starts its
// opening each time the panel becomes visible.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/protected.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class LuckyDraw : public engine::Cloneable<LuckyDraw> {
 public:
  static constexpr std::string_view kLuckDrawTimes = "LuckDrawTimes";
  // Reward kinds of a slot.
  static constexpr int kRedBox = 2;
  static constexpr int kCoins = 3;

  // ---- set in the scene ----
  // Spin and close. StartBtn has a child "Num" (text label) with the counts.
  engine::WeakRef<engine::Button> StartBtn;
  engine::WeakRef<engine::Button> CloseBtn;
  // The dimmed background.
  engine::WeakRef<engine::Image> bg;
  // The wheel (its children "<slot index>/Image" are the slot pictures) and the glow above it
  // (children "Light1", "Light2" and "Image").
  engine::WeakRef<engine::GameObject> LuckyDrawBg;
  engine::WeakRef<engine::GameObject> GoldsLight;
  // The lamps of the ring, one per slot, in slot order.
  std::vector<engine::WeakRef<engine::GameObject>> TurnTable_SelectBG;
  // The wheel's own reward panel (itself a button), its picture and texts.
  engine::WeakRef<engine::GameObject> GoldsRewardPanel;
  engine::WeakRef<engine::Image> GoldsRewardImage;
  engine::WeakRef<engine::Text> TitleText;
  engine::WeakRef<engine::Text> RewardText;

  // ---- state ----
  // Rest heights, recorded when the component wakes.
  float LuckyDrawBgPosY = 0.0f;
  float GoldsLightPosY = 0.0f;
  // Red luck boxes won since the panel opened.
  engine::ProtectedInt LuckBoxNum = 0;
  // A spin is running: start and close are ignored.
  bool isTurning = false;
  // Step time of the running light, full laps, slowing down, stopped, total time run.
  float Speedtime = 0.5f;
  int TurnsNum = 0;
  bool DuceSpeed = false;
  bool stopTurn = false;
  float time = 0.0f;

  // The start button's action.
  void TurnTableLottery();
  // The spin request and the start of the running light.
  engine::Routine StartTurnRequest();
  // The running light from lamp i until it stops on lamp LottertNum, then the reward.
  engine::Routine Turn(int i, int LottertNum);
  // Shows the wheel's reward panel; a tap plays the click sound and runs `action`.
  void ShowGoldsRewardPanel(const std::string& Title, const std::string& Reward,
                            std::function<void()> action, int RewardType);
  // The claim of the reward shown.
  void Claim();
  // The close button's action: hands over the boxes and hides the wheel.
  engine::Routine close();
  void Close();
  // The drop-in and lift-out motions of the panel.
  void AniDown();
  void AniUp();

  // The lamp lit now, or -1.
  int LitLamp() const;
  // The label of the start button: "(" used "/" allowed ")".
  std::string CountText() const;

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void Bind();
  void SetLamp(int index, bool on);
  void ShowReward(int lamp);
  void PlayClip(std::string_view clip);
  void RefreshCount();

  engine::RoutineHandle request_;
  engine::Vec3 reward_image_rest_{};
  bool bound_ = false;
  int reward_type_ = 0;
};

}  // namespace game
