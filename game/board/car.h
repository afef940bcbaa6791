// A car standing on a parking space.
//
// This holds the car's data and the parts of its behaviour that the game controller relies
// on: setting it up (which adds its earnings per second to the board's total), destroying it
// (which withdraws them) and the road highlight flag. Dragging, merging, the earning cycle and
// the animations belong to the car's own behaviour and are not here yet.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/protected.h"
#include "engine/resources.h"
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
  // Length of the earning cycle in seconds.
  engine::ProtectedInt earnTime = 4;
  // The car is the car on the road / is being dragged.
  bool isLight = false;
  bool isDrag = false;
  // The picture and the label text the car shows.
  std::shared_ptr<const engine::Sprite> sprite;
  std::string labelText;

  // Fills the car for `carIndex` and adds its earnings to the board's total
  // ("SecondCoins_event" with +earnings).
  void setCarDate(int carIndex, std::shared_ptr<const engine::Sprite> picture,
                  const std::string& name);
  // Withdraws the car's earnings ("SecondCoins_event" with -earnings) and destroys the shadow
  // and the car `delay` seconds later. A second call does nothing.
  void DestroyCar(float delay);
  // The shadow: the reference, or the space child named the car's name + "Clone".
  engine::GameObject* GetCarClone();
  // The road highlight on or off.
  void OpenAllLightMove();
  void CloseAllLightMove();

 private:
  bool withdrawn_ = false;
};

}  // namespace game
