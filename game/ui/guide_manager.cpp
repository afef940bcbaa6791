/*
 * Drives the tutorial as a chain of steps that the game's own events push forward. Each step
 * method records and stores the step, lends a control to a mask or frames two parking spaces, and
 * places the hand. homes_ remembers where each lent control came from, so steps, End and OnDestroy
 * can return it. Step methods do nothing unless running() is true, so startGuide or DestoryThis
 * must come first. After a restart, Resume picks the step from the cars on the board, and Update
 * watches the panels to fade the guide or end it.
 */
#include "game/ui/guide_manager.h"

#include <algorithm>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "game/board/car.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/ui/guide.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

// Turns the hand offsets, given in units, into canvas pixels.
constexpr float kUnit = engine::kPixelsPerUnit;
// The stored value of a finished tutorial is the absence of the key.
constexpr const char* kProgressKey = "guide_step";

// The car index on parking space i, -1 for an empty space, -2 for a box or a missing space.
int CarOn(engine::Engine& eng, int i) {
  ParkingManager* parking = ParkingManager::Existing(eng);
  ParkingSpace* space = parking != nullptr ? parking->Getspace(i) : nullptr;
  if (space == nullptr) return -2;
  if (Car* car = space->GetCar()) return car->index;
  // A space that holds something other than a car gives -2, which matches none of the boards
  // Resume accepts.
  return space->isEmpty() ? -1 : -2;
}

