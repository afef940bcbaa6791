// One car entry of the shop list. Each entry shows one car level in one of five looks (locked;
// unlocked but not for sale; free for a rewarded video; not for sale once its videos are used;
// for sale for coins), decided by the entry's level against the highest level reached, and
// buys through the hub's BuyCar. It refreshes its look each time it becomes active.
#pragma once

#include <optional>

#include "engine/component.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "game/core/records.h"

namespace game {

class StoreCarEntry : public engine::Cloneable<StoreCarEntry> {
 public:
  enum class Look { Locked, NotForSale, FreeByVideo, ForCoins };

  engine::WeakRef<engine::Image> StoreCar2bg;
  engine::WeakRef<engine::Image> Light;
  engine::WeakRef<engine::Text> SpeedText;
  engine::WeakRef<engine::Slider> SpeedSlider;
  engine::WeakRef<engine::Text> earnsText;
  engine::WeakRef<engine::Slider> earnsSlider;
  engine::Color SliderOriginColor{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color UnlockColor{0.55f, 0.55f, 0.6f, 1.0f};
  engine::WeakRef<engine::Image> CarImage;
  engine::WeakRef<engine::Text> CarText;
  engine::WeakRef<engine::Button> BuyCarbutton;
  engine::WeakRef<engine::Text> CoinsNumText;
  engine::WeakRef<engine::GameObject> CoinsImage;
  engine::WeakRef<engine::Text> nameText;
  engine::Color nameTextOriginColor{0.15f, 0.15f, 0.2f, 1.0f};
  // The shop entry shown.
  StoreCar storeCar;

  void initStoreCarEntry(const StoreCar& car);
  Look look() const { return look_; }
  // The entry of the shared shop list this entry shows (found by its id), or nullptr.
  StoreCar* Shared() const;

 protected:
  void OnEnable() override;

 private:
  void SetButton(const char* sprite, bool interactable);
  void NotForSale();
  void VideoPurchase();
  void CoinPurchase();
  void Rotating(bool on);

  Look look_ = Look::Locked;
  bool initialised_ = false;
};

}  // namespace game
