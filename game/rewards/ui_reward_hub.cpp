/*
 * Passes what the reward panels ask for on to the scene's UIManager, the ad layer and the coin
 * bursts. A request meant for the manager looks it up anew through hub(), and when there is none
 * it does nothing or yields an empty value, so a panel needs no check of its own. Panels that open
 * with a clip are activated before the clip is played. The names of child objects and clips used
 * here have to match those that the main scene's builders give.
 */
#include "game/rewards/ui_reward_hub.h"

#include <cmath>
#include <string>

#include "engine/animation.h"
#include "engine/ui.h"
#include "game/board/fly_gift.h"
#include "game/core/controller.h"
#include "game/economy/store_manager.h"
#include "game/platform/ads_manager.h"
#include "game/ui/golds_ani.h"
#include "game/ui/ui_manager.h"

namespace game {
namespace {

// Skips an object that is hidden, itself or through a parent, so callers activate the panel first;
// a clip the animator lacks is skipped too.
void Play(engine::GameObject* object, const std::string& clip) {
  if (object == nullptr || !object->activeInHierarchy()) return;
  if (auto* animator = object->GetComponent<engine::Animator>()) {
    if (animator->HasClip(clip)) animator->Play(clip);
  }
}

}  // namespace

UIManager* UIManagerRewardHub::hub() const {
  return UIManager::Existing(engine());
}

void UIManagerRewardHub::ShowVideoAd(Action finished, Action skipped, Action failed) {
  AdsManager::Instance(engine()).ShowVideoAd(std::move(finished), std::move(skipped),
                                             std::move(failed));
}

void UIManagerRewardHub::ShowInterstitialAd() {
  AdsManager::Instance(engine()).ShowInterstitialAd();
}

void UIManagerRewardHub::ShowPopUps(const std::string& text) {
  if (UIManager* ui = hub()) ui->showPopUps(text);
}

void UIManagerRewardHub::ShowGoldsRewardPanel(const std::string& title, const std::string& reward,
                                              Action action, int rewardType) {
  if (UIManager* ui = hub()) ui->ShowGoldsRewardPanel(title, reward, std::move(action), rewardType);
}

void UIManagerRewardHub::CloseGoldsRewardPanel() {
  if (UIManager* ui = hub()) ui->CloseGoldsRewardPanel();
}

bool UIManagerRewardHub::GoldsRewardPanelShown() const {
  UIManager* ui = hub();
  engine::GameObject* panel = ui ? ui->GoldsRewardPanel.get() : nullptr;
  return panel != nullptr && panel->activeSelf();
}

void UIManagerRewardHub::UpdateGoldsText(float delay, int reward) {
  if (UIManager* ui = hub()) ui->UpdateGoldsText(delay, reward);
}

void UIManagerRewardHub::UpdateMainCoinsText(float delay, const BigNum& amount) {
  if (UIManager* ui = hub()) ui->UpdateMainCoinsText(delay, amount);
}

BigNum UIManagerRewardHub::AllCarSenondEarns() const {
  UIManager* ui = hub();
  return ui ? ui->AllCarSenondEarns : BigNum();
}

void UIManagerRewardHub::AddLuckyDrawBox(int count) {
  if (UIManager* ui = hub()) ui->AddLuckyDrawBox(count);
}

void UIManagerRewardHub::show_close_coins_goldsTextPanel(bool show) {
  if (UIManager* ui = hub()) ui->show_close_coins_goldsTextPanel(show);
}

void UIManagerRewardHub::CloseUIEvents(RewardCloseEvent event) {
  // The cast goes by number: RewardCloseEvent and ClosePanelEvent must give the same value to the
  // same panel, or the wrong closing step is chosen.
  if (UIManager* ui = hub()) ui->CloseUIEvents(static_cast<ClosePanelEvent>(event), nullptr);
}

void UIManagerRewardHub::GoldsBurst(engine::GameObject* from, bool coins) {
  UIManager* ui = hub();
  if (ui == nullptr) return;
  // Coins fly to the pill around the main label, its parent object; gold flies to the gold label
  // itself. Without a target nothing starts. A null from leaves the burst's origin where it last
  // was.
  engine::GameObject* target = nullptr;
  if (coins) {
    if (engine::Text* label = ui->MainCoinsText.get()) target = label->gameObject().parent();
  } else if (engine::Text* label = ui->UI_GoldsText.get()) {
    target = &label->gameObject();
  }
  if (target == nullptr) return;
  if (from != nullptr) {
    if (GoldsAni* bursts = GoldsAni::Existing(engine())) {
      bursts->gameObject().SetPosition(from->position());
    }
  }
  ui->startGoldsAni(target, coins);
}

void UIManagerRewardHub::ShowLuckyBoxSpawnCar(int carIndex) {
  UIManager* ui = hub();
  engine::GameObject* reveal = ui ? ui->LuckyBoxSpawnCar.get() : nullptr;
  if (reveal == nullptr) return;
  if (engine::GameObject* car = reveal->Find("bg/Car")) {
    if (auto* image = car->GetComponent<engine::Image>()) {
      image->SetSprite(Controller::Instance(engine()).GetCarImage(carIndex));
    }
  }
  if (engine::GameObject* text = reveal->Find("bg/Car/TextBg/Text")) {
    if (auto* label = text->GetComponent<engine::Text>()) {
      // The index counts from 0 and the tag from 1: index 4 shows 5.
      label->SetText(std::to_string(carIndex + 1));
    }
  }
  reveal->SetActive(true);
  Play(reveal, "LuckyBoxSpawnCar");
}

void UIManagerRewardHub::HideLuckyBoxSpawnCar() {
  UIManager* ui = hub();
  if (engine::GameObject* reveal = ui ? ui->LuckyBoxSpawnCar.get() : nullptr) {
    reveal->SetActive(false);
  }
}

void UIManagerRewardHub::HideTaskPanel() {
  UIManager* ui = hub();
  if (engine::GameObject* panel = ui ? ui->TaskPanel.get() : nullptr) panel->SetActive(false);
}

void UIManagerRewardHub::ShowLuckDraw() {
  if (UIManager* ui = hub()) ui->ShowLuckDraw();
}

void UIManagerRewardHub::ShowStoreGoldsPage() {
  UIManager* ui = hub();
  if (ui == nullptr) return;
  engine::GameObject* shop = ui->_4sStorePanel.get();
  UIManager::Show_ClosePanel(shop);
  ui->show_close_coins_goldsTextPanel(true);
  ui->CloseUIEvents(ClosePanelEvent::CloseStore, nullptr);
  // The bar and the closing step are set before this test, so they take effect even when the scene
  // has no store panel.
  if (shop == nullptr) return;
  if (auto* store = shop->GetComponentInChildren<StoreManager>(true)) {
    // The search above may return a component in a hidden branch; the page routine is started only
    // on an active one.
    if (store->gameObject().activeInHierarchy())
      store->StartCoroutine(store->showStoreGoldsPanel());
  }
}

void UIManagerRewardHub::ShowSpeedUpPanel() {
  UIManager* ui = hub();
  engine::GameObject* panel = ui ? ui->SpeedUPPanel.get() : nullptr;
  if (panel == nullptr) return;
  panel->SetActive(true);
  Play(panel, "OpenSpeedUpPanel");
}

void UIManagerRewardHub::ShowClawMachinePanel() {
  UIManager* ui = hub();
  if (ui == nullptr) return;
  UIManager::Show_ClosePanel(ui->ClawMachinePanel.get());
  ui->show_close_coins_goldsTextPanel(true);
  ui->CloseUIEvents(ClosePanelEvent::CloseClawMachine, nullptr);
}

FlyGiftInfo UIManagerRewardHub::FlyGift() const {
  FlyGiftInfo info;
  auto* gift = engine().FindObjectOfType<game::FlyGift>(true);
  if (gift == nullptr) return info;
  info.exists = true;
  info.FlyAlltime = gift->FlyAlltime;
  info.onScreen = gift->flygift.get() != nullptr && gift->flygift->activeInHierarchy();
  // Rounds up, so 29.2 seconds left reads 30. The small subtraction absorbs float noise:
  // 30.0000001 gives 30, not 31. Once the flight time has passed the value falls to zero and
  // below; it is not clamped.
  info.secondsToNext = static_cast<int>(std::ceil(gift->nextFlightTime - engine().time() - 1e-6));
  return info;
}

}  // namespace game
