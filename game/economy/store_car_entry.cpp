/*
 * Draws one car's row in the shop and starts its purchase. initStoreCarEntry copies the record and
 * picks the look by comparing the car's index with the highest unlocked index; OnEnable repeats
 * this, so the row follows progress made while it was hidden. SetButton clears the old click
 * handler before a look adds its own. Both purchases go through the hub's BuyCar, and a video
 * purchase also lowers the remaining count in the shared shop record, which later redraws read.
 */
#include "game/economy/store_car_entry.h"

#include <string>

#include "engine/engine.h"
#include "engine/tween.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"
#include "game/platform/ads_manager.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

// A null sprite or colour leaves that property as it is, so the locked look can change only the
// picture and the unlocked look only the tint. A slider without a "Background" child is skipped.
void SetSliderBackground(engine::Slider* slider,
                         const std::shared_ptr<const engine::Sprite>* sprite,
                         const engine::Color* color) {
  if (slider == nullptr) return;
  engine::GameObject* bg = slider->gameObject().Find("Background");
  auto* image = bg != nullptr ? bg->GetComponent<engine::Image>() : nullptr;
  if (image == nullptr) return;
  if (sprite != nullptr) image->SetSprite(*sprite);
  if (color != nullptr) image->SetColor(*color);
}

}  // namespace

// Finds this row's record in the player store; id and index must both match. The pointer leads
// into the shop's vector, so replacing or resizing the list invalidates it. Look it up again for
// each use rather than keeping it.
StoreCar* StoreCarEntry::Shared() const {
  auto& shop = UserData::Of(engine()).SSCO().listStoreCar;
  if (!shop) return nullptr;
  for (StoreCar& entry : *shop) {
    if (entry.id == storeCar.id && entry.index == storeCar.index) return &entry;
  }
  return nullptr;
}

void StoreCarEntry::OnEnable() {
  // Until initStoreCarEntry has run once, storeCar holds no record to draw.
  if (!initialised_) return;
  if (const StoreCar* shared = Shared()) {
    initStoreCarEntry(*shared);
  } else {
    // The shop no longer lists this car, so the row redraws from its own copy.
    initStoreCarEntry(storeCar);
  }
}

void StoreCarEntry::Rotating(bool on) {
  engine::Image* glow = Light.get();
  if (glow == nullptr) return;
  engine::GameObject& object = glow->gameObject();
  // The rotation loops without end, so the old tween must go before a new one starts, or redraws
  // would stack them. Resetting the angle makes each turn start from the same position.
  engine::KillTweens(object);
  object.SetLocalRotation(0.0f);
  // A row initialised while hidden gets no tween here; OnEnable initialises it again and starts
  // the rotation then.
  if (on && object.activeInHierarchy()) {
    engine::DoRotate(object, -360.0f, 6.0f)
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Restart);
  }
}

void StoreCarEntry::SetButton(const char* sprite, bool interactable) {
  engine::Button* button = BuyCarbutton.get();
  if (button == nullptr) return;
  if (auto* image = button->gameObject().GetComponent<engine::Image>()) {
    image->SetSprite(Controller::Instance(engine()).GetImage(sprite));
    image->SetNativeSize();
  }
  // Rows are redrawn repeatedly, so an old handler left in place would buy twice on one click. A
  // caller must therefore add its listener after this call, not before.
  button->onClick.RemoveAllListeners();
  button->SetInteractable(interactable);
}

// Disables the button and hides price and coin. Besides the normal drawing, VideoPurchase calls
// this directly when the last free car has been used, without redrawing the rest of the row.
void StoreCarEntry::NotForSale() {
  look_ = Look::NotForSale;
  SetButton("StoreCar/StoreCarButtonbg", false);
  if (engine::Text* price = CoinsNumText.get()) {
    price->SetText(
        UIManager::KBM(Controller::Instance(engine()).GetCurCarBuyCoins(storeCar.index)));
    price->gameObject().SetActive(false);
  }
  if (engine::GameObject* coin = CoinsImage.get()) coin->SetActive(false);
}

