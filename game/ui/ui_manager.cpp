/*
 * Runs the main screen's hub: it wires the buttons, keeps the money labels current, opens and
 * closes the panels, and carries out purchases, red luck boxes and speed-ups. initUIEvents sets
 * all this up; coin payments depend on it, because they travel as CoinChange events and its
 * handler is what adds them to the balance. Panels with the shared close button go through
 * CloseUIEvents, which arms one step, and PerformClose, which runs it and may arm the step for the
 * panel underneath. Actions that need the server are coroutines: they mark the request as
 * Communicating, send it and wait for that state to change. Use_SpeedUP adds speed-up time and the
 * endless SpeedCountdown takes it away.
 */
#include "game/ui/ui_manager.h"

#include <any>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/localization.h"
#include "engine/tween.h"
#include "game/board/all_car_up_level.h"
#include "game/board/car.h"
#include "game/board/cur_car_up_next_car.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/game_events.h"
#include "game/core/user_data.h"
#include "game/economy/speed_up_panel.h"
#include "game/economy/store_manager.h"
#include "game/net/communication_center.h"
#include "game/net/reminder.h"
#include "game/numbers/number_extension.h"
#include "game/platform/ads_manager.h"
#include "game/ui/golds_ani.h"
#include "game/ui/guide_manager.h"
#include "game/ui/move_bg.h"
#include "game/ui/music_manager.h"

