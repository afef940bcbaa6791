// The hub of the main screen.
//
// One scene singleton that owns the main-screen controls and the top-level panels (all of
// them scene objects that the main scene sets here; none is created by code), wires every
// main-screen button to its operation, keeps the coin, gold and coins-per-second displays,
// shows the one-line toast and the gold reward panel, runs the speed-up countdown and
// implements the shared close button through which every full-screen panel is closed, each
// close step re-arming the button for the panel below.
//
// Every coin change of the game passes through the hub: whoever changes the balance
// dispatches "coinChage_event" with the signed BigNum change and the hub adds it to
// Controller.Coins; "SecondCoins_event" carries the change of the board's total earnings per
// second (AllCarSenondEarns).
//
// API other areas use:
//   showPopUps(text)               toast for 1 s (a second toast while one shows is dropped)
//   KBM(amount)                    the short display text of a coin amount
//   ShowGoldsRewardPanel(title, reward, action, type) / CloseGoldsRewardPanel()
//   CloseUIEvents(ClosePanelEvent, action)  arms the shared close button
//   Show_ClosePanel(object)        toggles a panel
//   show_close_coins_goldsTextPanel(bool)   the coin and gold bar above full-screen panels
//   UpdateGoldsText(delay, gold) / UpdateMainCoinsText(delay, coins)  delayed payments
//   UIPanelActive()                true while a blocking panel is open (cars ignore drags)
//   GoAccount(), ShowLuckDraw(), AddLuckyDrawBox(n), BuyCar(...), ...
// Calls into panels that other areas build go through `hooks` (below): each area's panel
// builder sets the hooks of its panel; an unset hook does nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "game/core/bignum_bridge.h"

namespace game {

class ParkingSpace;
class MergeUpgradePanel;
class CurCarUpNextCar;
class AllCarUpLevel;
class StoreManager;
class SpeedUpPanel;
class MoveBg;

// What the shared close button does next.
enum class ClosePanelEvent : int {
  CloseStore = 0,
  CloseTask = 1,
  CloseMergeUpgrade = 2,
  ClosePersonalCenter = 3,
  CloseMyPurse = 4,
  CloseConversionSelect = 5,
  CloseConversionPlatform = 6,
  CloseConversionRecoads = 7,
  CloseInviteFriends = 8,
  CloseInviteFriends2 = 9,
  CloseContactUs = 10,
  CloseAboutUs = 11,
  CloseClawMachine = 12,
};

class UIManager : public engine::SceneSingleton<UIManager> {
 public:
  using Action = std::function<void()>;

  // Calls into the panels of other areas; set by their panel builders.
  struct Hooks {
    // Personal centre: refresh its texts.
    Action personalCenterUpdateInfo;
    // Conversion centre: the select page / the platform page slide up (closing) or down.
    std::function<void(bool)> conversionSelectAniUp;
    std::function<void(bool)> conversionPlatformAniUp;
    Action conversionSelectAniDown;
    Action conversionPlatformAniDown;
    // Invitations: select the share page.
    Action inviteSelectSharePage;
    // Tasks: build the task list.
    Action taskCreateTasks;
    // Lucky wheel: load the eight segment pictures (asked once, the first time it opens).
    Action luckyDrawLoadPictures;
    // The device's statistics library ("updateLevel").
    std::function<void(int level)> reportLevel;
    // The notch height of the screen (the device bridge); 0 without one.
    std::function<int()> notchHeight;
    // Quits the application (the engine's Quit when unset).
    Action quitApplication;
  };
  Hooks hooks;