void StoreCarEntry::initStoreCarEntry(const StoreCar& car) {
  storeCar = car;
  initialised_ = true;
  auto& controller = Controller::Instance(engine());
  const int i = car.index;
  const int u = controller.UnclockedMaxIndex;
  engine::Text* price = CoinsNumText.get();
  engine::GameObject* coin = CoinsImage.get();
  // The level label's parent is switched, not the label alone, so whatever frames the number
  // disappears with it.
  engine::GameObject* levelParent =
      CarText.get() != nullptr ? CarText.get()->gameObject().parent() : nullptr;

  // With highest unlocked index 7, cars from 8 up are locked, 7 and 6 are not for sale, 5 and 4
  // are offered for a video, and 3 down to 0 cost coins. The locked look returns early because
  // everything below assumes an unlocked car.
  if (i > u) {
    look_ = Look::Locked;
    SetButton("StoreCar/StoreCarLock", false);
    if (price != nullptr) price->gameObject().SetActive(false);
    if (coin != nullptr) coin->SetActive(false);
    if (engine::Image* bg = StoreCar2bg.get())
      bg->SetSprite(controller.GetImage("StoreCar/StoreCarbg3"));
    if (engine::Image* glow = Light.get()) {
      glow->SetSprite(controller.GetImage("StoreCar/StoreCarUnlockLight"));
    }
    Rotating(false);
    if (engine::Text* t = SpeedText.get()) t->SetColor(UnlockColor);
    if (engine::Text* t = earnsText.get()) t->SetColor(UnlockColor);
    const auto locked = controller.GetImage("StoreCar/StoreCarSilderUnclockbg");
    for (engine::Slider* s : {SpeedSlider.get(), earnsSlider.get()}) {
      // Set without notifying, so drawing the row does not run the slider's change handlers.
      if (s != nullptr) s->SetValueWithoutNotify(0);
      SetSliderBackground(s, &locked, nullptr);
    }
    if (engine::Image* picture = CarImage.get()) {
      picture->SetSprite(controller.GetImage("StoreCar/UnlockCar2"));
    }
    if (levelParent != nullptr) levelParent->SetActive(false);
    if (engine::Text* name = nameText.get()) {
      name->SetText("??");
      name->SetColor(UnlockColor);
    }
    return;
  }

  // The unlocked appearance shared by the other looks.
  if (engine::Image* bg = StoreCar2bg.get())
    bg->SetSprite(controller.GetImage("StoreCar/StoreCarbg2"));
  if (engine::Image* glow = Light.get())
    glow->SetSprite(controller.GetImage("StoreCar/StoreCarLight"));
  Rotating(true);
  if (engine::Text* t = SpeedText.get()) t->SetColor(SliderOriginColor);
  if (engine::Text* t = earnsText.get()) t->SetColor(SliderOriginColor);
  for (engine::Slider* s : {SpeedSlider.get(), earnsSlider.get()}) {
    // Indices start at 0 but shown levels at 1, so car 0 fills one unit and matches the number in
    // the level label.
    if (s != nullptr) s->SetValueWithoutNotify(static_cast<float>(i + 1));
    SetSliderBackground(s, nullptr, &SliderOriginColor);
  }
  if (engine::Image* picture = CarImage.get()) picture->SetSprite(controller.GetCarImage(i));
  if (engine::Text* level = CarText.get()) level->SetText(std::to_string(i + 1));
  if (levelParent != nullptr) levelParent->SetActive(true);
  if (engine::Text* name = nameText.get()) {
    name->SetText(car.name.value_or(""));
    name->SetColor(nameTextOriginColor);
  }

  if (i == u || i == u - 1) {
    NotForSale();
  } else if (i == u - 2 || i == u - 3) {
    // With no videos left the car cannot be bought for coins either; it stays not for sale until
    // the highest unlocked index moves further ahead or the count is raised.
    if (car.VideoTimes > 0) {
      look_ = Look::FreeByVideo;
      SetButton("StoreCar/StoreCarVideoButton", true);
      if (price != nullptr) {
        price->SetText("  " + UIManager::Instance(engine()).Text("FreeGet"));
        price->gameObject().SetActive(true);
      }
      if (coin != nullptr) coin->SetActive(false);
      if (engine::Button* b = BuyCarbutton.get())
        b->onClick.AddListener([this] { VideoPurchase(); });
    } else {
      NotForSale();
    }
  } else {
    look_ = Look::ForCoins;
    SetButton("StoreCar/StoreCarCoinButton", true);
    if (price != nullptr) {
      price->SetText(UIManager::KBM(controller.GetCurCarBuyCoins(i)));
      price->gameObject().SetActive(true);
    }
    if (coin != nullptr) coin->SetActive(true);
    if (engine::Button* b = BuyCarbutton.get()) b->onClick.AddListener([this] { CoinPurchase(); });
  }
}

void StoreCarEntry::VideoPurchase() {
  UIManager& hub = UIManager::Instance(engine());
  // Checked before the video starts, so the player does not watch one for a car that has no space
  // to stand on.
  if (ParkingManager::Instance(engine()).GetEmptySpace() == nullptr) {
    hub.showPopUps(hub.Text("NoMoreParkingSpace"));
    return;
  }
  hub.ShowWaitPanel();
  engine::WeakRef<StoreCarEntry> self(this);
  auto hide = [self] {
    if (StoreCarEntry* entry = self.get()) UIManager::Instance(entry->engine()).HideWaitPanel();
  };
  AdsManager::Instance(engine()).ShowVideoAd(
      [self, hide] {
        hide();
        StoreCarEntry* entry = self.get();
        if (entry == nullptr) return;
        StoreCar* shared = entry->Shared();
        // Counting down in the shared record makes the change survive the next OnEnable, which
        // copies that record over the row's own. If the record is gone, the row's copy takes the
        // count instead.
        StoreCar& target = shared != nullptr ? *shared : entry->storeCar;
        target.VideoTimes -= 1;
        entry->storeCar.VideoTimes = target.VideoTimes;
        // A count of 1 drops to 0 and closes the offer at once; from 2 it drops to 1 and the
        // button stays usable.
        if (target.VideoTimes <= 0) entry->NotForSale();
        UIManager::Instance(entry->engine()).BuyCar(entry->storeCar.index, true, true, nullptr);
      },
      hide, hide);
}

void StoreCarEntry::CoinPurchase() {
  engine::WeakRef<StoreCarEntry> self(this);
  // The callback asks for the price again, because the purchase may have changed what the next car
  // of this index costs. It holds the row weakly, since the row may be gone by the time it runs.
  UIManager::Instance(engine()).BuyCar(storeCar.index, true, false, [self] {
    StoreCarEntry* entry = self.get();
    if (entry == nullptr) return;
    if (engine::Text* price = entry->CoinsNumText.get()) {
      price->SetText(UIManager::KBM(
          Controller::Instance(entry->engine()).GetCurCarBuyCoins(entry->storeCar.index)));
    }
  });
}

}  // namespace game