bool AnimatingAbove(const engine::GameObject& control) {
  // The walk starts at the control and goes up to the root, because a clip on a panel also moves
  // the buttons inside it.
  for (const engine::GameObject* o = &control; o != nullptr; o = o->parent()) {
    if (const auto* animator = o->GetComponent<engine::Animator>()) {
      if (animator->isPlaying()) return true;
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Controls and their homes

engine::GameObject* GuideManager::Control(engine::WeakRef<engine::GameObject>& ref,
                                          const std::string& path) {
  // The lookup runs while the reference is empty, so a control that was not found is searched for
  // again at the next call. With no reference and no path the result is null, which the callers
  // must accept.
  if (!ref && !path.empty()) ref = engine().Find(path);
  return ref.get();
}

engine::GameObject* GuideManager::ReceiveControl() {
  return Control(ReceiveButton, ReceiveButtonPath);
}

void GuideManager::Lift(engine::GameObject* control, Guide& mask) {
  if (control == nullptr) return;
  // A control keeps the home of its first lift. Lifting it again, as a second refused claim does
  // with the close button, must not record the mask as its home, or PutBack would leave it there.
  const bool known = std::any_of(homes_.begin(), homes_.end(),
                                 [control](const Home& h) { return h.control.get() == control; });
  if (!known && control->parent() != &mask.gameObject()) {
    homes_.push_back({control, control->parent(), control->GetSiblingIndex()});
  }
  control->SetParent(&mask.gameObject(), true);
}

void GuideManager::PutBack(engine::GameObject* control) {
  if (control == nullptr) return;
  for (auto it = homes_.begin(); it != homes_.end(); ++it) {
    // A control without a record is left alone, so steps can call PutBack without knowing whether
    // it was lifted.
    if (it->control.get() != control) continue;
    // Nothing to move when the screen itself is going (a scene change).
    engine::GameObject* parent = it->parent.get();
    if (parent != nullptr && !parent->destroyed() && !control->destroyed()) {
      // The parent comes first, since the sibling index counts among that parent's children.
      control->SetParent(parent, true);
      control->SetSiblingIndex(it->sibling);
    }
    // The record goes even when nothing could be moved, so the loop in PutBackAll gets shorter
    // each time. Erasing invalidates the iterator, hence the return.
    homes_.erase(it);
    return;
  }
}

void GuideManager::PutBackAll() {
  // Latest first, so that sibling positions are restored in the order they were taken.
  while (!homes_.empty()) {
    engine::GameObject* control = homes_.back().control.get();
    // PutBack ignores null and would keep this record, so the record of a vanished control is
    // dropped here; otherwise the loop would not end.
    if (control == nullptr) {
      homes_.pop_back();
      continue;
    }
    PutBack(control);
  }
}

void GuideManager::HideMasks() {
  // A control still lifted into a mask is hidden along with it, so controls that stay in use have
  // to be put back.
  if (Guide* g = guide1.get()) g->gameObject().SetActive(false);
  if (Guide* g = guide2.get()) g->gameObject().SetActive(false);
}

// ---------------------------------------------------------------------------------------------
// Highlights

void GuideManager::SetTarget1(engine::GameObject* image, engine::GameObject* /*parent*/) {
  Guide* mask = guide1.get();
  if (mask == nullptr || image == nullptr) return;
  Lift(image, *mask);
  mask->gameObject().SetActive(true);
  // SetTarget2 switches this darkening off while the grid is highlighted, so it has to be switched
  // on again here.
  mask->SetImageEnabled(true);
  mask->SetTarget(image);
  if (Guide* g = guide2.get()) g->gameObject().SetActive(false);
}

void GuideManager::SetTarget2(int i) {
  Guide* mask = guide2.get();
  if (mask == nullptr) return;
  // The grid-area outlines are the children "Area0", "Area1"... (beside the darkening's parts).
  engine::GameObject* area = mask->gameObject().Find("Area" + std::to_string(i));
  if (area == nullptr) return;
  // The outline covers spaces i and i + 1 wherever the grid has put them.
  if (ParkingManager* parking = ParkingManager::Existing(engine())) {
    ParkingSpace* a = parking->Getspace(i);
    ParkingSpace* b = parking->Getspace(i + 1);
    if (a != nullptr && b != nullptr) {
      const engine::Rect ra = a->gameObject().WorldRect();
      const engine::Rect rb = b->gameObject().WorldRect();
      // The smallest rectangle around both spaces, whether they lie side by side or in different
      // rows. Spaces spanning x 100 to 200 and 250 to 350 give x0 = 100 and x1 = 350: centre 225,
      // width 250.
      const float x0 = std::min(ra.x, rb.x);
      const float y0 = std::min(ra.y, rb.y);
      const float x1 = std::max(ra.xMax(), rb.xMax());
      const float y1 = std::max(ra.yMax(), rb.yMax());
      area->SetPosition({(x0 + x1) / 2, (y0 + y1) / 2, 0});
      // The rectangle is in world pixels but the size is set before scaling, so it is divided by
      // the scale: width 250 at scale 0.5 needs a size of 500. A zero scale counts as 1 to avoid
      // dividing by zero.
      const engine::Vec3 scale = area->lossyScale();
      area->SetSize(
          {(x1 - x0) / (scale.x == 0 ? 1 : scale.x), (y1 - y0) / (scale.y == 0 ? 1 : scale.y)});
    }
  }
  // Only the grid may be used now: the quick-buy highlight stays lifted, but its darkening and
  // press guard give way to the grid's.
  if (Guide* g = guide1.get()) g->SetImageEnabled(false);
  mask->gameObject().SetActive(true);
  // Moves the grid mask above guide1 and whatever is lifted there. The hand is then moved last
  // again so that it stays on top.
  mask->gameObject().SetAsLastSibling();
  mask->SetImageEnabled(true);
  mask->SetTarget(area);
  if (engine::GameObject* hand = Hander.get()) hand->SetAsLastSibling();
}

void GuideManager::PlaceHand(engine::GameObject* control, engine::Vec2 offset, const char* clip,
                             bool mirrored) {
  engine::GameObject* hand = Hander.get();
  if (hand == nullptr || control == nullptr) return;
  hand->SetActive(true);
  hand->SetAsLastSibling();
  const engine::Vec3 at = control->position();
  hand->SetPosition({at.x + offset.x * kUnit, at.y + offset.y * kUnit, 0});
  // Must come before Play, because the tap clip takes its left or right orientation from the sign
  // of the x scale.
  hand->SetLocalScale(mirrored ? engine::Vec3{-1, 1, 1} : engine::Vec3{1, 1, 1});
  if (auto* animator = hand->GetComponent<engine::Animator>()) {
    if (animator->HasClip(clip)) animator->Play(clip);
  }
}

void GuideManager::PlaceHandAtSpace(int i, engine::Vec2 offset, const char* clip) {
  ParkingManager* parking = ParkingManager::Existing(engine());
  // The drag runs from the higher space to the lower: i = 0 leads from space 1 to space 0, i = 1
  // from space 2 to space 1.
  ParkingSpace* from = parking != nullptr ? parking->Getspace(i + 1) : nullptr;
  ParkingSpace* to = parking != nullptr ? parking->Getspace(i) : nullptr;
  if (from == nullptr) return;
  const engine::Vec3 a = from->gameObject().position();
  handDragFrom = {a.x + offset.x * kUnit, a.y + offset.y * kUnit, 0};
  // If the lower space is missing, both ends are the same and the hand stays in place.
  handDragTo = handDragFrom;
  if (to != nullptr) {
    const engine::Vec3 b = to->gameObject().position();
    handDragTo = {b.x + offset.x * kUnit, b.y + offset.y * kUnit, 0};
  }
  // Called last, since the drag clips read handDragFrom and handDragTo when they are set up.
  PlaceHand(&from->gameObject(), offset, clip);
}

void GuideManager::StepOneHighlight() {
  // Each buying step starts counting at zero. Resume sets its own count after this call, or it
  // would be lost here.
  stepOne_SpawnCarNum = 0;
  engine::GameObject* buy = Control(BuyBtn, BuyBtnPath);
  SetTarget1(buy);
  PlaceHand(buy, {1.1f, 0.0f}, "HanderAni");
}

// ---------------------------------------------------------------------------------------------
// The steps

void GuideManager::EnterStep(Step s) {
  step = s;
  Store(s);
}

void GuideManager::startGuide() {
  if (ended_) return;
  Controller::Instance(engine()).isGuide = true;
  // Set before Resume, which goes through step methods that return at once unless the guide is
  // running.
  started_ = true;
  if (Resume(false)) return;
  End();
}

void GuideManager::Guide_Step2(int i, int CarIndex) {
  if (!running()) return;
  EnterStep(Step::two);
  SetTarget2(i);
  // Car index 0 uses the clip that shows a press before the drag, other indexes the one without
  // it.
  PlaceHandAtSpace(i, {0.72f, 0.15f}, CarIndex == 0 ? "HanderMove2" : "HanderMove");
}

void GuideManager::Guide_Step3() {
  if (!running()) return;
  EnterStep(Step::three);
  // Returns a close button left from an earlier refusal and disarms the check in Update.
  TakeBackWayOut();
  HideMasks();
  PutBack(Control(BuyBtn, BuyBtnPath));
  if (Guide* g = guide1.get()) g->SetImageEnabled(true);
  if (engine::GameObject* hand = Hander.get()) hand->SetActive(false);
  // Stops an earlier wait, so that two routines do not lift a button and move the hand at the same
  // time.
  pending_lift_.Stop();
  if (engine::GameObject* receive = ReceiveControl()) {
    pending_lift_ = StartCoroutine(LiftWhenStill(receive));
  }
}

// The reference is taken by value, so it lives in the routine across frames and turns null if the
// button is destroyed meanwhile.
engine::Routine GuideManager::LiftWhenStill(engine::WeakRef<engine::GameObject> control) {
  // The reward panel opens with a clip; the button is lifted where it comes to rest, so that
  // it keeps the size and place it has on the panel. The darkening (without a hole) covers the
  // screen meanwhile.
  if (Guide* g = guide1.get()) {
    g->gameObject().SetActive(true);
    g->ClearTarget();
  }
  // Waits at most 600 frames, about 10 seconds at 60 frames per second, then lifts the button even
  // if a clip is still playing.
  for (int frame = 0; frame < 600; ++frame) {
    engine::GameObject* c = control.get();
    if (c == nullptr) co_return;
    if (!AnimatingAbove(*c)) break;
    co_await engine::next_frame();
  }
  engine::GameObject* c = control.get();
  // Both steps are accepted because Guide_Step8 starts this routine through Guide_Step3, while the
  // step is still three, and sets eight afterwards. Any other step means the guide has moved on.
  if (c == nullptr || !running() || (step != Step::three && step != Step::eight)) co_return;
  SetTarget1(c);
  PlaceHand(c, {1.5f, 0.0f}, "HanderAni");
}

void GuideManager::Guide_Step5() {
  if (!running()) return;
  pending_lift_.Stop();
  // Must happen before the panel closes after a successful claim; with way_out_ still set, Update
  // would take the closing for giving up and end the guide.
  TakeBackWayOut();
  PutBack(ReceiveControl());
  if (Guide* g = guide2.get()) g->gameObject().SetActive(false);
  if (Guide* g = guide1.get()) {
    g->gameObject().SetActive(true);
    g->SetImageEnabled(true);
  }
  if (engine::GameObject* hand = Hander.get()) {
    if (auto* animator = hand->GetComponent<engine::Animator>()) animator->Stop();
  }
  StepOneHighlight();
  // The highlight is the same as at step one; the step value is what tells CarBought to go on to
  // Guide_Step6 instead of Guide_Step2.
  EnterStep(Step::five);
}

void GuideManager::Guide_Step6() {
  // Frames spaces 1 and 2. This call sets step two, so the real step has to be entered after it.
  Guide_Step2(1, 0);
  if (running()) EnterStep(Step::six);
}

void GuideManager::Guide_Step7() {
  // Frames spaces 0 and 1 for the second merge, where both cars have index 1.
  Guide_Step2(0, 1);
  if (running()) EnterStep(Step::seven);
}

void GuideManager::Guide_Step8() {
  Guide_Step3();
  if (running()) EnterStep(Step::eight);
}

void GuideManager::Guide_Step9() {
  if (!running()) return;
  EnterStep(Step::nine);
  pending_lift_.Stop();
  TakeBackWayOut();
  PutBack(ReceiveControl());
  PutBack(Control(BuyBtn, BuyBtnPath));
  HideMasks();
  engine::GameObject* personal = Control(PersonalBtn, PersonalBtnPath);
  SetTarget1(personal);
  PlaceHand(personal, {-1.0f, -0.8f}, "HanderAni", true);
  DestoryThis();
}

void GuideManager::CarBought() {
  if (!running()) return;
  stepOne_SpawnCarNum += 1;
  // The first purchase gives 1 and waits; the second gives 2 and moves on. Later purchases find
  // another step and change nothing.
  if (stepOne_SpawnCarNum < 2) return;
  if (step == Step::one) {
    Guide_Step2(0, 0);
  } else if (step == Step::five) {
    Guide_Step6();
  }
}

void GuideManager::ClaimRefused(engine::GameObject* closeButton) {
  if (!running() || (step != Step::three && step != Step::eight)) return;
  Guide* mask = guide1.get();
  if (mask == nullptr || closeButton == nullptr || !LevelUpPanelOpen()) return;
  Lift(closeButton, *mask);
  // From here on Update ends the guide as soon as the level-up panel is closed.
  way_out_ = closeButton;
}

void GuideManager::TakeBackWayOut() {
  if (engine::GameObject* close = way_out_.get()) PutBack(close);
  way_out_ = nullptr;
}

bool GuideManager::LevelUpPanelOpen() const {
  const UIManager* hub = UIManager::Existing(engine());
  const MergeUpgradePanel* panel = hub != nullptr ? hub->mergeUpgradePanel.get() : nullptr;
  return panel != nullptr && panel->gameObject().activeInHierarchy();
}

// ---------------------------------------------------------------------------------------------
// Stepping aside for the panels below

void GuideManager::Awake() {
  SceneSingleton<GuideManager>::Awake();
  // StepAside fades the guide through this group, so one is added if the object has none.
  if (gameObject().GetComponent<engine::CanvasGroup>() == nullptr) {
    gameObject().AddComponent<engine::CanvasGroup>();
  }
}

bool GuideManager::PanelBelowOpen() const {
  const UIManager* hub = UIManager::Existing(engine());
  if (hub == nullptr) return false;
  auto open = [](const engine::WeakRef<engine::GameObject>& o) {
    return o.get() != nullptr && o.get()->activeInHierarchy();
  };
  // The reward panel of the level-up is part of the steps; the request frame's panels are
  // drawn above the guide and need no room.
  return open(hub->OfflineRevenuePanel) || open(hub->GoldsRewardPanel) ||
         open(hub->_4sStorePanel) || open(hub->CurCar_UP_NextCarPanel) ||
         open(hub->AllCarUPPanel) || open(hub->TaskPanel) || open(hub->SpeedUPPanel) ||
         open(hub->SetPanel) || open(hub->LuckyDrawPanel) || open(hub->ClawMachinePanel) ||
         open(hub->PersonalCenterPanel) || open(hub->MyPursePanel) ||
         open(hub->Coins_Golds_TextPanel);
}

void GuideManager::StepAside(bool aside) {
  // The object stays active, so Update keeps running and can bring the guide back when the panel
  // closes.
  aside_ = aside;
  if (auto* group = gameObject().GetComponent<engine::CanvasGroup>()) {
    group->SetAlpha(aside ? 0.0f : 1.0f);
    group->blocksRaycasts = !aside;
    group->interactable = !aside;
  }
}

void GuideManager::Update() {
  if (!running()) return;
  if (way_out_ && !LevelUpPanelOpen()) {
    // The level-up was given up after a refusal.
    End();
    return;
  }
  const bool aside = PanelBelowOpen();
  if (aside != aside_) StepAside(aside);
}

// ---------------------------------------------------------------------------------------------
// Ending and the stored progress

void GuideManager::DestoryThis() {
  if (ended_) return;
  if (!started_) {
    // The controller's start-up call for a player the server no longer counts as new: a
    // tutorial left in its second half continues.
    started_ = true;
    const engine::Settings* stored = engine().FindService<engine::Settings>();
    const int saved = stored != nullptr ? stored->GetInt(ProgressKey(), -1) : -1;
    // The stored values 4 to 7 stand for steps five to eight. A missing key reads as -1 and ends
    // the guide, as does 2, step three. The value only opens the second half; Resume picks the
    // step from the board.
    if (saved >= static_cast<int>(Step::five) && saved <= static_cast<int>(Step::eight)) {
      Controller::Instance(engine()).isGuide = true;
      if (Resume(true)) return;
    }
  }
  End();
}

void GuideManager::End() {
  // Makes running() false first, so step methods called from here on do nothing.
  ended_ = true;
  started_ = true;
  pending_lift_.Stop();
  if (Controller* controller = Controller::Existing(engine())) controller->isGuide = false;
  // Must precede Destroy, since lifted controls are children of the masks and would be destroyed
  // with them.
  PutBackAll();
  ForgetProgress();
  engine().Destroy(&gameObject());
}

void GuideManager::OnDestroy() {
  // Lifted controls belong to the screen, not to the guide: they must not go with it.
  PutBackAll();
}

std::string GuideManager::ProgressKey() const {
  const auto& info = UserData::Of(engine()).UserInfo();
  if (!info) return kProgressKey;
  // A player with uid 42 gets "guide_step_42", so players sharing a device keep separate progress.
  return std::string(kProgressKey) + "_" + std::to_string(info->uid);
}

void GuideManager::Store(Step s) {
  if (auto* stored = engine().FindService<engine::Settings>()) {
    stored->SetInt(ProgressKey(), static_cast<int>(s));
  }
}

void GuideManager::ForgetProgress() {
  if (auto* stored = engine().FindService<engine::Settings>()) {
    if (stored->HasKey(ProgressKey())) stored->DeleteKey(ProgressKey());
  }
}

bool GuideManager::Resume(bool secondHalf) {
  engine::Engine& eng = engine();
  const Controller* controller = Controller::Existing(eng);
  const int unlocked = controller != nullptr ? static_cast<int>(controller->UnclockedMaxIndex) : 0;
  const int c0 = CarOn(eng, 0);
  const int c1 = CarOn(eng, 1);
  const int c2 = CarOn(eng, 2);
  if (!secondHalf) {
    // The first half needs a player with nothing unlocked beyond index 0.
    if (unlocked != 0) return false;
    if (c0 == -1 && c1 == -1) {
      EnterStep(Step::one);
      StepOneHighlight();
      return true;
    }
    if (c0 == 0 && c1 == -1) {
      EnterStep(Step::one);
      StepOneHighlight();
      // One car is already there, so the next purchase makes 2 and CarBought moves on.
      stepOne_SpawnCarNum = 1;
      return true;
    }
    if (c0 == 0 && c1 == 0) {
      StepOneHighlight();
      Guide_Step2(0, 0);
      return true;
    }
    // Closed with the first level-up unclaimed: the reward panel opens again (and continues
    // the guide at its claim, as after the merge).
    if (c0 == 1 && c1 == -1) return ReopenReward(Step::two, 0);
    return false;
  }
  // The second half builds on the first merge, so exactly index 1 must be unlocked.
  if (unlocked != 1) return false;
  // A lone car of index 2 means both merges are done and the second reward is still unclaimed.
  if (c0 == 2 && c1 == -1 && c2 == -1) return ReopenReward(Step::seven, 1);
  if (c0 != 1) return false;
  if (c1 == -1 && c2 == -1) {
    StepOneHighlight();
    EnterStep(Step::five);
    return true;
  }
  if (c1 == 0 && c2 == -1) {
    StepOneHighlight();
    EnterStep(Step::five);
    stepOne_SpawnCarNum = 1;
    return true;
  }
  // The two new cars wait on spaces 1 and 2, the pair that step six merges.
  if (c1 == 0 && c2 == 0) {
    StepOneHighlight();
    Guide_Step6();
    return true;
  }
  // Step six is done: two cars of index 1 are left for the last merge.
  if (c1 == 1 && c2 == -1) {
    StepOneHighlight();
    Guide_Step7();
    return true;
  }
  return false;
}

bool GuideManager::ReopenReward(Step before, int mergedIndex) {
  UIManager* hub = UIManager::Existing(engine());
  // Checked before EnterStep, so a failure leaves the stored step unchanged.
  if (hub == nullptr || !hub->mergeUpgradePanel) return false;
  // The step must be set before the panel opens, because it decides whether the opening leads to
  // step three or step eight.
  EnterStep(before);
  hub->showMergeUpgradePanel(mergedIndex);
  // The panel continues the guide when it opens; if it did not, nothing can be claimed.
  return step == Step::three || step == Step::eight;
}

}  // namespace game