  // ---- main-screen controls ----
  engine::WeakRef<engine::Button> BuyBtn;
  engine::WeakRef<engine::Image> BuyCarImage;
  engine::WeakRef<engine::Text> BuyCarIndexText;
  engine::WeakRef<engine::Text> BuyBtnCoinText;
  engine::WeakRef<MergeUpgradePanel> mergeUpgradePanel;
  engine::WeakRef<engine::Button> _4sStoreBtn;
  engine::WeakRef<engine::GameObject> _4sStorePanel;
  engine::WeakRef<engine::Text> MainCoinsText;
  engine::WeakRef<engine::Text> MainGoldsText;
  engine::WeakRef<engine::Text> AddCoinsText;
  engine::WeakRef<engine::GameObject> CurCar_UP_NextCarPanel;
  engine::WeakRef<engine::GameObject> AllCarUPPanel;
  engine::WeakRef<engine::Button> TaskButton;
  engine::WeakRef<engine::GameObject> TaskPanel;
  engine::WeakRef<engine::Button> SpeedUPButton;
  engine::WeakRef<engine::Text> SpeedUPTimes;
  engine::WeakRef<engine::GameObject> SpeedUPing;
  engine::WeakRef<engine::Text> SpeedUPingTimes;
  engine::WeakRef<engine::GameObject> SpeedUPPanel;
  engine::WeakRef<engine::Button> Buy_SpeedUPButton;
  engine::WeakRef<engine::Button> watchVideo_SpeedUPButton;
  engine::WeakRef<engine::Button> Close_SpeedUPButton;
  engine::WeakRef<engine::Text> SpeedUPPanelTimes;
  engine::WeakRef<engine::Slider> SpeedUPPanelSlider;
  engine::WeakRef<engine::Button> SetButton;
  engine::WeakRef<engine::Button> CloseSetPanelButton;
  engine::WeakRef<engine::GameObject> SetPanel;
  engine::WeakRef<engine::GameObject> Coins_Golds_TextPanel;
  engine::WeakRef<engine::Text> UI_CoinsText;
  engine::WeakRef<engine::Text> UI_GoldsText;
  engine::WeakRef<engine::Button> CloseUIPanelBtn;
  engine::WeakRef<engine::GameObject> GoldsRewardPanel;
  engine::WeakRef<engine::Text> GRP_TitleText;
  engine::WeakRef<engine::Text> GRP__RewardText;
  engine::WeakRef<engine::Button> GRP__GoAccountBtn;
  engine::WeakRef<engine::Image> GRP__ReawardImage;
  std::shared_ptr<const engine::Sprite> GRP__ReawardDefaultSprite;
  engine::WeakRef<engine::Button> PersonalBtn;
  engine::WeakRef<engine::GameObject> PersonalCenterPanel;
  engine::WeakRef<engine::GameObject> MyPursePanel;
  engine::WeakRef<engine::GameObject> ConversionCenterPanel;
  engine::WeakRef<engine::GameObject> ConversionSelectPanel;
  engine::WeakRef<engine::GameObject> ConversionPlrformPanel;
  engine::WeakRef<engine::GameObject> ConversionRecoadPanel;
  // The personal centre's invitation, contact and about pages.
  engine::WeakRef<engine::GameObject> InviteFriendsPanel;
  engine::WeakRef<engine::GameObject> ContactUsPanel;
  engine::WeakRef<engine::GameObject> AboutUsPanel;
  engine::WeakRef<engine::GameObject> LuckyDrawPanel;
  engine::WeakRef<engine::Button> LuckyDrawBtn;
  engine::WeakRef<engine::GameObject> LuckyDrawFlyBox;
  engine::WeakRef<engine::GameObject> OfflineRevenuePanel;
  engine::WeakRef<engine::GameObject> PopUps;
  engine::WeakRef<engine::Button> FacebookBtn;
  engine::WeakRef<engine::Button> NoticeBtn;
  engine::WeakRef<engine::GameObject> NoticeHint;
  engine::WeakRef<engine::GameObject> RedLuckBox;
  engine::WeakRef<engine::GameObject> BoxNumText;
  engine::WeakRef<engine::GameObject> LuckyBoxSpawnCar;
  engine::WeakRef<engine::Text> TitleText;
  engine::WeakRef<engine::Slider> TitleSlider;
  engine::WeakRef<engine::GameObject> ClawMachinePanel;
  engine::WeakRef<engine::Button> ClawMachineBtn;
  engine::WeakRef<engine::Button> ClickGetCoin;
  engine::WeakRef<engine::GameObject> particleSystem;
  engine::Template ClickCoinsTextAni;
  engine::WeakRef<engine::GameObject> TextTemplateParent;
  engine::WeakRef<engine::Button> ExitBtn;
  // Elements moved down on screens with a notch.
  std::vector<engine::WeakRef<engine::GameObject>> transforms;

