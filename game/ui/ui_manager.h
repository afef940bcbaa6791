// The main-screen hub. For now it keeps the board's total earnings per second and adds the
// coin changes to the controller's balance; the buttons, panels and displays come later.
#pragma once

#include "engine/scene_helpers.h"
#include "engine/weak.h"
#include "game/core/bignum_bridge.h"

namespace game {

class ParkingSpace;

class UIManager : public engine::SceneSingleton<UIManager> {
 public:
  // Sum of the per-second earnings of all cars on the board.
  BigNum AllCarSenondEarns;
  // The offer to upgrade one car.
  engine::WeakRef<engine::GameObject> CurCar_UP_NextCarPanel;

  // Subscribes the handlers of "coinChage_event" (the change is added to Controller.Coins)
  // and "SecondCoins_event" (added to AllCarSenondEarns). Calling it again re-subscribes
  // without doubling.
  void initUIEvents();
  // Unsubscribes both handlers.
  void RemoveUiEvents();
  // Shows the offer to upgrade the car of `index` on `space`.
  void ShowCurCar_Up_NextCarPanel(int index, ParkingSpace* space);

 protected:
  void OnDestroy() override;

 private:
  engine::EventManager::event_handler coin_handler_;
  engine::EventManager::event_handler second_handler_;
  bool subscribed_ = false;
};

}  // namespace game