namespace game {

namespace {

// Does nothing when the object, its animator or the clip is missing, or when the object is
// inactive in the hierarchy. Callers must therefore activate a panel before playing its opening
// clip and play the closing clip before hiding it.
void PlayClip(engine::GameObject* object, std::string_view clip) {
  if (object == nullptr) return;
  if (auto* animator = object->GetComponent<engine::Animator>()) {
    if (animator->HasClip(clip) && object->activeInHierarchy()) animator->Play(clip);
  }
}

void SetActive(engine::GameObject* object, bool on) {
  if (object != nullptr) object->SetActive(on);
}

// Reads the object's own flag, so a panel counts as active even while one of its parents is
// hidden.
bool IsActive(const engine::GameObject* object) {
  return object != nullptr && object->activeSelf();
}

void SetText(engine::Text* label, std::string text) {
  if (label != nullptr) label->SetText(std::move(text));
}

// The first text label among the object's descendants (the object itself included).
engine::Text* FirstText(engine::GameObject* object) {
  return object != nullptr ? object->GetComponentInChildren<engine::Text>(true) : nullptr;
}

MusicManager& Music(engine::Engine& engine) {
  return MusicManager::Instance(engine);
}

}  // namespace

std::string UIManager::Text(std::string_view key) const {
  return engine().Service<engine::Localization>().Get(key);
}

void UIManager::ShowWaitPanel() {
  CommunicationCenter::Instance(engine()).ShowWaitPanel();
}

// Uses Existing, so hiding is a no-op when there is no centre.
void UIManager::HideWaitPanel() {
  if (auto* center = CommunicationCenter::Existing(engine())) center->HideWaitPanel();
}

// ---------------------------------------------------------------------------------------------
// Creation and wiring

void UIManager::Awake() {
  SceneSingleton<UIManager>::Awake();
  // The notch offset: elements listed in `transforms` move down by the notch height.
  isScreenFlowSea = hooks.notchHeight ? hooks.notchHeight() : 0;
  if (isScreenFlowSea > 0) {
    for (const auto& ref : transforms) {
      if (engine::GameObject* object = ref.get()) {
        engine::Vec3 p = object->localPosition();
        // A smaller y is lower on the screen: with a notch of 44, an element at y 900 goes to 856.
        // The shift is relative, so running it twice would move the elements twice.
        p.y -= static_cast<float>(isScreenFlowSea);
        object->SetLocalPosition(p);
      }
    }
  }
}

// Each wired button is remembered in wired_ so that UnwireAll can find it again. The reference is
// weak because a button may be destroyed before that. Wiring one button twice makes a click run
// both actions.
void UIManager::WireButton(const engine::WeakRef<engine::Button>& button, Action action) {
  engine::Button* b = button.get();
  if (b == nullptr) return;
  b->onClick.AddListener(std::move(action));
  wired_.push_back(button);
}

void UIManager::WireButton(engine::GameObject* object, Action action) {
  if (object == nullptr) return;
  if (auto* b = object->GetComponent<engine::Button>()) {
    WireButton(engine::WeakRef<engine::Button>(b), std::move(action));
  }
}

// Removes all listeners of each remembered button, including those other code added to it. Such
// code has to add its own again after initUIEvents or RemoveUiEvents.
void UIManager::UnwireAll() {
  for (const auto& ref : wired_) {
    if (engine::Button* b = ref.get()) b->onClick.RemoveAllListeners();
  }
  wired_.clear();
}

// May be called again: the old button listeners go first and the event handlers are dropped before
// new ones are made, so a repeat does not double clicks or payments. The countdown has its own
// guard for the same reason.
void UIManager::initUIEvents() {
  UnwireAll();
  auto& controller = Controller::Instance(engine());
  auto& ads = AdsManager::Instance(engine());

  // 1. The shop and the quick-buy button.
  WireButton(_4sStoreBtn, [this, &ads] {
    Music(engine()).playClickSound();
    Show_ClosePanel(_4sStorePanel.get());
    show_close_coins_goldsTextPanel(true);
    CloseUIEvents(ClosePanelEvent::CloseStore, nullptr);
    ads.HideBannerAds();
  });
  // BuyCarId is read when the button is clicked, not when it is wired, so a later change of the
  // offered car takes effect. BuyCar may still replace it with BuyCarRangId.
  WireButton(BuyBtn,
             [this] { BuyCar(Controller::Instance(engine()).BuyCarId, false, false, nullptr); });
  // 2. The quick-buy button shows BuyCarId.
  ShowBuyCar(controller.BuyCarId);

  // 3. Task dot, task, speed-up, settings, reward panel and go-to-account buttons.
  ShowTaskPoint();
  WireButton(TaskButton, [this] { StartCoroutine(TaskPanelRoutine()); });
  // Shared by the idle button and the running display, so that more time can be bought while a
  // speed-up is still active.
  auto openSpeedUp = [this] {
    Music(engine()).playClickSound();
    Show_ClosePanel(SpeedUPPanel.get());
    PlayClip(SpeedUPPanel.get(), "OpenSpeedUpPanel");
  };
  WireButton(SpeedUPButton, openSpeedUp);
  WireButton(SpeedUPing.get(), openSpeedUp);
  WireButton(Close_SpeedUPButton, [this] {
    Music(engine()).playClickSound();
    PlayClip(SpeedUPPanel.get(), "CloseSpeedUpPanel");
    // The panel has to stay active while its closing clip plays, so the toggle that hides it waits
    // 0.383 seconds.
    engine::Timer::Schedule(this, 0.383f, [this] { Show_ClosePanel(SpeedUPPanel.get()); });
  });
  WireButton(Buy_SpeedUPButton, [this] {
    Music(engine()).playClickSound();
    StartCoroutine(Use_SpeedUP(2));
  });
  WireButton(watchVideo_SpeedUPButton, [this] { watchVideo_SpeedUP(); });
  WireButton(SetButton, [this] {
    Music(engine()).playClickSound();
    Show_ClosePanel(SetPanel.get());
    PlayClip(SetPanel.get(), "OpenSetPanel");
  });
  WireButton(CloseSetPanelButton, [this] {
    Music(engine()).playClickSound();
    PlayClip(SetPanel.get(), "CloseSetPanel");
    engine::Timer::Schedule(this, 0.383f, [this] { Show_ClosePanel(SetPanel.get()); });
  });
  WireButton(GoldsRewardPanel.get(), [this] { CloseGoldsRewardPanel(); });
  WireButton(GRP__GoAccountBtn, [this] {
    Music(engine()).playClickSound();
    // The reward panel is not deactivated here. When the personal centre closes over the merge or
    // wheel panel, PerformClose plays "GoldsRewardEffectShow" to bring it back.
    PlayClip(GoldsRewardPanel.get(), "GoldsRewardEffectClose");
    GoAccount();
  });

  // 4. The two events; a zero change fills both labels.
  UnsubscribeEvents();
  // The one place in this file that changes Coins. Senders dispatch a signed difference, not a new
  // total: with 120 coins a change of -50 leaves 70. Adding to Coins before dispatching would
  // count the amount twice.
  coin_handler_ = events::Handler(engine(), events::CoinChange, [this](const BigNum& change) {
    Controller* c = Controller::Existing(engine());
    if (c == nullptr) return;
    c->Coins += change;
    if (engine::Text* label = MainCoinsText.get()) {
      label->SetText(KBM(c->Coins));
      PlayClip(&label->gameObject(), "TextAni");
    }
  });
  // The event carries a change in the income per second, which is summed in AllCarSenondEarns.
  // ClickGetCoins pays out that same sum.
  second_handler_ = events::Handler(engine(), events::SecondCoins, [this](const BigNum& change) {
    AllCarSenondEarns += change;
    SetText(AddCoinsText.get(), "+" + KBM(AllCarSenondEarns) + "/s");
  });
  events::Listen(engine(), events::CoinChange, coin_handler_);
  events::Listen(engine(), events::SecondCoins, second_handler_);
  subscribed_ = true;
  // Adding zero leaves both sums alone but makes the handlers write their labels. This has to
  // follow the Listen calls, or nobody would receive it.
  events::Dispatch(engine(), events::CoinChange, BigNum(0));
  events::Dispatch(engine(), events::SecondCoins, BigNum(0));

  // 5. The speed-up displays.
  SetText(SpeedUPTimes.get(), std::to_string(static_cast<int>(controller.SpeedUPTimes)));
  SetText(SpeedUPingTimes.get(), "");
  SetText(SpeedUPPanelTimes.get(), "");
  // A speed-up may already be running when the hub is set up, so its display, effect and music are
  // resumed here without charging time or golds.
  if (controller.is_SpeedUP) {
    if (auto* b = SpeedUPButton.get()) b->gameObject().SetActive(false);
    SetActive(SpeedUPing.get(), true);
    SetText(SpeedUPingTimes.get(), GetTime(static_cast<float>(controller.SpeedUpingTime)));
    SetText(SpeedUPPanelTimes.get(),
            Text("duration") + GetTime(static_cast<float>(controller.SpeedUpingTime)));
    controller.StartCoroutine(controller.InsSpeedEffect());
    Music(engine()).playUpSpeedBg();
  } else {
    if (auto* b = SpeedUPButton.get()) b->gameObject().SetActive(true);
    SetActive(SpeedUPing.get(), false);
  }
  // 6. One countdown for the hub's whole life.
  if (!countdown_started_) {
    // The flag is set only if the coroutine really started, so a failed start is tried again on
    // the next call. Two countdowns at once would take two seconds off the time per second.
    countdown_started_ = static_cast<bool>(StartCoroutine(SpeedCountdown()));
  }

  // 7. Personal centre, the bar's drawing order, the wheel.
  WireButton(PersonalBtn, [this] { GoAccount(); });
  if (engine::GameObject* bar = Coins_Golds_TextPanel.get()) {
    // GoAccount moves the bar in the drawing order, and PerformClose puts it back to this index.
    Coins_Golds_TextPanel_SiblingIndex = bar->GetSiblingIndex();
  }
  WireButton(LuckyDrawBtn, [this] { ShowLuckDraw(); });

  // 8. The social login button.
  if (engine::Button* fb = FacebookBtn.get()) {
    // The login button is offered only until the account state is LoginSuccess; its listener is
    // not even added after that.
    if (UserData::Of(engine()).AccountState == AccountState::LoginSuccess) {
      fb->gameObject().SetActive(false);
    } else {
      fb->gameObject().SetActive(true);
      WireButton(FacebookBtn, [this] {
        Music(engine()).playClickSound();
        auto& c = Controller::Instance(engine());
        c.StartCoroutine(c.LoginSaveGame());
      });
    }
  }

  // 9. The offline revenue panel decides itself whether it has anything to offer.
  SetActive(OfflineRevenuePanel.get(), true);

  // 10. The red luck box.
  WireButton(RedLuckBox.get(), [this] {
    Music(engine()).playOpenBoxSound();
    StartCoroutine(OpenRedBoxRoutine());
  });
  RefreshRedBox();

  // 11. The notice button and its hint.
  WireButton(NoticeBtn, [this] { StartCoroutine(InvitePanelRoutine()); });
  StartCoroutine(NoticeHintRoutine());

  // 12. The area title.
  if (engine::Slider* slider = TitleSlider.get()) slider->SetRange(0, 20);
  SetMovebg_TitleSlider();

  // 13. The claw machine and tap-for-coins.
  WireButton(ClawMachineBtn, [this, &ads] {
    auto& c = Controller::Instance(engine());
    // Indices count from 0, so index 9 is the car shown as level 10. Update uses the same limit
    // for the "locked" mark; change both together.
    if (c.UnclockedMaxIndex < 9) {
      showPopUps(Text("Level10ToUnlock"));
    } else {
      Music(engine()).playClickSound();
      Show_ClosePanel(ClawMachinePanel.get());
      show_close_coins_goldsTextPanel(true);
      CloseUIEvents(ClosePanelEvent::CloseClawMachine, nullptr);
    }
    ads.HideBannerAds();
  });
  WireButton(ClickGetCoin, [this] { ClickGetCoins(); });
  WireButton(ExitBtn, [this] { ExitGame(); });
}

// Undoes the wiring and the event subscriptions. Coroutines already running, such as the
// countdown, are not stopped here.
void UIManager::RemoveUiEvents() {
  UnwireAll();
  UnsubscribeEvents();
}

// The flag makes repeated calls harmless: the handlers are removed once, and not at all if they
// were never registered.
void UIManager::UnsubscribeEvents() {
  if (!subscribed_) return;
  events::Unlisten(engine(), events::CoinChange, coin_handler_);
  events::Unlisten(engine(), events::SecondCoins, second_handler_);
  subscribed_ = false;
}

// Both handlers capture this object, so a coin event dispatched after its destruction would call
// into a dead hub if they stayed registered.
void UIManager::OnDestroy() {
  UnsubscribeEvents();
}

void UIManager::Update() {
  engine::Input& input = engine().input();
  // A press elsewhere than on the notice button hides its hint.
  if (input.GetMouseButtonDown()) {
    engine::GameObject* pressed = input.pressedObject();
    engine::GameObject* notice = NoticeBtn.get() ? &NoticeBtn.get()->gameObject() : nullptr;
    // A press that hits no object also counts as elsewhere, and so does any press when there is no
    // notice button.
    if (notice == nullptr || pressed == nullptr || !pressed->IsChildOf(notice)) {
      SetActive(NoticeHint.get(), false);
    }
  }
  if (engine::Button* claw = ClawMachineBtn.get()) {
    if (engine::GameObject* locked = claw->gameObject().Find("locked")) {
      const bool want = Controller::Instance(engine()).UnclockedMaxIndex < 9;
      // Compared first because this runs each frame; the mark is touched only when its state has
      // to change.
      if (locked->activeSelf() != want) locked->SetActive(want);
    }
  }
  // Golds are changed directly, for example in UpdateGoldsText and Use_SpeedUP, without an event
  // like that for coins. The label is therefore polled here and rewritten only when its text
  // differs.
  if (engine::Text* gold = MainGoldsText.get()) {
    std::string text = std::to_string(static_cast<int>(Controller::Instance(engine()).Golds));
    if (gold->text() != text) gold->SetText(std::move(text));
  }
}

// ---------------------------------------------------------------------------------------------
// Buying

void UIManager::ShowBuyCar(int id) {
  auto& controller = Controller::Instance(engine());
  if (engine::Image* image = BuyCarImage.get()) image->SetSprite(controller.GetCarImage(id));
  SetText(BuyCarIndexText.get(), std::to_string(id + 1));
  SetText(BuyBtnCoinText.get(), KBM(controller.GetCurCarBuyCoins(id)));
}

void UIManager::UpdateUIText() {
  ShowBuyCar(Controller::Instance(engine()).BuyCarId);
}

void UIManager::BuyCar(int buyId, bool inStore, bool isFree, Action Successaction) {
  Music(engine()).playBuyCarSound();
  const auto& controller = Controller::Instance(engine());
  int id = buyId;
  // Outside the store the randomly drawn offer wins over the id passed in; -1 means none has been
  // drawn yet. In the store the player gets exactly the car chosen there.
  if (!inStore && controller.BuyCarRangId != -1) id = controller.BuyCarRangId;
  CheckAndSpawnNewCar(id, false, isFree, std::move(Successaction));
}

// Both refusals, too few coins and no free space, come before anything is changed, so a refused
// purchase costs nothing and does not call Successaction. A free car skips the coin check but
// still needs a space.
void UIManager::CheckAndSpawnNewCar(int index, bool /*hasBox*/, bool isFree, Action Successaction) {
  auto& controller = Controller::Instance(engine());
  // Kept from before the shop entry's level rises, so the amount charged is the amount that was
  // checked.
  const BigNum price = controller.GetCurCarBuyCoins(index);
  if (controller.Coins < price && !isFree) {
    showPopUps(Text("NotEnoughCoins!"));
    return;
  }
  ParkingSpace* space = ParkingManager::Instance(engine()).GetEmptySpace();
  if (space == nullptr) {
    showPopUps(Text("NoMoreParkingSpace"));
    return;
  }
  controller.SpawnACar(index, space, false, false, nullptr, false, false);
  // The payment goes out as a negative change. A free car sends zero, which still refreshes the
  // coin label.
  events::Dispatch(engine(), events::CoinChange, isFree ? BigNum(0) : -price);
  auto& shop = UserData::Of(engine()).SSCO().listStoreCar;
  // The entry's level rises for free cars as well. The bounds check covers a shop list that is
  // shorter than the car index.
  if (shop && index >= 0 && static_cast<std::size_t>(index) < shop->size()) {
    (*shop)[static_cast<std::size_t>(index)].level += 1;
  }
  // A new offer is drawn when the current offer or the BuyCarId car was bought, or when there was
  // no offer; buying another car in the store keeps it. With BuyCarId 8 and r = 3 the offer
  // becomes 5. With BuyCarId 2 and r = 3 the result would be -1, so the offer stays at 2.
  if (index == controller.BuyCarId || index == controller.BuyCarRangId ||
      controller.BuyCarRangId == -1) {
    const int r = engine().random().Range(0, 6);
    const int next = controller.BuyCarId - r;
    controller.BuyCarRangId = next < 0 ? static_cast<int>(controller.BuyCarId) : next;
  }
  ShowBuyCar(controller.BuyCarRangId);
  if (Successaction) Successaction();
  if (controller.isGuide) {
    if (GuideManager* guide = GuideManager::Existing(engine())) guide->CarBought();
  }
}

// ---------------------------------------------------------------------------------------------
// Toast, panels, the bar and the delayed payments

void UIManager::showPopUps(const std::string& TEXT) {
  StartCoroutine(ShowPopUpsRoutine(TEXT));
}

// Only one message is shown at a time: a text that arrives while the toast is visible is dropped,
// not queued. The text is taken by value because the routine outlives the caller's string.
engine::Routine UIManager::ShowPopUpsRoutine(std::string text) {
  engine::GameObject* panel = PopUps.get();
  if (panel == nullptr || panel->activeSelf()) co_return;
  panel->SetActive(true);
  SetText(FirstText(panel), std::move(text));
  PlayClip(panel, "PopUpsAni");
  co_await engine::seconds(1.0);
  SetActive(PopUps.get(), false);
}

// This is a toggle, not a setter. Calling it to open a panel that is already open closes it, so
// callers rely on knowing the current state.
void UIManager::Show_ClosePanel(engine::GameObject* object) {
  if (object != nullptr) object->SetActive(!object->activeSelf());
}

void UIManager::show_close_coins_goldsTextPanel(bool isshow) {
  engine::GameObject* bar = Coins_Golds_TextPanel.get();
  if (bar == nullptr) return;
  // The labels are filled only when the bar goes from hidden to shown. If it is already up, the
  // call returns early and leaves them as they are.
  if (isshow) {
    if (bar->activeSelf()) return;
    bar->SetActive(true);
    auto& controller = Controller::Instance(engine());
    SetText(UI_CoinsText.get(), KBM(controller.Coins));
    SetText(UI_GoldsText.get(), std::to_string(static_cast<int>(controller.Golds)));
  } else if (bar->activeSelf()) {
    bar->SetActive(false);
  }
}

// The golds are added when the timer fires, not at the call, so a balance read in the meantime
// does not include the reward.
void UIManager::UpdateGoldsText(float time, int reward) {
  engine::Timer::Schedule(this, time, [this, reward] {
    auto& controller = Controller::Instance(engine());
    controller.Golds += reward;
    SetText(UI_GoldsText.get(), std::to_string(static_cast<int>(controller.Golds)));
  });
}

// Sends the delayed reward as a CoinChange event, so the balance and the main label are updated
// together by the handler. Do not add the reward to Coins as well.
void UIManager::UpdateMainCoinsText(float time, BigNum reward) {
  engine::Timer::Schedule(
      this, time, [this, reward] { events::Dispatch(engine(), events::CoinChange, reward); });
}

void UIManager::ShowGoldsRewardPanel(const std::string& Title, const std::string& Reward,
                                     Action action, int RewardType) {
  // RewardType selects nothing but the sound here; the picture and the texts do not depend on it.
  if (RewardType == 2) {
    Music(engine()).playGetRewardLuckBoxSound();
  } else {
    Music(engine()).playGetRewardSound();
  }
  engine::GameObject* panel = GoldsRewardPanel.get();
  if (panel == nullptr) return;
  panel->SetActive(true);
  SetText(GRP_TitleText.get(), Title);
  SetText(GRP__RewardText.get(), Reward);
  if (auto* button = panel->GetComponent<engine::Button>()) {
    // The panel itself is the button. This replaces its previous listener, including the
    // CloseGoldsRewardPanel one from initUIEvents, so the action passed in has to close the panel.
    // With an empty action a tap makes only the click sound.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([this, action = std::move(action)] {
      Music(engine()).playClickSound();
      if (action) action();
    });
  }
  if (engine::Image* image = GRP__ReawardImage.get()) {
    // Each showing resets the picture to the default sprite at its natural size. A caller that
    // wants another picture must set it after this call.
    image->SetSprite(GRP__ReawardDefaultSprite);
    image->SetNativeSize();
  }
}