  // The scrolling background: its per-area pictures and title keys.
  engine::WeakRef<MoveBg> moveBg;
  // The title keys of the six areas, used when the scene gives the background none.
  static std::vector<std::string> DefaultAreaNames() {
    return {"Area1", "Area2", "Area3", "Area4", "Area5", "Area6"};
  }

  // ---- state ----
  int Coins_Golds_TextPanel_SiblingIndex = 0;
  // Sum of the per-second earnings of all cars on the board.
  BigNum AllCarSenondEarns;
  int isScreenFlowSea = -1;
  engine::Vec2 pos{};
  bool isShowLuckDraw = false;
  bool isclick = false;
  // The event the shared close button performs next (for diagnostics and tests).
  ClosePanelEvent armedEvent = ClosePanelEvent::CloseStore;
  bool armedWithAction = false;

  // ---- operations ----
  void initUIEvents();
  void RemoveUiEvents();
  void BuyCar(int buyId, bool inStore, bool isFree, Action Successaction);
  void CheckAndSpawnNewCar(int index, bool hasBox, bool isFree, Action Successaction);
  // The toast for 1 s (a routine of the hub).
  void showPopUps(const std::string& TEXT);
  void ShowFlyGitTime_task(const std::string& s) { showPopUps(s); }
  // Toggles the object's visibility.
  static void Show_ClosePanel(engine::GameObject* object);
  void CloseUIEvents(ClosePanelEvent event, Action action);
  void show_close_coins_goldsTextPanel(bool isshow);
  void UpdateGoldsText(float time, int reward);
  void UpdateMainCoinsText(float time, BigNum reward);
  void ShowGoldsRewardPanel(const std::string& Title, const std::string& Reward, Action action,
                            int RewardType);
  void CloseGoldsRewardPanel();
  void GoAccount();
  // Shows or hides the bar's "Panel/InviteBg", the full-screen backdrop of the invitation
  // panel. Shown, the invitation panel is put right after the bar in drawing order, so that it
  // is drawn over its backdrop (the panel leaves the bar's controls free).
  void ShowInviteBg(bool shown);
  void ShowLuckDraw();
  void AddLuckyDrawBox(int BoxNum);
  void showMergeUpgradePanel(int index);
  void ShowCurCar_Up_NextCarPanel(int index, ParkingSpace* space);
  void ShowAllCarUpPanel(int index);
  bool UIPanelActive() const;
  void UpdateUIText();
  void SetMovebg_TitleSlider();
  static std::string KBM(const BigNum& amount);
  static std::string GetTime(float seconds);
  void ShowTaskPoint();
  void ExitGame();
  // The speed-up by video and the use routine (type 1 = video, 2 = gold).
  void watchVideo_SpeedUP();
  engine::Routine Use_SpeedUP(int type);
  // The tap-for-coins cycle.
  void ClickGetCoins();

  // The burst of icons toward a balance label (its parent plays "TextAni" on arrival).
  void startGoldsAni(engine::GameObject* target, bool coins);
  // Shows / hides the request wait panel.
  void ShowWaitPanel();
  void HideWaitPanel();

  // The localized text of a key.
  std::string Text(std::string_view key) const;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void WireButton(const engine::WeakRef<engine::Button>& button, Action action);
  void WireButton(engine::GameObject* object, Action action);
  void UnwireAll();
  void UnsubscribeEvents();
  void PerformClose(ClosePanelEvent event);
  void ShowBuyCar(int id);
  void RefreshRedBox();
  engine::Routine ShowPopUpsRoutine(std::string text);
  engine::Routine SpeedCountdown();
  engine::Routine NoticeHintRoutine();
  engine::Routine ShowLuckDrawRoutine();
  engine::Routine AddLuckyDrawBoxRoutine(int n);
  engine::Routine OpenRedBoxRoutine();
  engine::Routine TaskPanelRoutine();
  engine::Routine InvitePanelRoutine();
  engine::Routine ClickGetCoinRoutine();

  engine::EventManager::event_handler coin_handler_;
  engine::EventManager::event_handler second_handler_;
  bool subscribed_ = false;
  bool countdown_started_ = false;
  engine::RoutineHandle pending_close_;
  std::vector<engine::WeakRef<engine::Button>> wired_;
};

}  // namespace game
