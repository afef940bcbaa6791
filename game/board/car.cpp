/*
 * Runs a parked car through its life: set-up, periodic earning, dragging, and its end by merge or
 * sale. setCarDate must run first, since it reads the car's rates, starts the GetEarn loop and
 * announces the earnings that DestroyCar later takes back. While the pointer moves, OnMouseDrag
 * moves the car and leaves its shadow at home; OnMouseUp then picks one outcome, testing for
 * another space first, then the bin, then the road. The tutorial step can veto many of these
 * outcomes, and the merging_ and withdrawn_ flags keep a car that is about to vanish out of
 * further drags.
 */
#include "game/board/car.h"

#include <any>
#include <utility>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/scene_helpers.h"
#include "engine/ui.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/game_events.h"
#include "game/core/user_data.h"
#include "game/ui/guide_manager.h"
#include "game/ui/music_manager.h"
#include "game/ui/sound_names.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

// The guide's current step, or nothing when the tutorial is not running.
std::optional<Step> GuideStep(engine::Engine& engine) {
  Controller* controller = Controller::Existing(engine);
  if (controller == nullptr || !controller->isGuide) return std::nullopt;
  GuideManager* guide = GuideManager::Existing(engine);
  if (guide == nullptr) return std::nullopt;
  return guide->step;
}

// An empty step gives false, so outside the tutorial every restriction built on this test falls
// away.
bool AtStep(const std::optional<Step>& step, std::initializer_list<Step> steps) {
  if (!step) return false;
  for (Step s : steps) {
    if (*step == s) return true;
  }
  return false;
}

// A missing space yields -1, which equals none of the space numbers the guide asks for, so such a
// car cannot be dragged at those steps.
int SpaceNumber(const engine::WeakRef<ParkingSpace>& space) {
  const ParkingSpace* s = space.get();
  return s != nullptr ? s->SpaceIndex : -1;
}