// The reward can lie over the merge panel, which is closed along with it, or over the wheel, which
// stays open and gets its particle clip again.
void UIManager::CloseGoldsRewardPanel() {
  Music(engine()).playClickSound();
  SetActive(GoldsRewardPanel.get(), false);
  if (MergeUpgradePanel* merge = mergeUpgradePanel.get()) {
    if (merge->gameObject().activeSelf()) merge->gameObject().SetActive(false);
  }
  if (IsActive(LuckyDrawPanel.get())) PlayClip(LuckyDrawPanel.get(), "LuckyDrawParticleOpen");
}

// ---------------------------------------------------------------------------------------------
// The shared close button

void UIManager::CloseUIEvents(ClosePanelEvent event, Action action) {
  engine::Button* close = CloseUIPanelBtn.get();
  // What was armed is recorded even when there is no close button, and before the listener itself
  // is in place.
  armedEvent = event;
  armedWithAction = static_cast<bool>(action);
  if (close == nullptr) return;
  close->onClick.RemoveAllListeners();
  // The listener is added on a later frame, so that the click that armed the button (when it
  // is this very button) does not also run the new step. Arming again before that frame
  // replaces the pending listener: the button never carries two steps.
  engine::WeakRef<engine::Button> target(close);
  pending_close_.Stop();
  pending_close_ = engine::Timer::Schedule(this, 0.0f, [this, target, event, action] {
    engine::Button* button = target.get();
    if (button == nullptr) return;
    button->onClick.RemoveAllListeners();
    // An action takes the place of the standard step: the button then only clicks and runs it,
    // without PerformClose and without showing banner ads again. An action that leaves a panel has
    // to see to both itself.
    if (action) {
      button->onClick.AddListener([this, action] {
        Music(engine()).playClickSound();
        action();
      });
    } else {
      button->onClick.AddListener([this, event] {
        Music(engine()).playClickSound();
        // The counterpart of HideBannerAds in the code that opens these panels.
        AdsManager::Instance(engine()).ShowBannerAds();
        PerformClose(event);
      });
    }
  });
}

