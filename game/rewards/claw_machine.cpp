/*
 * Runs the plays of a claw machine, paid with gold or by watching a video. Each button leads to
 * its own coroutine, which asks the server for a play, raises the matching daily count once the
 * request has passed, and then awaits Grab. Grab hands the won car over first and plays the claw
 * and reveal animations afterwards. A car that finds no free space goes into the ClawPrizes queue,
 * which a keeper object empties as spaces open up. The grabbing_ flag keeps a second play from
 * starting during the animation.
 */
#include "game/rewards/claw_machine.h"

#include <utility>

#include "engine/animation.h"
#include "engine/scene_helpers.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/net/communication_center.h"
#include "game/net/request_center.h"
#include "game/rewards/reward_hub.h"
#include "game/rewards/reward_messages.h"

namespace game {
namespace {

// The glass case: children whose name contains the pattern show the car this many levels
// below the best car. The last three rows apply only from index 20 on and, coming later,
// override the rows whose patterns their names also contain.
struct CaseRow {
  const char* pattern;
  int below;
  bool fromTwenty;
};
// With best car 25, a child named "4_1" matches "4_" first and gets index 16, then matches "4_1"
// and ends with index 15. Moving the last three rows up would let the general patterns win.
constexpr CaseRow kCaseRows[] = {
    {"1_", 6, false},  {"2_", 7, false},  {"3_", 8, false},  {"4_", 9, false},
    {"4_1", 10, true}, {"2_1", 11, true}, {"2_2", 12, true},
};

// Places the cars the claw won while the board was full, as soon as a space frees up.
class ClawPrizeKeeper : public engine::SceneSingleton<ClawPrizeKeeper> {
 protected:
  // A car leaves the queue only after a space has been found for it, so a full board or an absent
  // ParkingManager just postpones it to a later frame. Cars are placed in the order they were won,
  // and one frame can place several.
  void Update() override {
    auto& prizes = engine().Service<ClawPrizes>();
    while (!prizes.pending.empty()) {
      ParkingManager* parking = ParkingManager::Existing(engine());
      ParkingSpace* space = parking ? parking->GetEmptySpace() : nullptr;
      if (space == nullptr) return;
      const int index = prizes.pending.front();
      prizes.pending.pop_front();
      Controller::Instance(engine()).SpawnACar(index, space, false, false, nullptr, false, false);
    }
  }
};

// Car indices start at 0 while the label counts from 1, so index 15 reads "16". A picture without
// the text child is left as it is.
void SetCarLabel(engine::GameObject& picture, int index) {
  if (engine::GameObject* text = picture.Find("TextBg/Text")) {
    if (auto* label = text->GetComponent<engine::Text>()) label->SetText(std::to_string(index + 1));
  }
}

}  // namespace

void ClawMachine::Awake() {
  Bind();
}

void ClawMachine::Bind() {
  // Binding twice would add a second listener to each button, and one press would then act twice.
  if (bound_) return;
  bound_ = true;
  if (engine::Button* b = BuyBtn.get()) {
    b->onClick.AddListener([this] {
      request_.Stop();
      request_ = StartCoroutine(buy());
    });
  }
  if (engine::Button* w = WatchBtn.get()) w->onClick.AddListener([this] { WatchAD(); });
}

void ClawMachine::OnEnable() {
  showBgCar();
  RewardHub::Of(engine()).show_close_coins_goldsTextPanel(true);
  SetLabel(BuyBtn.get(), BuyText());
  SetLabel(WatchBtn.get(), WatchText("watch video"));
  PlayClip(Pawbg.get(), "Normal");
  // A play cut short by closing the panel leaves the buttons usable again.
  grabbing_ = false;
  SetButtons(true);
}

void ClawMachine::OnDisable() {
  // Closed during a grab: the routine is gone, so the reveal it showed is hidden here.
  if (grabbing_) {
    RewardHub::Of(engine()).HideLuckyBoxSpawnCar();
    grabbing_ = false;
  }
}

void ClawMachine::Update() {
  // The queue lives in the engine's registry but the keeper belongs to a scene, so the panel asks
  // for a keeper on every frame in which cars are waiting.
  if (!engine().Service<ClawPrizes>().pending.empty()) ClawPrizeKeeper::Instance(engine());
}

std::string ClawMachine::BuyText() const {
  const Controller& c = Controller::Instance(engine());
  return FormatText("{0}\n({1}/{2})", {GoldAmountText(engine(), c.ClawMachine_BuyGolds),
                                       std::to_string(c.ClawMachine_UserGoldCount),
                                       std::to_string(c.ClawMachine_AllGoldCount)});
}

std::string ClawMachine::WatchText(std::string_view key) const {
  const Controller& c = Controller::Instance(engine());
  return FormatText("{0}\n({1}/{2})",
                    {RewardText(engine(), key), std::to_string(c.ClawMachine_UserVideoCount),
                     std::to_string(c.ClawMachine_AllVideoCount)});
}

void ClawMachine::SetLabel(engine::Button* button, const std::string& text) {
  if (button == nullptr) return;
  if (engine::GameObject* o = button->gameObject().Find("Text")) {
    if (auto* label = o->GetComponent<engine::Text>()) label->SetText(text);
  }
}

void ClawMachine::PlayClip(engine::GameObject* object, const std::string& clip) {
  // Clips are optional: an inactive object, one without an animator, or an unknown clip name is
  // passed over silently.
  if (object == nullptr || !object->activeInHierarchy()) return;
  if (auto* animator = object->GetComponent<engine::Animator>()) {
    if (animator->HasClip(clip)) animator->Play(clip);
  }
}

void ClawMachine::showBgCar() {
  engine::GameObject* glass = bg.get();
  if (glass == nullptr) return;
  const Controller& controller = Controller::Instance(engine());
  const int best = controller.UnclockedMaxIndex;
  for (const CaseRow& row : kCaseRows) {
    // The extra rows start at exactly 20, where "4_1" shows index 10 and "2_2" index 8.
    if (row.fromTwenty && best < 20) continue;
    // Below level 10 the machine is locked; a case shown anyway never goes below the first car.
    const int index = best - row.below < 0 ? 0 : best - row.below;
    // Names are matched by substring, so one row can fill several children and one child can be
    // filled by several rows, the last match standing.
    for (engine::GameObject* child : glass->children()) {
      if (child->name().find(row.pattern) == std::string::npos) continue;
      if (auto* picture = child->GetComponent<engine::Image>()) {
        picture->SetSprite(controller.GetCarImage(index));
      }
      SetCarLabel(*child, index);
    }
  }
  // The upper bound is exclusive, giving 1, 2 or 3 to match the three clips.
  PlayClip(glass, "CarDown" + std::to_string(engine().random().Range(1, 4)));
}

ParkingSpace* ClawMachine::FreeSpace(ParkingSpace* preferred) const {
  if (preferred != nullptr && preferred->isEmpty()) return preferred;
  ParkingManager* parking = ParkingManager::Existing(engine());
  return parking ? parking->GetEmptySpace() : nullptr;
}

// Waiting cars have first claim on free spaces. With two cars queued, two free spaces are not
// enough for a new play, but three are.
bool ClawMachine::RoomForAPlay() const {
  ParkingManager* parking = ParkingManager::Existing(engine());
  if (parking == nullptr) return false;
  std::size_t free = 0;
  for (const auto& ref : parking->parkingSpaces) {
    if (const ParkingSpace* s = ref.get(); s != nullptr && s->isEmpty()) ++free;
  }
  return free > engine().Service<ClawPrizes>().pending.size();
}

engine::Routine ClawMachine::buy() {
  Controller& c = Controller::Instance(engine());
  RewardHub& hub = RewardHub::Of(engine());
  if (grabbing_) co_return;
  if (c.Golds < c.ClawMachine_BuyGolds) {
    hub.ShowPopUps(RewardText(engine(), "NotEnoughGolds"));
    co_return;
  }
  if (c.ClawMachine_UserGoldCount >= c.ClawMachine_AllGoldCount) {
    hub.ShowPopUps(RewardText(engine(), "NotEnoughTimes"));
    co_return;
  }
  ParkingSpace* space = FreeSpace(nullptr);
  if (space == nullptr || !RoomForAPlay()) {
    hub.ShowPopUps(RewardText(engine(), "NoMoreParkingSpace"));
    co_return;
  }
  // The request takes several frames, during which the space may be filled or destroyed, so only a
  // weak reference is carried across the wait and Grab checks it again.
  const engine::WeakRef<ParkingSpace> reserved(space);
  RequestCenter& center = RequestCenter::Of(engine());
  // The second argument tells the two ways of paying apart: 2 here for gold, 1 in WacthADSend for
  // a video.
  center.UseClawMachineEventToServer(NewGuid(engine()), 2);
  const CommunicateState* state = &center.UseClawMachineEventToServerState;
  // Any state other than Communicating ends the wait. Unless it is Passed, the routine stops
  // before the count, the gold display or the claw is touched.
  co_await engine::until([state] { return *state != CommunicateState::Communicating; });
  if (*state != CommunicateState::Passed) co_return;

  c.ClawMachine_UserGoldCount = c.ClawMachine_UserGoldCount + 1;
  RewardHub::Of(engine()).UpdateGoldsText(0.0f, -static_cast<int>(c.ClawMachine_BuyGolds));
  // The label is built from the count, so it has to be set after the count is raised.
  SetLabel(BuyBtn.get(), BuyText());
  co_await Grab(reserved);
}

void ClawMachine::WatchAD() {
  Controller& c = Controller::Instance(engine());
  RewardHub& hub = RewardHub::Of(engine());
  if (grabbing_) return;
  if (c.Golds < c.ClawMachine_BuyGolds) {
    hub.ShowPopUps(RewardText(engine(), "NotEnoughGolds"));
    return;
  }
  if (c.ClawMachine_UserVideoCount >= c.ClawMachine_AllVideoCount) {
    hub.ShowPopUps(RewardText(engine(), "NotEnoughTimes"));
    return;
  }
  if (FreeSpace(nullptr) == nullptr || !RoomForAPlay()) {
    hub.ShowPopUps(RewardText(engine(), "NoMoreParkingSpace"));
    return;
  }
  // The wait panel goes up before the advert is requested, and all three callbacks passed to
  // ShowVideoAd take it down again.
  ShowRequestWaitPanel(engine());
  // The advert's callbacks can arrive after this component is destroyed, hence the weak reference
  // instead of a captured this.
  const engine::WeakRef<ClawMachine> self(this);
  auto hide = [self] {
    if (ClawMachine* m = self.get()) HideRequestWaitPanel(m->engine());
  };
  hub.ShowVideoAd(
      [self] {
        ClawMachine* m = self.get();
        if (m == nullptr) return;
        HideRequestWaitPanel(m->engine());
        // If the panel was closed during the video, no request is sent and no play is counted.
        if (!m->gameObject().activeInHierarchy()) return;
        m->request_.Stop();
        m->request_ = m->StartCoroutine(m->WacthADSend());
      },
      hide, hide);
}

engine::Routine ClawMachine::WacthADSend() {
  Controller& c = Controller::Instance(engine());
  RequestCenter& center = RequestCenter::Of(engine());
  center.UseClawMachineEventToServer(NewGuid(engine()), 1);
  const CommunicateState* state = &center.UseClawMachineEventToServerState;
  co_await engine::until([state] { return *state != CommunicateState::Communicating; });
  if (*state != CommunicateState::Passed) co_return;

  c.ClawMachine_UserVideoCount = c.ClawMachine_UserVideoCount + 1;
  // The button keeps its own label with the new count.
  SetLabel(WatchBtn.get(), WatchText("watch video"));
  // No space is held during the video request. The search happens after the answer, and an empty
  // result is acceptable because Grab then queues the car.
  co_await Grab(engine::WeakRef<ParkingSpace>(FreeSpace(nullptr)));
}

void ClawMachine::SetButtons(bool interactable) {
  if (engine::Button* b = BuyBtn.get()) b->SetInteractable(interactable);
  if (engine::Button* w = WatchBtn.get()) w->SetInteractable(interactable);
}

// The car is spawned or queued before the first wait, so closing the panel during the animation
// cuts short only the show, not the prize. Callers must have a passed request, since the car index
// is read from the server's latest answer.
engine::Routine ClawMachine::Grab(engine::WeakRef<ParkingSpace> reserved) {
  grabbing_ = true;
  SetButtons(false);
  Controller& controller = Controller::Instance(engine());
  const int won = RequestCenter::Of(engine()).ClawMachineCar;
  // The space taken before the request may have filled meanwhile; the car the server granted
  // is never lost: without any free space it waits for the next one.
  if (ParkingSpace* space = FreeSpace(reserved.get())) {
    controller.SpawnACar(won, space, false, false, nullptr, false, false);
  } else {
    engine().Service<ClawPrizes>().pending.push_back(won);
    ClawPrizeKeeper::Instance(engine());
    RewardHub::Of(engine()).ShowPopUps(RewardText(engine(), "NoMoreParkingSpace"));
  }
  if (engine::Image* picture = car.get()) {
    picture->SetSprite(controller.GetCarImage(won));
    SetCarLabel(picture->gameObject(), won);
  }
  PlayClip(Pawbg.get(), "Paw" + std::to_string(engine().random().Range(1, 4)));
  // The claw's 4.3 seconds and the reveal's 1.73 keep the buttons disabled for about six seconds
  // in all.
  co_await engine::seconds(kPawSeconds);

  RewardHub& hub = RewardHub::Of(engine());
  hub.PlaySound("LuckBoxInsCarAni");
  hub.ShowLuckyBoxSpawnCar(won);
  co_await engine::seconds(kRevealSeconds);

  hub.HideLuckyBoxSpawnCar();
  PlayClip(Pawbg.get(), "Normal");
  // Buttons and flag are released only after the reveal is hidden. If the routine is cut off
  // earlier, OnDisable and the next OnEnable do this cleanup.
  SetButtons(true);
  grabbing_ = false;
}

}  // namespace game
