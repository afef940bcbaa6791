#include "game/board/car.h"

#include <any>
#include <utility>

#include "engine/engine.h"
#include "engine/scene_helpers.h"
#include "engine/ui.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/user_data.h"

namespace game {

void Car::setCarDate(int carIndex, std::shared_ptr<const engine::Sprite> picture,
                     const std::string& name) {
  index = carIndex;
  sprite = std::move(picture);
  labelText = name;
  if (auto* image = gameObject().GetComponent<engine::Image>()) image->SetSprite(sprite);
  if (engine::GameObject* label = gameObject().Find("TextBg/Text")) {
    if (auto* text = label->GetComponent<engine::Text>()) text->SetText(name);
  }
  auto& controller = Controller::Instance(engine());
  BuyCarCoins = controller.GetCurCarBuyCoins(index);
  earnings = controller.GetCurCarSecondEearns(index);
  const auto& shop = UserData::Of(engine()).SSCO().listStoreCar;
  if (shop && index >= 0 && static_cast<std::size_t>(index) < shop->size()) {
    level = (*shop)[static_cast<std::size_t>(index)].level;
  }
  withdrawn_ = false;
  engine::EventManager::Instance(engine()).dispatch_event("SecondCoins_event", earnings);
}

void Car::DestroyCar(float delay) {
  if (withdrawn_) return;
  withdrawn_ = true;
  engine::EventManager::Instance(engine()).dispatch_event("SecondCoins_event", -earnings);
  if (engine::GameObject* clone = GetCarClone()) engine().Destroy(clone, delay);
  engine().Destroy(&gameObject(), delay);
}

engine::GameObject* Car::GetCarClone() {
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

void Car::OpenAllLightMove() {
  isLight = true;
}

void Car::CloseAllLightMove() {
  isLight = false;
}

}  // namespace game