void PlayClip(engine::GameObject& object, std::string_view clip) {
  if (auto* animator = object.GetComponent<engine::Animator>()) {
    if (animator->HasClip(clip) && object.activeInHierarchy()) animator->Play(clip);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up, moving, destroying

void Car::setCarDate(int carIndex, std::shared_ptr<const engine::Sprite> picture,
                     const std::string& name) {
  index = carIndex;
  sprite = std::move(picture);
  labelText = name;
  if (auto* image = gameObject().GetComponent<engine::Image>()) image->SetSprite(sprite);
  if (engine::Image* i1 = item1.get()) i1->SetSprite(sprite);
  if (engine::Image* i2 = item2.get()) i2->SetSprite(sprite);
  // Besides restoring the order, this call fills in parkingSpace from the parent when it is not
  // set yet; the earning label and the drop rules depend on that reference.
  parkingSpace_SetSibiling(-100);
  if (engine::Text* label = text.get()) {
    label->SetText(name);
  } else if (engine::GameObject* found = gameObject().Find("TextBg/Text")) {
    if (auto* t = found->GetComponent<engine::Text>()) t->SetText(name);
  }
  auto& controller = Controller::Instance(engine());
  BuyCarCoins = controller.GetCurCarBuyCoins(index);
  earnings = controller.GetCurCarSecondEearns(index);
  const auto& shop = UserData::Of(engine()).SSCO().listStoreCar;
  // An index outside the shop list leaves level at its former value.
  if (shop && index >= 0 && static_cast<std::size_t>(index) < shop->size()) {
    level = (*shop)[static_cast<std::size_t>(index)].level;
  }
  // Re-arms DestroyCar, so that the earnings announced below can be withdrawn exactly once.
  withdrawn_ = false;
  StartCoroutine(GetEarn(earnTime));
  events::Dispatch(engine(), events::SecondCoins, earnings);
}

void Car::MoveToSpace(ParkingSpace* newSpace) {
  if (newSpace == nullptr) return;
  // Fetched before the car changes parent, because the fallback search in GetCarClone looks among
  // the children of the current parent.
  engine::GameObject* clone = GetCarClone();
  parkingSpace = newSpace;
  engine::GameObject& spaceObject = newSpace->gameObject();
  gameObject().SetParent(&spaceObject, true);
  gameObject().SetPosition(spaceObject.position());
  if (clone != nullptr) {
    clone->SetParent(&spaceObject, true);
    clone->SetPosition(spaceObject.position());
    clone->SetActive(false);
  }
  // The road car is remembered by its space number, so the number has to follow the car when it
  // moves or is swapped.
  if (isLight) Controller::Instance(engine()).CurUseCarSpaceIndex = newSpace->SpaceIndex;
}

void Car::DestroyCar(float delay) {
  if (withdrawn_) return;
  withdrawn_ = true;
  // Takes off the stored earnings, the same amount that setCarDate added, so the two events cancel
  // out.
  events::Dispatch(engine(), events::SecondCoins, -earnings);
  // The shadow is looked up while the car still has its parent; once detached, only a cached
  // reference could find it.
  engine::GameObject* clone = GetCarClone();
  if (delay <= 0.0f) {
    // Off the space at once, so that what is put there next is the space's first child.
    if (clone != nullptr) clone->SetParent(nullptr, true);
    gameObject().SetParent(nullptr, true);
  }
  if (clone != nullptr) engine().Destroy(clone, delay);
  engine().Destroy(&gameObject(), delay);
}

engine::GameObject* Car::GetCarClone() {
  // A shadow found by name is cached, so later calls skip the search and still work after the car
  // has left its space.
  if (engine::GameObject* clone = CarClone.get()) return clone;
  if (engine::GameObject* parent = gameObject().parent()) {
    for (engine::GameObject* child : parent->children()) {
      if (child->name() == gameObject().name() + "Clone") {
        CarClone = child;
        return child;
      }
    }
  }
  return nullptr;
}

void Car::parkingSpace_SetSibiling(int i) {
  if (!parkingSpace.get()) {
    if (engine::GameObject* parent = gameObject().parent()) {
      if (auto* space = parent->GetComponent<ParkingSpace>()) parkingSpace = space;
    }
  }
  ParkingSpace* space = parkingSpace.get();
  if (space == nullptr) return;
  // It is the space that is reordered, not the car, since the car is drawn as the space's child.
  space->gameObject().SetSiblingIndex(i == -100 ? space->SpaceIndex : i);
}

void Car::SnapBack() {
  if (ParkingSpace* space = parkingSpace.get()) {
    gameObject().SetPosition(space->gameObject().position());
  }
  if (engine::GameObject* clone = GetCarClone()) clone->SetActive(false);
}

// ---------------------------------------------------------------------------------------------
// Earning

engine::Routine Car::GetEarn(int time) {
  while (true) {
    // The flag is read once per cycle, so a speed-up that starts during a wait takes effect only
    // from the next one.
    const bool fast = Controller::Instance(engine()).is_SpeedUP;
    co_await engine::seconds(fast ? 1.0 : static_cast<double>(time));
    // The payment does not shrink with the shorter wait: with earnings 10 and time 4, each cycle
    // pays 40, every 4 s normally and every 1 s during a speed-up.
    const BigNum amount = earnings * BigNum(time);
    events::Dispatch(engine(), events::CoinChange, amount);
    EarnAni(amount);
  }
}

void Car::EarnAni(const BigNum& allEarnings) {
  // The coin sound plays on a player of the car's own, outside the ring of effect players,
  // so twelve earning cars never cut off the other sounds.
  if (!MusicManager::Instance(engine()).soundMuted) {
    engine::Audio::Of(engine()).PlayDetached(sounds::Path(sounds::EarnCoin), 0.3f);
  }
  ParkingSpace* space = parkingSpace.get();
  if (CoinsTextAni && space != nullptr) {
    if (engine::GameObject* panel = engine().Find("UICanvas/CoinsTextAniPanel")) {
      const engine::Vec3 at = space->gameObject().position();
      if (engine::GameObject* label = engine().Instantiate(CoinsTextAni, at, 0.0f, panel)) {
        if (engine::GameObject* first = label->GetChild(0)) {
          if (auto* t = first->GetComponent<engine::Text>()) {
            t->SetText("+" + UIManager::KBM(allEarnings));
          }
        }
        engine::DoMoveY(*label, at.y + 0.5f * engine::kPixelsPerUnit, 1.0f);
        engine().Destroy(label, 1.0);
      }
    }
  }
  // During a drag the shadow bounces instead, because the car's own position is being set from the
  // pointer and a height tween would fight with it.
  engine::GameObject* target = isDrag ? GetCarClone() : &gameObject();
  if (target != nullptr) Bounce(*target);
}

void Car::Bounce(engine::GameObject& target) {
  // A bounce still running ends first, so that every bounce starts from the resting shape.
  bounce_size_.Kill(true);
  bounce_y_.Kill(true);
  // The size is measured once, on the first bounce, before any tween has stretched the car. The
  // shadow gets the same size.
  if (!rest_known_) {
    rest_size_ = gameObject().size();
    rest_known_ = true;
  }
  target.SetSize(rest_size_);
  // Read after the old bounce was completed, so the hop starts from the resting height. Two yoyo
  // loops of 0.1 s go up 14 and back in 0.2 s, well within the shortest earning cycle of 1 s.
  const float y = target.localPosition().y;
  bounce_size_ = engine::DoSize(target, {rest_size_.x, 245.0f}, 0.1f);
  bounce_size_.SetLoops(2, engine::LoopType::Yoyo);
  bounce_y_ = engine::DoLocalMoveY(target, y + 14.0f, 0.1f);
  bounce_y_.SetLoops(2, engine::LoopType::Yoyo);
}

// ---------------------------------------------------------------------------------------------
// The road highlight

void Car::StartSweep(engine::GameObject* light, engine::Tween& handle) {
  // The old sweep is stopped even when there is no bar to move, so the handle never keeps a stale
  // endless tween. A new one crosses 600 units in 2 s and then jumps back to the left edge.
  handle.Kill();
  if (light == nullptr) return;
  light->SetLocalPosition({-300.0f, 0.0f, 0.0f});
  handle = engine::DoLocalMoveX(*light, 300.0f, 2.0f);
  handle.SetEase(engine::Ease::Linear).SetLoops(-1, engine::LoopType::Restart);
}

void Car::OpenAllLightMove() {
  isLight = true;
  if (engine::Image* bg = LightBg.get()) {
    bg->gameObject().SetActive(true);
    StartSweep(bg->gameObject().Find("Light"), CarLightTween);
  }
  // The shadow's bar sweeps as well, even while the shadow is hidden, so that a drag can switch
  // the highlight over by visibility alone.
  if (engine::GameObject* clone = GetCarClone()) {
    if (engine::GameObject* bg = clone->Find("Lightbg")) {
      bg->SetActive(true);
      StartSweep(bg->Find("Light"), CarCloneLightTween);
    }
  }
}

void Car::CloseAllLightMove() {
  isLight = false;
  if (engine::Image* bg = LightBg.get()) bg->gameObject().SetActive(false);
  CarLightTween.Kill();
  if (engine::GameObject* clone = GetCarClone()) {
    if (engine::GameObject* bg = clone->Find("Lightbg")) bg->SetActive(false);
  }
  CarCloneLightTween.Kill();
}

// Only visibility changes here; both sweeps keep running and need no restart when the car is
// released.
void Car::OnMouseDrag_LightMove() {
  if (engine::Image* bg = LightBg.get()) bg->gameObject().SetActive(false);
  if (engine::GameObject* clone = GetCarClone()) {
    if (engine::GameObject* bg = clone->Find("Lightbg")) bg->SetActive(true);
  }
}

void Car::OnMouseUp_LightMove() {
  if (engine::GameObject* clone = GetCarClone()) {
    if (engine::GameObject* bg = clone->Find("Lightbg")) bg->SetActive(false);
  }
  if (engine::Image* bg = LightBg.get()) bg->gameObject().SetActive(true);
}

// ---------------------------------------------------------------------------------------------
// Dragging and the drop rules

bool Car::DragAllowedByGuide() const {
  const auto step = GuideStep(engine());
  // At step six, for example, a car on space 1 fails the test 1 == 2 and stays put, while the car
  // on space 2 may move.
  if (AtStep(step, {Step::two, Step::seven})) return SpaceNumber(parkingSpace) == 1;
  if (AtStep(step, {Step::six})) return SpaceNumber(parkingSpace) == 2;
  return true;
}

void Car::OnMouseDrag() {
  // A merging car still has its timer pending and a withdrawn one is on its way out, so neither
  // may be moved.
  if (merging_ || withdrawn_) return;
  UIManager& hub = UIManager::Instance(engine());
  if (hub.UIPanelActive()) {
    SnapBack();
    return;
  }
  if (!DragAllowedByGuide()) return;
  // Tells OnMouseUp that this was a real drag, and makes EarnAni bounce the shadow.
  isDrag = true;
  auto& controller = Controller::Instance(engine());
  if (engine::GameObject* bin = controller.deleteBin.get()) {
    bin->SetLocalScale({1.1f, 1.1f, 1.1f});
    if (engine::GameObject* highlight = bin->GetChild(0)) highlight->SetActive(true);
  }
  parkingSpace_SetSibiling(100);
  engine::Vec3 at = engine().camera().ScreenToWorldPoint(engine().input().mousePosition());
  // The converted point's depth is dropped to keep the car in the board's plane.
  at.z = 0.0f;
  gameObject().SetPosition(at);
  if (engine::GameObject* clone = GetCarClone()) {
    if (ParkingSpace* space = parkingSpace.get()) {
      clone->SetPosition(space->gameObject().position());
    }
    clone->SetActive(true);
  }
  if (isLight) OnMouseDrag_LightMove();
}

void Car::OnMouseUp() {
  if (merging_ || withdrawn_) return;
  UIManager& hub = UIManager::Instance(engine());
  if (hub.UIPanelActive()) return;
  auto& controller = Controller::Instance(engine());
  // Saved before isDrag is cleared below, because the guide check still needs it.
  const bool wasDragged = isDrag;
  // 1. The highlight back on the car, the bin back to rest.
  if (isLight) OnMouseUp_LightMove();
  isDrag = false;
  if (engine::GameObject* bin = controller.deleteBin.get()) {
    bin->SetLocalScale(engine::Vec3::One());
    if (engine::GameObject* highlight = bin->GetChild(0)) highlight->SetActive(false);
  }
  GetCarClone();
  // A plain click is subject to the guide's choice of car, but a finished drag always goes on to
  // the drop rules, so the car is not left hanging where it was released.
  if (!wasDragged && !DragAllowedByGuide()) return;

  const auto step = GuideStep(engine());
  ParkingSpace* own = parkingSpace.get();
  // 2. The space under the car.
  ParkingSpace* near =
      ParkingManager::Instance(engine()).GetNearParkingSpace(gameObject().position().xy());
  if (near != nullptr && near != own) {
    // 3. Dropped on another space.
    if (AtStep(step, {Step::four})) {
      SnapBack();
      return;
    }
    if (Car* other = near->GetCar()) {
      other->GetCarClone();
      // The guide's partners are fixed: steps two and seven accept only the car on space 0, step
      // six only the one on space 1.
      if (AtStep(step, {Step::two, Step::seven}) && near->SpaceIndex != 0) {
        SnapBack();
        return;
      }
      if (AtStep(step, {Step::six}) && near->SpaceIndex != 1) {
        SnapBack();
        return;
      }
      // The target is already half of another merge and will be destroyed when that completes, so
      // it can be neither merged nor swapped.
      if (other->merging_) {
        SnapBack();
        return;
      }
      gameObject().SetPosition(near->gameObject().position());
      // Two cars of the highest level have nothing to become, so they fall through to the swap.
      if (index == other->index && index < UserData::Of(engine()).MaxCarNum) {
        // Merge: the two become one car of the next level 0.25 s later.
        PlayClip(gameObject(), "Merge");
        if (auto* image = gameObject().GetComponent<engine::Image>()) image->SetEnabled(false);
        const int unlocked = controller.UnclockedMaxIndex;
        // Decided now and handed to the timer, so both the panel and the later spawn follow the
        // same answer. With 7 unlocked, two cars of index 7 give 7 < 8, a new level; two of index
        // 6 give 7 < 7, a known one.
        const bool newLevel = unlocked < index + 1;
        merging_ = true;
        other->merging_ = true;
        // The partner and both spaces may be gone when the timer fires, so they are held weakly
        // and looked up again in CompleteMerge.
        engine::WeakRef<Car> otherRef(other);
        engine::WeakRef<ParkingSpace> nearRef(near);
        engine::WeakRef<ParkingSpace> ownRef(own);
        engine::Timer::Schedule(this, 0.25f, [this, otherRef, nearRef, ownRef, newLevel] {
          CompleteMerge(otherRef, nearRef, ownRef, newLevel);
        });
        if (AtStep(step, {Step::six})) GuideManager::Instance(engine()).Guide_Step7();
        if (newLevel) {
          hub.showMergeUpgradePanel(index);
        } else {
          MusicManager::Instance(engine()).playMerageSound();
        }
        return;
      }
      // Swap.
      parkingSpace_SetSibiling(-100);
      MoveToSpace(near);
      // Uses the saved own space, because the move above has already overwritten parkingSpace.
      other->MoveToSpace(own);
      return;
    }
    // A space without a car can still be occupied by a box, which blocks the move.
    if (near->hasBox()) {
      SnapBack();
      return;
    }
    // At these steps the car must land on its partner, so even a free space is refused.
    if (AtStep(step, {Step::two, Step::six, Step::seven})) {
      SnapBack();
      return;
    }
    parkingSpace_SetSibiling(-100);
    MoveToSpace(near);
    return;
  }
  // 4. No space near, or its own space.
  if (AtStep(step, {Step::two, Step::six, Step::seven})) {
    SnapBack();
    return;
  }
  parkingSpace_SetSibiling(-100);
  engine::GameObject* bin = controller.deleteBin.get();
  const bool binInReach =
      bin != nullptr && engine::Vec2::Distance(gameObject().position().xy(), bin->position().xy()) <
                            0.5f * engine::kPixelsPerUnit;
  // The bin takes precedence over the road. At step four a car dropped on the bin is neither sold
  // nor put on the road; it snaps back.
  if (binInReach && !AtStep(step, {Step::four})) {
    Recycle();
    return;
  }
  if (!binInReach && controller.IsOnCarRoad) {
    PutOnRoad();
    return;
  }
  SnapBack();
}

void Car::CompleteMerge(engine::WeakRef<Car> otherRef, engine::WeakRef<ParkingSpace> nearRef,
                        engine::WeakRef<ParkingSpace> ownRef, bool newLevel) {
  Car* other = otherRef.get();
  ParkingSpace* near = nearRef.get();
  parkingSpace_SetSibiling(-100);
  if (near == nullptr) return;
  // The highlights and the next index are copied out before the cars are destroyed.
  const bool carLight = isLight;
  const bool nearLight = other != nullptr && other->isLight;
  const int next = index + 1;
  // Both cars leave their spaces first, so the new car is the first child of its space.
  if (other != nullptr) other->DestroyCar(0);
  DestroyCar(0);
  auto& controller = Controller::Instance(engine());
  if (newLevel) {
    controller.SpawnACar(next, near, true, false, ownRef.get(), true, true);
  } else {
    controller.SpawnACar(next, near, true, true, ownRef.get(), carLight, nearLight);
  }
}

void Car::Recycle() {
  auto& controller = Controller::Instance(engine());
  MusicManager::Instance(engine()).playDeleteSound();
  // Based on the price at the moment of sale, not the stored BuyCarCoins: a price of 1000 refunds
  // 300.
  const BigNum refund = controller.GetCurCarBuyCoins(index) * BigNum(3) / BigNum(10);
  if (engine::GameObject* bin = controller.deleteBin.get()) {
    if (engine::GameObject* label = bin->Find("CoinsTextAniTemplate")) {
      label->SetActive(true);
      PlayClip(*label, "CoinsTextAni");
      if (engine::GameObject* first = label->GetChild(0)) {
        if (auto* t = first->GetComponentInChildren<engine::Text>(true)) {
          t->SetText("+" + UIManager::KBM(refund));
        }
      }
      engine::WeakRef<engine::GameObject> labelRef(label);
      // The hiding timer is hosted by the UI manager, since this car is destroyed at the end of
      // the method.
      engine::Component* host = &UIManager::Instance(engine());
      if (engine::GameObject* hubObject = engine().Find("UIManager")) {
        if (auto* hub = hubObject->GetComponent<UIManager>()) host = hub;
      }
      engine::Timer::Schedule(host, 0.7f, [labelRef] {
        if (engine::GameObject* l = labelRef.get()) l->SetActive(false);
      });
    }
  }
  events::Dispatch(engine(), events::CoinChange, refund);
  ParkingSpace* space = parkingSpace.get();
  // Selling the car that is on the road also removes its model there and sets the number to -1,
  // which PutOnRoad reads as no car on the road.
  if (space != nullptr && controller.CurUseCarSpaceIndex == space->SpaceIndex) {
    if (engine::GameObject* models = controller.CarModelParent.get()) {
      for (engine::GameObject* model : models->children()) {
        model->SetParent(nullptr, true);
        engine().Destroy(model);
      }
    }
    controller.CurUseCarSpaceIndex = -1;
  }
  DestroyCar(0);
}

void Car::PutOnRoad() {
  auto& controller = Controller::Instance(engine());
  // The previous road car must lose its highlight before the number is overwritten, as the number
  // is the only way to find it here. If it is this same car, the highlight is reopened below.
  if (controller.CurUseCarSpaceIndex >= 0) {
    if (ParkingSpace* current =
            ParkingManager::Instance(engine()).Getspace(controller.CurUseCarSpaceIndex)) {
      if (Car* previous = current->GetCar()) previous->CloseAllLightMove();
    }
  }
  if (ParkingSpace* space = parkingSpace.get()) controller.CurUseCarSpaceIndex = space->SpaceIndex;
  OpenAllLightMove();
  // Opening lights both car and shadow; this leaves just the car's highlight visible.
  OnMouseUp_LightMove();
  SnapBack();
  controller.InsCarModel(gameObject().name());
}

void Car::OnCollisionEnter2D(engine::BoxCollider2D& other) {
  // Only the road counts: cars passing over other cars are not on the road.
  auto& controller = Controller::Instance(engine());
  // The flag stays set until the matching exit, and OnMouseUp reads it to decide on a road drop.
  if (&other.gameObject() == controller.CarRoad.get()) controller.IsOnCarRoad = true;
}

void Car::OnCollisionExit2D(engine::BoxCollider2D& other) {
  auto& controller = Controller::Instance(engine());
  if (&other.gameObject() == controller.CarRoad.get()) controller.IsOnCarRoad = false;
}

// ---------------------------------------------------------------------------------------------

void Trigger::OnTriggerEnter2D(engine::BoxCollider2D& other) {
  if (other.gameObject().name() != "yuan(Clone)") return;
  engine::GameObject& self = gameObject();
  engine::Sequence s = engine::MakeSequence(self);
  // Only the width changes: to 1.5 in 0.05 s, held for 0.15 s, then to 1.0 in 0.05 s. The end is a
  // fixed 1.0 rather than the width found here, so touches in quick succession do not add up.
  const engine::Vec3 rest = self.localScale();
  s.Append(engine::DoScale(self, {1.5f, rest.y, rest.z}, 0.05f))
      .AppendInterval(0.15f)
      .Append(engine::DoScale(self, {1.0f, rest.y, rest.z}, 0.05f));
}

}  // namespace game
