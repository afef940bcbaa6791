/*
 * Shows one day of the sign-in row and carries out the sign-in for it. SetSingInfo picks the
 * picture and texts from the day's status and attaches a tap handler only when the day can be
 * signed. A tap starts the singing coroutine, which sends the request, waits for its shared state
 * to change and, if it passed, opens the reward panel and marks the slot as signed.
 */
#include "game/rewards/sign_in.h"

#include <string>

#include "game/net/communication_center.h"
#include "game/net/request_center.h"
#include "game/rewards/reward_hub.h"
#include "game/rewards/reward_messages.h"

namespace game {
namespace {

// Gives null both when the child is missing and when it lacks the component.
template <class T>
T* ChildComponent(engine::GameObject& slot, std::string_view name) {
  engine::GameObject* child = slot.Find(name);
  return child ? child->GetComponent<T>() : nullptr;
}

}  // namespace

void SingIn::SetSingInfo(const protocol::SingInfo& info) {
  singInfo = info;
  engine::GameObject& slot = gameObject();
  DayText = ChildComponent<engine::Text>(slot, "Day");
  RewardText = ChildComponent<engine::Text>(slot, "Text");
  image = slot.GetComponent<engine::Image>();
  button = slot.GetComponent<engine::Button>();
  // The slot can be filled again at any time, so a wait for the previous day and its tap handlers
  // must go first; otherwise handlers would pile up.
  signing_.Stop();
  if (engine::Button* b = button.get()) b->onClick.RemoveAllListeners();

  std::shared_ptr<const engine::Sprite> sprite;
  std::string reward;
  const bool seventh = info.signDay == kSevenDay;
  const bool canSign = info.signStatus == kCanSign;
  if (info.signStatus == kSigned) {
    sprite = seventh ? s_SingSuccessSevenTask : s_SingSuccess;
  } else if (canSign) {
    sprite = seventh ? s_CanSingSevenTask : s_CanSing;
  } else {
    sprite = seventh ? s_UnSingSevenTask : s_UnSing;
  }
  if (!seventh) {
    // A reward of 50 reads "+50" whatever the status.
    reward = "+" + std::to_string(info.signReward);
  } else if (info.signStatus == kSigned) {
    reward = GoldAmountText(engine(), info.signReward);
  } else {
    reward = "?";
  }
  if (canSign) {
    if (engine::Button* b = button.get()) b->onClick.AddListener([this] { OnClick(); });
  }
  if (engine::Image* i = image.get()) i->SetSprite(sprite);
  if (engine::Text* t = RewardText.get()) t->SetText(reward);
  if (engine::Text* d = DayText.get()) {
    // The function needs its namespace here because the member RewardText hides it.
    d->SetText(FormatText(game::RewardText(engine(), "Day"), {std::to_string(info.signDay)}));
  }
}

void SingIn::Clear() {
  singInfo = {};
  signing_.Stop();
  // Looks the parts up afresh, since the stored references are set only by SetSingInfo, which may
  // not have run yet.
  if (engine::Button* b = gameObject().GetComponent<engine::Button>()) {
    b->onClick.RemoveAllListeners();
  }
  if (auto* t = ChildComponent<engine::Text>(gameObject(), "Text")) t->SetText("");
  if (auto* d = ChildComponent<engine::Text>(gameObject(), "Day")) d->SetText("");
  if (auto* i = gameObject().GetComponent<engine::Image>()) i->SetSprite(s_UnSing);
}

void SingIn::OnClick() {
  RewardHub::Of(engine()).PlaySound("Click");
  // One sign-in waits for its answer at a time.
  signing_.Stop();
  signing_ = StartCoroutine(singing());
}

engine::Routine SingIn::singing() {
  RequestCenter& center = RequestCenter::Of(engine());
  center.SingInEventToServer(NewGuid(engine()), singInfo.signDay);
  const CommunicateState* state = &center.SingInEventToServerState;
  co_await engine::until([state] { return *state != CommunicateState::Communicating; });
  // On failure the slot keeps its handler, so the player can tap again.
  if (*state != CommunicateState::Passed) co_return;

  RewardHub& hub = RewardHub::Of(engine());
  const int reward = singInfo.signReward;
  engine::Engine* eng = &engine();
  // The panel may be tapped after this slot is gone, so its action uses copies and a weak
  // reference instead of the slot.
  const engine::WeakRef<engine::GameObject> from(&gameObject());
  hub.ShowGoldsRewardPanel(
      game::RewardText(engine(), "SignInSuccessfully"),
      game::RewardText(engine(), "Congratulations") + " " + std::to_string(reward) + " " +
          game::RewardText(engine(), "GoldBricks"),
      [eng, reward, from] {
        RewardHub& h = RewardHub::Of(*eng);
        // The panel pays once: its action goes with it.
        if (!h.GoldsRewardPanelShown()) return;
        h.GoldsBurst(from.get(), false);
        h.UpdateGoldsText(1.2f, reward);
        h.CloseGoldsRewardPanel();
      },
      1);
  // The slot turns signed as soon as the server accepts; only the gold waits for the tap.
  singInfo.signStatus = kSigned;
  ShowSigned();
  if (engine::Button* b = button.get()) b->onClick.RemoveAllListeners();
}

// An ordinary day already shows its amount, so only day 7 needs new text.
void SingIn::ShowSigned() {
  const bool seventh = singInfo.signDay == kSevenDay;
  if (engine::Image* i = image.get())
    i->SetSprite(seventh ? s_SingSuccessSevenTask : s_SingSuccess);
  if (seventh) {
    if (engine::Text* t = RewardText.get()) {
      t->SetText(GoldAmountText(engine(), singInfo.signReward));
    }
  }
}

}  // namespace game
