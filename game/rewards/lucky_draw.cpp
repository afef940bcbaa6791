/*
 * Runs a lucky wheel whose spins are paid for by a rewarded video. After the video the server
 * chooses the slot and prize, a ring of lamps runs round and slows down onto that slot, and a
 * reward panel then waits for a tap that pays out. The animation decides nothing: prize type,
 * number and text come from RequestCenter. While isTurning is set, neither a new spin nor closing
 * is accepted. Red boxes won are only counted in LuckBoxNum and are handed to the hub when the
 * wheel closes.
 */
#include "game/rewards/lucky_draw.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/settings.h"
#include "engine/tween.h"
#include "game/core/controller.h"
#include "game/net/communication_center.h"
#include "game/net/request_center.h"
#include "game/rewards/reward_hub.h"
#include "game/rewards/reward_messages.h"

namespace game {
namespace {

// Step times move in tenths of a second; the comparisons allow for float rounding.
constexpr float kStep = 0.1f;
// Repeated subtraction of 0.1 can leave a step time slightly under 0.2. Without this margin the
// last speed-up step could be missed.
constexpr float kEpsilon = 1e-4f;

}  // namespace

// The resting positions are recorded before any animation moves the objects. AniDown and the
// reward picture's flight both return to these values.
void LuckyDraw::Awake() {
  if (engine::GameObject* wheel = LuckyDrawBg.get()) LuckyDrawBgPosY = wheel->localPosition().y;
  if (engine::GameObject* glow = GoldsLight.get()) GoldsLightPosY = glow->localPosition().y;
  if (engine::Image* image = GoldsRewardImage.get()) {
    reward_image_rest_ = image->gameObject().localPosition();
  }
  Bind();
}

void LuckyDraw::Bind() {
  // A repeated call must not add second listeners, or one press would start two spins.
  if (bound_) return;
  bound_ = true;
  if (engine::Button* start = StartBtn.get()) {
    start->onClick.AddListener([this] { TurnTableLottery(); });
  }
  if (engine::Button* closeButton = CloseBtn.get()) {
    closeButton->onClick.AddListener([this] { Close(); });
  }
}

void LuckyDraw::OnEnable() {
  // Boxes are counted per opening, and close() hands them over, so each opening starts from zero.
  LuckBoxNum = 0;
  PlayClip("LuckDrawDown");
  RefreshCount();
}

void LuckyDraw::PlayClip(std::string_view clip) {
  if (auto* animator = gameObject().GetComponent<engine::Animator>()) {
    if (animator->HasClip(clip) && gameObject().activeInHierarchy()) animator->Play(clip);
  }
}

// Shows spins used against the allowance, for example "(2/5)".
std::string LuckyDraw::CountText() const {
  const RequestCenter& center = RequestCenter::Of(engine());
  return "(" + std::to_string(center.luckyCount) + "/" +
         std::to_string(center.luckyRoundDiskCount) + ")";
}

void LuckyDraw::RefreshCount() {
  engine::Button* start = StartBtn.get();
  if (start == nullptr) return;
  if (engine::GameObject* num = start->gameObject().Find("Num")) {
    if (auto* label = num->GetComponent<engine::Text>()) label->SetText(CountText());
  }
}

void LuckyDraw::TurnTableLottery() {
  if (isTurning) return;
  RewardHub& hub = RewardHub::Of(engine());
  hub.PlaySound("Click");
  const RequestCenter& center = RequestCenter::Of(engine());
  // The allowance is checked before the video, so the player does not watch an advert for a spin
  // that cannot be granted.
  if (center.luckyCount >= center.luckyRoundDiskCount) {
    ShowRewardMessage(engine(), "VideoLimit");
    return;
  }
  ShowRequestWaitPanel(engine());
  // The callbacks may outlive the wheel, so each one looks it up again through the weak reference.
  const engine::WeakRef<LuckyDraw> self(this);
  auto hide = [self] {
    if (LuckyDraw* wheel = self.get()) HideRequestWaitPanel(wheel->engine());
  };
  hub.ShowVideoAd(
      [self] {
        LuckyDraw* wheel = self.get();
        if (wheel == nullptr) return;
        HideRequestWaitPanel(wheel->engine());
        if (!wheel->gameObject().activeInHierarchy()) return;
        // One spin waits for its answer at a time; a new spin replaces a spin left waiting
        // on a refused request.
        wheel->request_.Stop();
        wheel->request_ = wheel->StartCoroutine(wheel->StartTurnRequest());
      },
      hide, hide);
}

engine::Routine LuckyDraw::StartTurnRequest() {
  RequestCenter& center = RequestCenter::Of(engine());
  center.SendTurnTableEventToServer(NewGuid(engine()));
  const CommunicateState* state = &center.SendTurnTableEventToServerState;
  // Only Passed ends this wait. isTurning is still false here, so the start button and Close keep
  // working while the answer is outstanding.
  co_await engine::until([state] { return *state == CommunicateState::Passed; });

  RefreshCount();
  const int lamps = static_cast<int>(TurnTable_SelectBG.size());
  // The server numbers slots from 1 and the lamps count from 0, so slot 1 is lamp 0.
  int winner = center.TurnTableId - 1;
  if (lamps > 0 && (winner < 0 || winner >= lamps)) {
    // A slot the ring does not have would never be reached: stop on the slot it names modulo
    // the ring.
    engine().Log("LuckyDraw: the server's slot " + std::to_string(center.TurnTableId) +
                 " is not on a ring of " + std::to_string(lamps) + " lamps");
    // The remainder of a negative number is negative in C++, hence the second addition and modulo.
    // On 12 lamps, slot 14 becomes lamp 1 and slot 0 becomes lamp 11.
    winner = ((winner % lamps) + lamps) % lamps;
  }
  // The previous winner's lamp was left lit, so the whole ring is cleared before the light starts
  // running.
  for (int i = 0; i < lamps; ++i) SetLamp(i, false);
  Speedtime = 0.5f;
  TurnsNum = 0;
  DuceSpeed = false;
  stopTurn = false;
  // This must be set before the branch below, because ShowReward clears it and, on an empty ring,
  // runs immediately.
  isTurning = true;
  RewardHub& hub = RewardHub::Of(engine());
  if (lamps > 0) {
    StartCoroutine(Turn(0, winner));
  } else {
    ShowReward(winner);
  }
  hub.ReportLuckWheelSpin();
  hub.PlaySound("LuckDrawTurning");
}

// Indices outside the ring and lamps that no longer exist are ignored, so callers need no checks
// of their own.
void LuckyDraw::SetLamp(int index, bool on) {
  if (index < 0 || index >= static_cast<int>(TurnTable_SelectBG.size())) return;
  if (engine::GameObject* lamp = TurnTable_SelectBG[index].get()) lamp->SetActive(on);
}

// Returns the first lit lamp in ring order, or -1 when all are dark.
int LuckyDraw::LitLamp() const {
  for (std::size_t i = 0; i < TurnTable_SelectBG.size(); ++i) {
    const engine::GameObject* lamp = TurnTable_SelectBG[i].get();
    if (lamp != nullptr && lamp->activeSelf()) return static_cast<int>(i);
  }
  return -1;
}

// Moves the light one lamp per pass, starting at lamp i. With 12 lamps and winner 5, slowing
// begins on reaching lamp 2 after two passes of the last lamp. Lamps 2, 3 and 4 then stay lit for
// 0.2, 0.3 and 0.4 seconds, and the light stops on 5. With winner 1, slowing begins at lamp 4 and
// stretches over nine lamps.
engine::Routine LuckyDraw::Turn(int i, int LottertNum) {
  const int n = static_cast<int>(TurnTable_SelectBG.size());
  // Slowing starts three lamps before the winner (three after it when it is among the first
  // three), once more than one full lap has run.
  const int slowFrom = LottertNum < 3 ? LottertNum + 3 : LottertNum - 3;
  while (true) {
    SetLamp(i, true);
    co_await engine::seconds(Speedtime);
    time += Speedtime;
    SetLamp(i, false);
    i += 1;
    // A lap is counted on arriving at the last lamp, before the index wraps to 0 on the next step.
    if (i == n - 1) TurnsNum += 1;
    if (i > n - 1) i = 0;
    // The waits run 0.5, 0.4, 0.3 and 0.2 seconds, then stay at 0.1 until slowing begins. The
    // DuceSpeed test keeps this line from cancelling the increase below.
    if (Speedtime >= 2 * kStep - kEpsilon && !DuceSpeed) Speedtime -= kStep;
    if (TurnsNum >= 2 && i == slowFrom) DuceSpeed = true;
    if (DuceSpeed) {
      Speedtime += kStep;
      if (i == LottertNum) {
        stopTurn = true;
        SetLamp(LottertNum, true);
        // The winning lamp rests for half a second before the panel appears, and it stays lit
        // afterwards.
        co_await engine::seconds(0.5);
        ShowReward(LottertNum);
        co_return;
      }
    }
  }
}

void LuckyDraw::ShowReward(int lamp) {
  // The spin counts as over from here, so closing is possible while the reward panel is still
  // showing.
  isTurning = false;
  const RequestCenter& center = RequestCenter::Of(engine());
  // Claim chooses its branch from this copy of the prize type, the same value that picks the
  // panel's sound.
  reward_type_ = center.TurnTableType;
  const engine::WeakRef<LuckyDraw> self(this);
  ShowGoldsRewardPanel(
      game::RewardText(engine(), "GetRewards"), center.TurnTableMsg,
      [self] {
        if (LuckyDraw* wheel = self.get()) wheel->Claim();
      },
      reward_type_);

  // The reward picture flies out of the slot that won.
  engine::Image* picture = GoldsRewardImage.get();
  engine::GameObject* wheel = LuckyDrawBg.get();
  // Slots are found by lamp index, so lamp 4 uses the child "4/Image". When there is none, the
  // picture keeps its sprite and flies from where it stands.
  engine::GameObject* slot =
      wheel != nullptr ? wheel->Find(std::to_string(lamp) + "/Image") : nullptr;
  if (picture == nullptr) return;
  engine::GameObject& image = picture->gameObject();
  if (slot != nullptr) {
    if (auto* slotImage = slot->GetComponent<engine::Image>()) {
      picture->SetSprite(slotImage->sprite());
      if (slotImage->sprite()) picture->SetNativeSize();
    }
    image.SetPosition(slot->position());
  }
  image.SetLocalScale({0.4f, 0.4f, 1.0f});
  engine::Sequence s = engine::MakeSequence(image);
  // The picture shrinks until 0.2 seconds, grows while moving to its resting place until 0.5, then
  // swells to 1.2 and settles at full size by 0.6. The particle clip starts at 0.2, just as the
  // flight begins.
  s.Append(engine::DoScale(image, 0.3f, 0.2f));
  s.AppendCallback([self] {
    if (LuckyDraw* w = self.get()) w->PlayClip("LuckyDrawParticleClose");
  });
  s.Insert(0.2f, engine::DoScale(image, 1.0f, 0.3f));
  s.Insert(0.2f, engine::DoLocalMove(image, reward_image_rest_, 0.3f));
  s.Insert(0.5f, engine::DoScale(image, 1.2f, 0.05f));
  s.Insert(0.55f, engine::DoScale(image, 1.0f, 0.05f));
}

void LuckyDraw::ShowGoldsRewardPanel(const std::string& Title, const std::string& Reward,
                                     std::function<void()> action, int RewardType) {
  RewardHub& hub = RewardHub::Of(engine());
  hub.PlaySound(RewardType == kRedBox ? "GetRewardLuckBox" : "GetReward");
  if (engine::Text* title = TitleText.get()) title->SetText(Title);
  if (engine::Text* reward = RewardText.get()) reward->SetText(Reward);
  engine::GameObject* panel = GoldsRewardPanel.get();
  if (panel == nullptr) return;
  panel->SetActive(true);
  if (auto* button = panel->GetComponent<engine::Button>()) {
    // The same button serves every prize. Without clearing it, a tap would also run the actions of
    // earlier rewards.
    button->onClick.RemoveAllListeners();
    const engine::WeakRef<LuckyDraw> self(this);
    button->onClick.AddListener([self, action] {
      LuckyDraw* wheel = self.get();
      if (wheel == nullptr) return;
      RewardHub::Of(wheel->engine()).PlaySound("Click");
      if (action) action();
    });
  }
  PlayClip("LuckyDrawReward");
}

void LuckyDraw::Claim() {
  engine::GameObject* panel = GoldsRewardPanel.get();
  // A claim pays the reward shown once: a second tap on a panel already hidden does nothing.
  if (panel == nullptr || !panel->activeSelf()) return;
  RewardHub& hub = RewardHub::Of(engine());
  auto& settings = engine().Service<engine::Settings>();
  // Shows an interstitial on every second claim. The first claim stores 1 without an advert, the
  // second reads 1, which is odd, and shows one, the third reads 2 and shows none.
  if (settings.HasKey(kLuckDrawTimes)) {
    const int claimed = settings.GetInt(kLuckDrawTimes);
    settings.SetInt(kLuckDrawTimes, claimed + 1);
    if (claimed % 2 == 1) hub.ShowInterstitialAd();
  } else {
    settings.SetInt(kLuckDrawTimes, 1);
  }
  // Hiding the panel before paying is what makes the check at the top reject another tap.
  panel->SetActive(false);

  const RequestCenter& center = RequestCenter::Of(engine());
  if (reward_type_ == kRedBox) {
    LuckBoxNum = LuckBoxNum + 1;
  } else if (reward_type_ == kCoins) {
    // The server's number multiplies the current earnings: earnings of 200 and a number of 60 pay
    // 12000. The amount is worked out at the claim, not at the spin.
    const BigNum amount = hub.AllCarSenondEarns() * BigNum(center.TurnTableRewardNum);
    hub.GoldsBurst(nullptr, true);
    hub.UpdateMainCoinsText(1.2f, amount);
  } else {
    Controller& controller = Controller::Instance(engine());
    // Gold is added to the controller directly, so the display call gets a change of 0, while the
    // coin branch passes its amount on to the hub.
    controller.Golds = controller.Golds + center.TurnTableRewardNum;
    engine::GameObject* from = GoldsLight.get() ? GoldsLight->Find("Image") : nullptr;
    hub.GoldsBurst(from, false);
    hub.UpdateGoldsText(0.0f, 0);
  }
}

void LuckyDraw::Close() {
  if (isTurning) return;
  StartCoroutine(close());
}

engine::Routine LuckyDraw::close() {
  if (isTurning) co_return;
  RewardHub::Of(engine()).PlaySound("Click");
  PlayClip("LuckyDrawUp");
  // Gives the closing clip time to play before the object is switched off at the end.
  co_await engine::seconds(0.4);
  const int boxes = LuckBoxNum;
  // The count is zeroed before the hand-over, so a second close routine, started by another tap
  // during the wait, finds no boxes to give again.
  LuckBoxNum = 0;
  if (boxes > 0) RewardHub::Of(engine()).AddLuckyDrawBox(boxes);
  gameObject().SetActive(false);
}

void LuckyDraw::AniDown() {
  engine::GameObject* wheel = LuckyDrawBg.get();
  engine::GameObject* glow = GoldsLight.get();
  engine::GameObject* closeObject = CloseBtn.get() ? &CloseBtn->gameObject() : nullptr;
  engine::GameObject* light1 = glow ? glow->Find("Light1") : nullptr;
  engine::GameObject* light2 = glow ? glow->Find("Light2") : nullptr;
  if (glow) glow->SetActive(false);
  if (light1) light1->SetActive(false);
  if (light2) light2->SetActive(false);
  if (closeObject) closeObject->SetActive(false);
  // The close button stays hidden until the dimming has finished, 0.3 seconds in.
  const engine::WeakRef<engine::GameObject> closeRef(closeObject);
  if (engine::Image* dim = bg.get()) {
    engine::DoFade(*dim, 0.6f, 0.3f).OnComplete([closeRef] {
      if (engine::GameObject* c = closeRef.get()) c->SetActive(true);
    });
  }
  if (!wheel || !glow) return;
  auto place = [](engine::GameObject& o, float y) {
    engine::Vec3 p = o.localPosition();
    p.y = y;
    o.SetLocalPosition(p);
  };
  // The wheel drops from far above and bounces into place within half a second. With a resting
  // height of 100 it starts at 2100, passes 85 and 108, and ends at 100.
  place(*wheel, LuckyDrawBgPosY + 2000.0f);
  place(*glow, GoldsLightPosY - 300.0f);
  const engine::WeakRef<engine::GameObject> glowRef(glow), l1(light1), l2(light2);
  const float glowRest = GoldsLightPosY;
  engine::Sequence s = engine::MakeSequence(*this);
  s.Insert(0.0f, engine::DoLocalMoveY(*wheel, LuckyDrawBgPosY - 15.0f, 0.3f));
  s.Insert(0.3f, engine::DoLocalMoveY(*wheel, LuckyDrawBgPosY + 8.0f, 0.1f));
  s.Insert(0.4f, engine::DoLocalMoveY(*wheel, LuckyDrawBgPosY, 0.1f));
  // The glow is put back at its low starting point just before it becomes visible. It then rises
  // 250 past its resting height, settles at 0.35 seconds, and only then do its two lights come on.
  s.InsertCallback(0.05f, [glowRef, glowRest] {
    if (engine::GameObject* g = glowRef.get()) {
      engine::Vec3 p = g->localPosition();
      p.y = glowRest - 300.0f;
      g->SetLocalPosition(p);
      g->SetActive(true);
    }
  });
  s.Insert(0.05f, engine::DoLocalMoveY(*glow, GoldsLightPosY + 250.0f, 0.2f));
  s.Insert(0.25f, engine::DoLocalMoveY(*glow, GoldsLightPosY, 0.1f));
  s.InsertCallback(0.35f, [l1, l2] {
    if (engine::GameObject* a = l1.get()) a->SetActive(true);
    if (engine::GameObject* b = l2.get()) b->SetActive(true);
  });
}

void LuckyDraw::AniUp() {
  engine::GameObject* wheel = LuckyDrawBg.get();
  engine::GameObject* glow = GoldsLight.get();
  if (!wheel || !glow) return;
  const engine::WeakRef<engine::GameObject> panel(&gameObject());
  engine::Sequence w = engine::MakeSequence(*this);
  // Both targets are computed now, from the height before any movement. A wheel at 100 dips to 85
  // and then leaves for 2085.
  w.Append(engine::DoLocalMoveY(*wheel, wheel->localPosition().y - 15.0f, 0.1f));
  w.Append(engine::DoLocalMoveY(*wheel, wheel->localPosition().y - 15.0f + 2000.0f, 0.3f));
  engine::Sequence g = engine::MakeSequence(*this);
  g.Append(engine::DoLocalMoveY(*glow, glow->localPosition().y - 15.0f, 0.1f));
  g.Append(engine::DoLocalMoveY(*glow, glow->localPosition().y - 15.0f + 2000.0f, 0.3f));
  // Both sequences last 0.4 seconds and run side by side, so one callback at the end of the glow's
  // is enough to hide the panel.
  g.AppendCallback([panel] {
    if (engine::GameObject* p = panel.get()) p->SetActive(false);
  });
}

}  // namespace game