// Closes one level and, if a panel remains underneath that needs the button, arms the step for it.
// From the platform panel the steps are CloseConversionPlatform, CloseConversionSelect,
// CloseMyPurse and ClosePersonalCenter. A step that returns to the main screen arms nothing and
// hides the bar.
void UIManager::PerformClose(ClosePanelEvent event) {
  auto arm = [this](ClosePanelEvent next) { CloseUIEvents(next, nullptr); };
  engine::GameObject* bar = Coins_Golds_TextPanel.get();
  engine::GameObject* personal = PersonalCenterPanel.get();
  engine::GameObject* merge =
      mergeUpgradePanel.get() ? &mergeUpgradePanel.get()->gameObject() : nullptr;
  switch (event) {
    case ClosePanelEvent::CloseStore:
      show_close_coins_goldsTextPanel(false);
      if (engine::GameObject* store = _4sStorePanel.get()) {
        // The store goes back to its car page while it is still active, so it opens on that page
        // next time.
        if (auto* manager = store->GetComponent<StoreManager>()) manager->showStoreCarPanel();
      }
      SetActive(_4sStorePanel.get(), false);
      break;
    case ClosePanelEvent::CloseTask:
      ShowTaskPoint();
      show_close_coins_goldsTextPanel(false);
      SetActive(TaskPanel.get(), false);
      break;
    case ClosePanelEvent::CloseMergeUpgrade:
      show_close_coins_goldsTextPanel(false);
      SetActive(merge, false);
      break;
    case ClosePanelEvent::ClosePersonalCenter:
      if (bar != nullptr) bar->SetSiblingIndex(Coins_Golds_TextPanel_SiblingIndex);
      // The personal centre may have been opened on top of another panel. Tasks and store use the
      // bar and the shared close button, so the bar stays up and their own step is armed again. In
      // the other cases the bar goes.
      if (IsActive(TaskPanel.get())) {
        arm(ClosePanelEvent::CloseTask);
      } else if (IsActive(merge)) {
        PlayClip(GoldsRewardPanel.get(), "GoldsRewardEffectShow");
        show_close_coins_goldsTextPanel(false);
      } else if (IsActive(_4sStorePanel.get())) {
        arm(ClosePanelEvent::CloseStore);
      } else {
        if (IsActive(LuckyDrawPanel.get())) {
          PlayClip(GoldsRewardPanel.get(), "GoldsRewardEffectShow");
        }
        show_close_coins_goldsTextPanel(false);
      }
      SetActive(personal, false);
      break;
    case ClosePanelEvent::CloseMyPurse:
      SetActive(MyPursePanel.get(), false);
      if (hooks.personalCenterUpdateInfo) hooks.personalCenterUpdateInfo();
      SetActive(personal, true);
      arm(ClosePanelEvent::ClosePersonalCenter);
      break;
    case ClosePanelEvent::CloseConversionSelect:
      // When a hook is set, closing is left to its animation; without one the panel is simply
      // hidden. The next step is armed in both cases.
      if (hooks.conversionSelectAniUp) {
        hooks.conversionSelectAniUp(true);
      } else {
        SetActive(ConversionCenterPanel.get(), false);
      }
      arm(ClosePanelEvent::CloseMyPurse);
      break;
    case ClosePanelEvent::CloseConversionPlatform:
      if (hooks.conversionPlatformAniUp) {
        hooks.conversionPlatformAniUp(false);
      } else {
        SetActive(ConversionPlrformPanel.get(), false);
      }
      arm(ClosePanelEvent::CloseConversionSelect);
      break;
    case ClosePanelEvent::CloseConversionRecoads:
      SetActive(ConversionRecoadPanel.get(), false);
      SetActive(ConversionCenterPanel.get(), true);
      // The active flags tell which panel the records were opened from, so the player returns
      // there and its closing step is armed.
      if (IsActive(ConversionSelectPanel.get())) {
        SetActive(ConversionSelectPanel.get(), true);
        if (hooks.conversionSelectAniDown) hooks.conversionSelectAniDown();
        arm(ClosePanelEvent::CloseConversionSelect);
      } else if (IsActive(ConversionPlrformPanel.get())) {
        SetActive(ConversionPlrformPanel.get(), true);
        if (hooks.conversionPlatformAniDown) hooks.conversionPlatformAniDown();
        arm(ClosePanelEvent::CloseConversionPlatform);
      }
      break;
    // This variant returns to the personal centre. CloseInviteFriends2, armed by
    // InvitePanelRoutine, returns straight to the main screen.
    case ClosePanelEvent::CloseInviteFriends:
      ShowInviteBg(false);
      SetActive(InviteFriendsPanel.get(), false);
      SetActive(personal, true);
      arm(ClosePanelEvent::ClosePersonalCenter);
      break;
    case ClosePanelEvent::CloseInviteFriends2:
      ShowInviteBg(false);
      SetActive(InviteFriendsPanel.get(), false);
      SetActive(personal, false);
      // Back to the main screen: the bar that the invitations showed goes too, in its own
      // drawing order again (left up, it covered the top of the screen and held the board).
      if (bar != nullptr) bar->SetSiblingIndex(Coins_Golds_TextPanel_SiblingIndex);
      show_close_coins_goldsTextPanel(false);
      break;
    case ClosePanelEvent::CloseContactUs:
      SetActive(ContactUsPanel.get(), false);
      SetActive(personal, true);
      arm(ClosePanelEvent::ClosePersonalCenter);
      break;
    case ClosePanelEvent::CloseAboutUs:
      SetActive(AboutUsPanel.get(), false);
      SetActive(personal, true);
      arm(ClosePanelEvent::ClosePersonalCenter);
      break;
    case ClosePanelEvent::CloseClawMachine:
      show_close_coins_goldsTextPanel(false);
      SetActive(ClawMachinePanel.get(), false);
      break;
  }
}

