// The claw machine on its panel.
//
// A glass case shows cars a few levels below the player's best car. A play is bought with gold
// or paid by a rewarded video, each with its own daily allowance from the server; the server
// picks the car the claw grabs, and the car is placed on a free parking space. The hub opens
// the machine from car level 10 on.
#pragma once

#include <deque>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class ParkingSpace;

// Cars the server granted that found no free space when they arrived; each is placed on the
// next space that frees up, before any new play. Kept in the engine's registry.
struct ClawPrizes {
  std::deque<int> pending;
};

class ClawMachine : public engine::Cloneable<ClawMachine> {
 public:
  // The glass case (car pictures named with "1_" ... "4_" patterns, each with a child
  // "TextBg/Text"; an animator with the clips "CarDown1" to "CarDown3").
  engine::WeakRef<engine::GameObject> bg;
  // The claw (an animator with "Normal" and "Paw1" to "Paw3").
  engine::WeakRef<engine::GameObject> Pawbg;
  // Play with gold and by video; each has a child "Text".
  engine::WeakRef<engine::Button> BuyBtn;
  engine::WeakRef<engine::Button> WatchBtn;
  // The picture of the car won, with a child "TextBg/Text".
  engine::WeakRef<engine::Image> car;

  // Seconds of the claw's motion and of the car reveal.
  static constexpr double kPawSeconds = 4.3;
  static constexpr double kRevealSeconds = 1.73;

  // Fills the glass case.
  void showBgCar();
  // Play with gold (the action of BuyBtn).
  engine::Routine buy();
  // Play by video (the action of WatchBtn); WacthADSend claims the play after the video.
  void WatchAD();
  engine::Routine WacthADSend();

  // True while the claw moves and the car is revealed.
  bool grabbing() const { return grabbing_; }

  std::string BuyText() const;
  std::string WatchText(std::string_view key) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Bind();
  engine::Routine Grab(engine::WeakRef<ParkingSpace> space);
  // A free space for a new car: the one given if still free, otherwise the first free one.
  ParkingSpace* FreeSpace(ParkingSpace* preferred) const;
  // There is room for one more car besides the cars still waiting for a space.
  bool RoomForAPlay() const;
  void PlacePending();
  void SetButtons(bool interactable);
  void PlayClip(engine::GameObject* object, const std::string& clip);
  void SetLabel(engine::Button* button, const std::string& text);

  bool bound_ = false;
  bool grabbing_ = false;
  engine::RoutineHandle request_;
};

}  // namespace game
