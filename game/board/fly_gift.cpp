/*
 * Runs a timed loop that shows the gift object, and turns a tap on it into coins after a video and
 * the server's consent. Start wires the buttons and launches the loop; Receive works out the
 * offered amount and keeps it in Coins90, which Reward later pays as it stands. FlyBoxNum ties the
 * two paths together: a payout lowers it by one, and the loop ends when it finds nothing left.
 */
#include "game/board/fly_gift.h"

#include "engine/animation.h"
#include "engine/engine.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/platform/ads_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

void FlyGift::Start() {
  if (engine::Button* b = BoxBtn.get()) b->onClick.AddListener([this] { Receive(); });
  if (engine::Button* b = GetRewardBtn.get()) {
    b->onClick.AddListener([this] { WarthADGetReward(); });
  }
  if (engine::Button* b = CloseRewardBtn.get()) b->onClick.AddListener([this] { close(); });
  // The count is read from the player's data once; after that only this copy is lowered.
  FlyBoxNum = UserData::Of(engine()).boxNum;
  StartCoroutine(Flight(static_cast<float>(FlyAlltime)));
}

engine::Routine FlyGift::Flight(float t) {
  while (true) {
    // Checked at the head of a round only, so the last gift still finishes its 10 s before it is
    // destroyed. A gift that nobody claims leaves the count as it was.
    if (FlyBoxNum <= 0) {
      if (engine::GameObject* gift = flygift.get()) engine().Destroy(gift);
      co_return;
    }
    // With t = 60 at time 100 the gift appears at 160 and hides at 170; the next one is then due
    // at 230.
    nextFlightTime = engine().time() + t;
    co_await engine::seconds(t);
    // Looked up again after each wait, because the gift object may have gone meanwhile.
    if (engine::GameObject* gift = flygift.get()) {
      gift->SetActive(true);
      ++flightsShown;
      if (auto* animator = gift->GetComponent<engine::Animator>()) {
        if (animator->HasClip("FlyGiftMove")) animator->Play("FlyGiftMove");
      }
    }
    co_await engine::seconds(10.0);
    if (engine::GameObject* gift = flygift.get()) gift->SetActive(false);
    t = static_cast<float>(FlyAlltime);
  }
}

void FlyGift::Receive() {
  if (engine::GameObject* gift = flygift.get()) gift->SetActive(false);
  if (engine::GameObject* panel = RewardPanel.get()) panel->SetActive(true);
  // Earnings of 200 a second and a boxRewardTime of 90 offer 18000 coins.
  Coins90 = UIManager::Instance(engine()).AllCarSenondEarns *
            BigNum(UserData::Of(engine()).boxRewardTime);
  if (engine::Text* t = coinsText.get()) t->SetText(UIManager::KBM(Coins90));
}

void FlyGift::WarthADGetReward() {
  if (claiming_) return;
  UIManager& hub = UIManager::Instance(engine());
  hub.ShowWaitPanel();
  // The video can end after this component is gone, so the callbacks hold a weak reference and
  // then do nothing.
  engine::WeakRef<FlyGift> self(this);
  auto end = [self] {
    if (FlyGift* gift = self.get()) {
      gift->claiming_ = false;
      UIManager::Instance(gift->engine()).HideWaitPanel();
    }
  };
  AdsManager::Instance(engine()).ShowVideoAd(
      [self] {
        if (FlyGift* gift = self.get()) {
          UIManager::Instance(gift->engine()).HideWaitPanel();
          gift->StartCoroutine(gift->Reward());
        }
      },
      end, end);
}

engine::Routine FlyGift::Reward() {
  claiming_ = true;
  auto& center = CommunicationCenter::Instance(engine());
  center.FlyBoxRewardEventToServer(NewGuid(engine()));
  // Panel, count and coins stay untouched until the state reads Passed.
  co_await engine::until(
      [&center] { return center.FlyBoxRewardEventToServerState == CommunicateState::Passed; });
  if (engine::GameObject* panel = RewardPanel.get()) panel->SetActive(false);
  FlyBoxNum -= 1;
  UIManager& hub = UIManager::Instance(engine());
  engine::Text* coins = hub.MainCoinsText.get();
  hub.startGoldsAni(coins != nullptr ? &coins->gameObject() : nullptr, true);
  hub.UpdateMainCoinsText(1.2f, Coins90);
  claiming_ = false;
}

void FlyGift::close() {
  if (engine::GameObject* panel = RewardPanel.get()) panel->SetActive(false);
}

}  // namespace game