// True when one of the listed panels, the wait panel or a reminder is up. The personal centre is
// not listed itself, but GoAccount shows the bar with it and the bar counts. For the same reason a
// bar left visible makes this true on the main screen.
bool UIManager::UIPanelActive() const {
  auto active = [](const engine::GameObject* o) { return o != nullptr && o->activeSelf(); };
  const engine::GameObject* merge =
      mergeUpgradePanel.get() ? &mergeUpgradePanel.get()->gameObject() : nullptr;
  if (active(merge) || active(_4sStorePanel.get()) || active(CurCar_UP_NextCarPanel.get()) ||
      active(AllCarUPPanel.get()) || active(TaskPanel.get()) || active(SpeedUPPanel.get()) ||
      active(SetPanel.get()) || active(LuckyDrawPanel.get()) || active(OfflineRevenuePanel.get()) ||
      active(Coins_Golds_TextPanel.get())) {
    return true;
  }
  if (auto* center = CommunicationCenter::Existing(engine())) {
    if (active(center->waitPanel.get())) return true;
    if (Reminder* reminder = center->reminderPanel.get(); reminder != nullptr && reminder->shown())
      return true;
  }
  if (auto* proxy = ReminderProxy::Existing(engine())) {
    if (Reminder* reminder = proxy->reminder.get(); reminder != nullptr && reminder->shown())
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Panels opened from the hub

void UIManager::GoAccount() {
  Music(engine()).playClickSound();
  if (engine::GameObject* bar = Coins_Golds_TextPanel.get()) {
    if (engine::GameObject* reward = GoldsRewardPanel.get()) {
      // Moves the bar to the reward panel's place in the drawing order for as long as the centre
      // is open. PerformClose restores the saved index.
      bar->SetSiblingIndex(reward->GetSiblingIndex());
    }
  }
  show_close_coins_goldsTextPanel(true);
  SetActive(PersonalCenterPanel.get(), true);
  if (hooks.personalCenterUpdateInfo) hooks.personalCenterUpdateInfo();
  CloseUIEvents(ClosePanelEvent::ClosePersonalCenter, nullptr);
  AdsManager::Instance(engine()).HideBannerAds();
}

void UIManager::showMergeUpgradePanel(int index) {
  Music(engine()).playMerageNewCarSound();
  AdsManager::Instance(engine()).HideBannerAds();
  if (MergeUpgradePanel* panel = mergeUpgradePanel.get()) {
    // Activated before show is called, so the panel fills itself while it is active.
    panel->gameObject().SetActive(true);
    panel->show(index);
  }
}

void UIManager::ShowCurCar_Up_NextCarPanel(int index, ParkingSpace* space) {
  engine::GameObject* panel = CurCar_UP_NextCarPanel.get();
  if (panel == nullptr) return;
  panel->SetActive(true);
  if (auto* offer = panel->GetComponent<CurCarUpNextCar>()) offer->SetData(index, space);
}

void UIManager::ShowAllCarUpPanel(int index) {
  engine::GameObject* panel = AllCarUPPanel.get();
  if (panel == nullptr) return;
  panel->SetActive(true);
  // The data is set before the opening clip starts, so the clip does not run over the previous
  // offer.
  if (auto* offer = panel->GetComponent<AllCarUpLevel>()) offer->SetData(index);
  PlayClip(panel, "OpenALLCarUPPane");
}

void UIManager::ShowLuckDraw() {
  StartCoroutine(ShowLuckDrawRoutine());
}

engine::Routine UIManager::ShowLuckDrawRoutine() {
  Music(engine()).playClickSound();
  auto& center = CommunicationCenter::Instance(engine());
  // The state has to be set before the request is sent. Otherwise the wait below could end at once
  // on the result of an earlier request.
  center.GetTurnTableInfoEventToServerState = CommunicateState::Communicating;
  center.GetTurnTableInfoEventToServer();
  co_await engine::until([&center] {
    return center.GetTurnTableInfoEventToServerState != CommunicateState::Communicating;
  });
  const auto& table = UserData::Of(engine()).Turntabledata;
  // The wait also ends when the request fails, so it is the table that decides: without entries
  // the wheel is not opened.
  if (!table || table->empty()) co_return;
  engine::GameObject* panel = LuckyDrawPanel.get();
  if (panel == nullptr) co_return;
  // The pictures are requested once per hub; later openings only refresh the names.
  if (!isShowLuckDraw) {
    if (hooks.luckyDrawLoadPictures) hooks.luckyDrawLoadPictures();
    isShowLuckDraw = true;
  }
  // The wheel has eight fields named "0" to "7". Fields beyond the end of the table are blanked,
  // as are those with reward type 2, so no name remains from an earlier table.
  for (int i = 0; i < 8; ++i) {
    engine::GameObject* name = panel->Find("LuckyDrawbg/" + std::to_string(i) + "/Name");
    engine::Text* label = name != nullptr ? name->GetComponent<engine::Text>() : nullptr;
    if (label == nullptr) continue;
    if (static_cast<std::size_t>(i) < table->size()) {
      const auto& entry = (*table)[static_cast<std::size_t>(i)];
      label->SetText(entry.rewardType == 2 ? std::string() : entry.rewardName);
    } else {
      label->SetText("");
    }
  }
  co_await engine::next_frame();
  SetActive(LuckyDrawPanel.get(), true);
}

void UIManager::AddLuckyDrawBox(int BoxNum) {
  if (BoxNum <= 0) return;
  StartCoroutine(AddLuckyDrawBoxRoutine(BoxNum));
}

// Plays the flight of n new boxes from the wheel button to the red box and adds them to the count
// only at the end. Until then the badge and the number still describe the old stock.
engine::Routine UIManager::AddLuckyDrawBoxRoutine(int n) {
  auto& controller = Controller::Instance(engine());
  engine::GameObject* wheelButton =
      LuckyDrawBtn.get() ? &LuckyDrawBtn.get()->gameObject() : nullptr;
  PlayClip(wheelButton, "LuckyDrawBox");
  co_await engine::seconds(0.625);
  SetActive(LuckyDrawFlyBox.get(), true);
  SetActive(BoxNumText.get(), controller.RedLuckBoxNum > 1);
  // The count before the new boxes arrive selects the clip: with none in stock the box plays
  // "RedBox2", otherwise "RedBox". The wait after it differs accordingly.
  const int c = controller.RedLuckBoxNum;
  PlayClip(wheelButton, "LuckyDrawBoxMove2");
  co_await engine::seconds(0.5);
  SetActive(RedLuckBox.get(), true);
  if (c <= 0) {
    PlayClip(RedLuckBox.get(), "RedBox2");
    co_await engine::seconds(0.6);
  } else {
    PlayClip(RedLuckBox.get(), "RedBox");
    co_await engine::seconds(1.0);
  }
  if (engine::GameObject* fly = LuckyDrawFlyBox.get()) {
    if (engine::GameObject* box = RedLuckBox.get()) fly->SetPosition(box->position());
  }
  controller.RedLuckBoxNum += n;
  // The badge appears from two boxes on: 0 + 1 shows the bare box, 1 + 2 shows it with "3".
  SetActive(BoxNumText.get(), controller.RedLuckBoxNum > 1);
  if (engine::GameObject* badge = BoxNumText.get()) {
    SetText(FirstText(badge), std::to_string(static_cast<int>(controller.RedLuckBoxNum)));
  }
  SetActive(RedLuckBox.get(), true);
  SetActive(LuckyDrawFlyBox.get(), false);
}

void UIManager::RefreshRedBox() {
  const int count = Controller::Instance(engine()).RedLuckBoxNum;
  if (engine::GameObject* badge = BoxNumText.get()) {
    SetText(FirstText(badge), std::to_string(count));
  }
  if (count <= 0) {
    SetActive(RedLuckBox.get(), false);
    SetActive(BoxNumText.get(), false);
  } else {
    SetActive(RedLuckBox.get(), true);
    SetActive(BoxNumText.get(), count != 1);
  }
}

engine::Routine UIManager::OpenRedBoxRoutine() {
  auto& controller = Controller::Instance(engine());
  ParkingSpace* found = ParkingManager::Instance(engine()).GetEmptySpace();
  if (found == nullptr) {
    showPopUps(Text("NoMoreParkingSpace"));
    co_return;
  }
  // The routine pauses twice, about two seconds in all, before it uses the space, so it holds a
  // weak reference rather than a bare pointer.
  engine::WeakRef<ParkingSpace> space(found);
  const int r = engine().random().Range(0, 6);
  int level = controller.BuyCarId - r;
  // Cars are drawn at or below BuyCarId and never below index 0: BuyCarId 2 with r = 5 gives -3,
  // which becomes 0, shown as level 1.
  if (level <= 0) level = 0;
  if (engine::GameObject* reveal = LuckyBoxSpawnCar.get()) {
    if (engine::GameObject* car = reveal->Find("bg/Car")) {
      if (auto* image = car->GetComponent<engine::Image>()) {
        image->SetSprite(controller.GetCarImage(level));
      }
    }
    if (engine::GameObject* label = reveal->Find("bg/Car/TextBg/Text")) {
      SetText(label->GetComponent<engine::Text>(), std::to_string(level + 1));
    }
  }
  PlayClip(RedLuckBox.get(), "OpenRedBox");
  co_await engine::seconds(0.3);
  // The box is spent before the car is revealed. If no space is left at the end, it is given back
  // below.
  controller.RedLuckBoxNum -= 1;
  const int count = controller.RedLuckBoxNum;
  if (count <= 0) {
    SetActive(RedLuckBox.get(), false);
    SetActive(BoxNumText.get(), true);
  } else if (count == 1) {
    SetActive(RedLuckBox.get(), true);
    SetActive(BoxNumText.get(), false);
  }
  if (engine::GameObject* badge = BoxNumText.get()) {
    SetText(FirstText(badge), std::to_string(count));
  }
  Music(engine()).playLuckBoxInsCarAniSound();
  SetActive(LuckyBoxSpawnCar.get(), true);
  PlayClip(LuckyBoxSpawnCar.get(), "LuckyBoxSpawnCar");
  co_await engine::seconds(1.73);
  SetActive(LuckyBoxSpawnCar.get(), false);
  // The space was free when the box was opened; it may have been taken meanwhile.
  ParkingSpace* target = space.get();
  // Falls back to any other free space if the first one is gone or occupied, so the revealed car
  // is still delivered.
  if (target == nullptr || !target->isEmpty()) {
    target = ParkingManager::Instance(engine()).GetEmptySpace();
  }
  if (target != nullptr) {
    controller.SpawnACar(level, target, false, false, nullptr, false, false);
  } else {
    controller.RedLuckBoxNum += 1;
    RefreshRedBox();
    showPopUps(Text("NoMoreParkingSpace"));
  }
}

// The sign-in information is fetched first, and the task request goes out only after that answer.
// A failure of either does not keep the panel closed, so it may open with the data already at
// hand. The dot is refreshed once both are done.
engine::Routine UIManager::TaskPanelRoutine() {
  Music(engine()).playClickSound();
  auto& center = CommunicationCenter::Instance(engine());
  center.GetSingInInfoEventToServerState = CommunicateState::Communicating;
  center.GetSingInInfoEventToServer();
  co_await engine::until([&center] {
    return center.GetSingInInfoEventToServerState != CommunicateState::Communicating;
  });
  center.GetTaskInfoEventToServerState = CommunicateState::Communicating;
  center.GetTaskInfoEventToServer();
  co_await engine::until([&center] {
    return center.GetTaskInfoEventToServerState != CommunicateState::Communicating;
  });
  ShowTaskPoint();
  Show_ClosePanel(TaskPanel.get());
  show_close_coins_goldsTextPanel(true);
  if (hooks.taskCreateTasks) hooks.taskCreateTasks();
  CloseUIEvents(ClosePanelEvent::CloseTask, nullptr);
  AdsManager::Instance(engine()).HideBannerAds();
}

engine::Routine UIManager::InvitePanelRoutine() {
  auto& center = CommunicationCenter::Instance(engine());
  center.GetInviteInfoEventToServerState = CommunicateState::Communicating;
  center.GetInviteInfoEventToServer();
  co_await engine::until(
      [&center] { return center.GetInviteInfoEventToServerState == CommunicateState::Passed; });
  // Used for what it does besides opening the personal centre: it brings up the bar and refreshes
  // the account information. The centre is then hidden again, and CloseInviteFriends2 below
  // replaces the closing step that GoAccount has just scheduled.
  GoAccount();
  SetActive(PersonalCenterPanel.get(), false);
  SetActive(InviteFriendsPanel.get(), true);
  ShowInviteBg(true);
  if (hooks.inviteSelectSharePage) hooks.inviteSelectSharePage();
  CloseUIEvents(ClosePanelEvent::CloseInviteFriends2, nullptr);
  AdsManager::Instance(engine()).HideBannerAds();
}

void UIManager::ShowInviteBg(bool shown) {
  engine::GameObject* bar = Coins_Golds_TextPanel.get();
  if (bar == nullptr) return;
  SetActive(bar->Find("Panel/InviteBg"), shown);
  engine::GameObject* invite = InviteFriendsPanel.get();
  // Sibling indices are comparable only under one parent, so panels placed elsewhere keep their
  // order.
  if (!shown || invite == nullptr || invite->parent() != bar->parent()) return;
  // Taken out first, the panel lands right after the bar either way.
  const int barAt = bar->GetSiblingIndex();
  // With the bar at 5 and the invitation at 2, taking the invitation out moves the bar to 4, so
  // index 5 is right after it. With the invitation at 8 the bar stays at 5 and the right index is
  // 6.
  invite->SetSiblingIndex(invite->GetSiblingIndex() < barAt ? barAt : barAt + 1);
}

// The hint appears a minute after the hub is set up and stays until Update sees a press away from
// the notice button.
engine::Routine UIManager::NoticeHintRoutine() {
  co_await engine::seconds(60.0);
  SetActive(NoticeHint.get(), true);
  if (engine::Button* notice = NoticeBtn.get()) PlayClip(&notice->gameObject(), "NoticeHint");
}

void UIManager::ShowTaskPoint() {
  engine::Button* task = TaskButton.get();
  engine::GameObject* dot = task != nullptr ? task->gameObject().Find("TaskPoint") : nullptr;
  if (dot == nullptr) return;
  bool open = false;
  if (const auto& list = UserData::Of(engine()).dailyTaskList) {
    // The dot shows when at least one entry has received equal to 0. A missing or empty list turns
    // it off.
    for (const auto& entry : *list) open = open || entry.received == 0;
  }
  dot->SetActive(open);
}

// ---------------------------------------------------------------------------------------------
// Speed-up

void UIManager::watchVideo_SpeedUP() {
  Music(engine()).playClickSound();
  auto& controller = Controller::Instance(engine());
  // Checked before the video so that nobody watches one without a use left. Use_SpeedUP checks
  // again, as the number may have changed by then.
  if (controller.SpeedUPTimes <= 0) {
    showPopUps(Text("NotEnoughTimes"));
    return;
  }
  auto& center = CommunicationCenter::Instance(engine());
  center.ShowWaitPanel();
  // The ad callbacks may come after the hub is gone, so they hold a weak reference and do nothing
  // in that case.
  engine::WeakRef<UIManager> self(this);
  auto hide = [self] {
    if (UIManager* hub = self.get()) CommunicationCenter::Instance(hub->engine()).HideWaitPanel();
  };
  // Only the first callback starts the speed-up; the other two just take the wait panel away.
  AdsManager::Instance(engine()).ShowVideoAd(
      [self, hide] {
        hide();
        if (UIManager* hub = self.get()) hub->StartCoroutine(hub->Use_SpeedUP(1));
      },
      hide, hide);
}

// Type 1 is the speed-up for a watched video and type 2 the one paid with golds. Golds, uses and
// time are changed only after the server has passed the request, so a refusal costs the player
// nothing.
engine::Routine UIManager::Use_SpeedUP(int type) {
  auto& controller = Controller::Instance(engine());
  if (controller.SpeedUPTimes <= 0) {
    showPopUps(Text("NotEnoughTimes"));
    co_return;
  }
  auto& center = CommunicationCenter::Instance(engine());
  center.UseSpeedEventToServerState = CommunicateState::Communicating;
  center.UseSpeedEventToServer(NewGuid(engine()), type);
  co_await engine::until(
      [&center] { return center.UseSpeedEventToServerState != CommunicateState::Communicating; });
  // Refused by the server: the message is shown and nothing starts.
  if (center.UseSpeedEventToServerState != CommunicateState::Passed) co_return;
  if (type == 2) controller.Golds -= controller.Buy_SpeedUpGolds;
  controller.is_SpeedUP = true;
  if (auto* b = SpeedUPButton.get()) b->gameObject().SetActive(false);
  controller.SpeedUPTimes -= 1;
  SetText(SpeedUPTimes.get(), std::to_string(static_cast<int>(controller.SpeedUPTimes)));
  SetActive(SpeedUPing.get(), true);
  const int duration =
      type == 1 ? controller.Watchvideo_SpeedUpAllTimes : controller.Buy_SpeedUpAllTimes;
  // The countdown keeps subtracting while no speed-up runs, so the stored time can be far below
  // zero. Adding 120 to -500 would give -380 and end at once, hence the fresh start. A time still
  // running is extended: 50 + 120 gives 170.
  if (controller.SpeedUpingTime <= 0) {
    controller.SpeedUpingTime = duration;
  } else {
    controller.SpeedUpingTime += duration;
  }
  if (engine::GameObject* panel = SpeedUPPanel.get()) {
    if (auto* speed = panel->GetComponent<SpeedUpPanel>()) speed->ShowBtnText();
  }
  controller.StartCoroutine(controller.InsSpeedEffect());
  Music(engine()).playUpSpeedBg();
}

// Ticks once a second for as long as the hub's coroutines run, also with no speed-up active; it
// then only repeats the idle display. At a remaining time of 0 the speed-up ends and the normal
// button returns.
engine::Routine UIManager::SpeedCountdown() {
  while (true) {
    co_await engine::seconds(1.0);
    auto& controller = Controller::Instance(engine());
    controller.SpeedUpingTime -= 1;
    const int remaining = controller.SpeedUpingTime;
    if (remaining < 1) {
      controller.is_SpeedUP = false;
      if (auto* b = SpeedUPButton.get()) b->gameObject().SetActive(true);
      SetActive(SpeedUPing.get(), false);
      SetText(SpeedUPingTimes.get(), "");
      SetText(SpeedUPPanelTimes.get(), "");
      if (engine::Slider* slider = SpeedUPPanelSlider.get()) slider->SetValue(0);
    } else {
      SetText(SpeedUPingTimes.get(), GetTime(static_cast<float>(remaining)));
      SetText(SpeedUPPanelTimes.get(), Text("duration") + GetTime(static_cast<float>(remaining)));
      if (engine::Slider* slider = SpeedUPPanelSlider.get()) {
        // Integer division gives one step per started two minutes: 250 seconds give 3, and 119
        // seconds as well as 1 second give 1. The slider reaches 0 only in the branch above.
        slider->SetValue(static_cast<float>(remaining / 120 + 1));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Tap for coins, the area title, texts, exit

void UIManager::ClickGetCoins() {
  // The flag stays set for the second that the routine lasts, so faster taps are ignored and
  // income from tapping is limited.
  if (isclick) return;
  StartCoroutine(ClickGetCoinRoutine());
}

engine::Routine UIManager::ClickGetCoinRoutine() {
  isclick = true;
  if (engine::GameObject* particles = particleSystem.get()) {
    particles->SetActive(true);
    PlayClip(particles, "Play");
  }
  // One tap pays one second of the current income. The copy makes the floating label show the
  // amount that was paid.
  const BigNum amount = AllCarSenondEarns;
  events::Dispatch(engine(), events::CoinChange, amount);
  if (engine::GameObject* parent = TextTemplateParent.get();
      parent != nullptr && ClickCoinsTextAni) {
    if (engine::GameObject* label =
            engine().Instantiate(ClickCoinsTextAni, parent->position(), 0.0f, parent)) {
      if (engine::GameObject* first = label->GetChild(0)) {
        SetText(first->GetComponent<engine::Text>(), "+" + KBM(amount));
      }
      engine::DoMoveY(*label, parent->position().y + 0.5f * engine::kPixelsPerUnit, 1.0f);
      // Destroyed after the same second that the upward move takes, so labels do not pile up under
      // the parent.
      engine().Destroy(label, 1.0);
    }
  }
  co_await engine::seconds(1.0);
  isclick = false;
}

// Maps the highest unlocked car index to an area title, a slider position and the scenery. Below
// 10 only the title and slider change and the scenery is left alone.
void UIManager::SetMovebg_TitleSlider() {
  const int u = Controller::Instance(engine()).UnclockedMaxIndex;
  engine::Slider* slider = TitleSlider.get();
  int area = 0;
  if (u >= 70) {
    if (slider != nullptr) {
      slider->SetRange(0, static_cast<float>(UserData::Of(engine()).MaxCarNum - 70));
      // Index 70 puts the slider at 1, and each further car moves it one step on.
      slider->SetValue(static_cast<float>(u - 69));
    }
    area = 5;
  } else if (u < 10) {
    if (slider != nullptr) slider->SetValue(static_cast<float>(u + 1));
    SetText(TitleText.get(), Text("Outskirts"));
    return;
  } else {
    // Ten cars make one area: index 34 gives area 2 and slider value 4, index 69 gives area 5.
    // From 70 on the area stays 5, so it remains within 0 to 5.
    area = u / 10 - 1;
    if (slider != nullptr) slider->SetValue(static_cast<float>(u % 10));
  }
  MoveBg* move = moveBg.get();
  const std::vector<std::string> names =
      move != nullptr && !move->name.empty() ? move->name : DefaultAreaNames();
  const auto a = static_cast<std::size_t>(area);
  if (a < names.size()) SetText(TitleText.get(), Text(names[a]));
  if (move == nullptr) return;
  // Leaves a tile as it is when it has no image or the list has no sprite for the area. The tint
  // goes back to white so that an earlier placeholder colour does not shade the picture.
  auto paint = [](const engine::WeakRef<engine::GameObject>& tile,
                  const std::vector<std::shared_ptr<const engine::Sprite>>& list, std::size_t i) {
    engine::GameObject* o = tile.get();
    auto* image = o != nullptr ? o->GetComponent<engine::Image>() : nullptr;
    if (image == nullptr || i >= list.size() || !list[i]) return;
    image->SetSprite(list[i]);
    image->SetColor(engine::Color::White());
  };
  // Both tiles of a layer get the same sprite, because they scroll side by side and must join at
  // the edges.
  paint(move->bgUp1, move->moveScene2_1, a);
  paint(move->bgUp2, move->moveScene2_1, a);
  paint(move->bgDown1, move->moveScene2_2, a);
  paint(move->bgDown2, move->moveScene2_2, a);
}

void UIManager::startGoldsAni(engine::GameObject* target, bool coins) {
  if (target == nullptr) return;
  if (GoldsAni* bursts = GoldsAni::Existing(engine())) {
    bursts->startGoldsAni(target, target->parent(), coins);
  }
}

std::string UIManager::KBM(const BigNum& amount) {
  return NumberExtension::ToLargeNum(amount);
}

// Formats whole seconds as hours, minutes and seconds, dropping fractions. For 3725: h = 1, m =
// floor(62.08 - 60) = 2 and s = 3725 - 120 - 3600 = 5, which gives "01:02:05". A hundred hours or
// more simply widen the first field.
std::string UIManager::GetTime(float seconds) {
  const double t = seconds;
  const long long h = static_cast<long long>(std::floor(t / 3600.0));
  const long long m = static_cast<long long>(std::floor(t / 60.0 - 60.0 * static_cast<double>(h)));
  const long long s = static_cast<long long>(
      std::floor(t - 60.0 * static_cast<double>(m) - 3600.0 * static_cast<double>(h)));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", h, m, s);
  return buffer;
}

void UIManager::ExitGame() {
  // Saved first, since nothing after the quit call can be relied on to run.
  Controller::Instance(engine()).SaveGame();
  if (hooks.quitApplication) {
    hooks.quitApplication();
  } else {
    engine().Quit();
  }
}

}  // namespace game
