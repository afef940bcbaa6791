// A car standing on a parking space.
//
// From the moment it is set up every car earns on its own cycle (earnTime seconds, 1 s during
// a speed-up, each time paying earnings x earnTime), whether or not it is on the road. The
// player drags it: dropped on a car of the same level below the highest it merges into the
// next level 0.25 s later; on another car the two swap; on an empty space it moves there; on
// the recycle bin it is sold for three tenths of the current shop price; on the road it
// becomes the car on the road with a sweeping highlight; anything else snaps it back. During
// the tutorial only the car the guide points at can be dragged, and only onto its partner.
//
// Events: "SecondCoins_event" with +earnings at set-up and -earnings when destroyed;
// "coinChage_event" with every payment and refund.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/protected.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "game/core/bignum_bridge.h"

namespace game {

class ParkingSpace;

class Car : public engine::Cloneable<Car> {
 public:
  // The car's 0-based level index; its name is index + 1.
  engine::ProtectedInt index = 0;
  // The shop purchase level of this car index when the car was set up.
  engine::ProtectedInt level = 0;
  // Earnings per second and the price when the car was set up.
  BigNum earnings;
  BigNum BuyCarCoins;
  engine::WeakRef<ParkingSpace> parkingSpace;
  // The half-transparent drag shadow on the same space.
  engine::WeakRef<engine::GameObject> CarClone;
  // The floating label that shows what the car pays.
  engine::Template CoinsTextAni;
  // Length of the earning cycle in seconds.
  engine::ProtectedInt earnTime = 4;
  // Two further images showing the car's picture; the label with its name; the road
  // highlight (its child "Light" is the sweeping bar).
  engine::WeakRef<engine::Image> item1;
  engine::WeakRef<engine::Image> item2;
  engine::WeakRef<engine::Text> text;
  engine::WeakRef<engine::Image> LightBg;
  engine::Tween CarLightTween;
  engine::Tween CarCloneLightTween;
  // The car is the car on the road / is being dragged.
  bool isLight = false;
  bool isDrag = false;
  // The picture and the label text the car shows.
  std::shared_ptr<const engine::Sprite> sprite;
  std::string labelText;

  // Fills the car for `carIndex`, starts its earning cycle and adds its earnings to the
  // board's total.
  void setCarDate(int carIndex, std::shared_ptr<const engine::Sprite> picture,
                  const std::string& name);
  // Moves car and shadow to another space (the shadow hidden).
  void MoveToSpace(ParkingSpace* newSpace);
  // Withdraws the car's earnings and destroys the shadow and the car `delay` seconds later;
  // with no delay both leave their space at once. A second call does nothing.
  void DestroyCar(float delay);
  // The shadow: the reference, or the space child named the car's name + "Clone".
  engine::GameObject* GetCarClone();
  // Drawing order of the car's space among all spaces; -100 = its own SpaceIndex.
  void parkingSpace_SetSibiling(int i);
  // The road highlight on or off; while dragging it shows on the shadow.
  void OpenAllLightMove();
  void CloseAllLightMove();
  void OnMouseDrag_LightMove();
  void OnMouseUp_LightMove();
  // The earning cycle and its animation.
  engine::Routine GetEarn(int time);
  void EarnAni(const BigNum& allEarnings);

  // A merge of this car is under way (it and its partner take no drags until it completes).
  bool merging() const { return merging_; }
  // Puts the car back on its space and hides the shadow.
  void SnapBack();

 protected:
  void OnMouseDrag() override;
  void OnMouseUp() override;
  void OnCollisionEnter2D(engine::BoxCollider2D& other) override;
  void OnCollisionExit2D(engine::BoxCollider2D& other) override;

 private:
  bool DragAllowedByGuide() const;
  void CompleteMerge(engine::WeakRef<Car> other, engine::WeakRef<ParkingSpace> near,
                     engine::WeakRef<ParkingSpace> own, bool newLevel);
  void Recycle();
  void PutOnRoad();
  void Bounce(engine::GameObject& target);
  void StartSweep(engine::GameObject* light, engine::Tween& handle);

  bool withdrawn_ = false;
  bool merging_ = false;
  engine::Tween bounce_size_;
  engine::Tween bounce_y_;
  engine::Vec2 rest_size_{};
  bool rest_known_ = false;
};

// A bumper of the road scenery: stretches briefly when the ball "yuan(Clone)" touches it.
class Trigger : public engine::Cloneable<Trigger> {
 protected:
  void OnTriggerEnter2D(engine::BoxCollider2D& other) override;
};

}  // namespace game
