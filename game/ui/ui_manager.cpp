#include "game/ui/ui_manager.h"

#include <any>

#include "game/core/controller.h"

namespace game {

namespace {

// The BigNum carried by an event, or nothing when the payload is of another type.
const BigNum* Amount(const std::any& payload) {
  return std::any_cast<BigNum>(&payload);
}

}  // namespace

void UIManager::initUIEvents() {
  RemoveUiEvents();
  auto& events = engine::EventManager::Instance(engine());
  engine::Engine* eng = &engine();
  coin_handler_ =
      engine::EventManager::event_handler([eng](const std::string&, const std::any& payload) {
        const BigNum* change = Amount(payload);
        Controller* controller = Controller::Existing(*eng);
        if (change != nullptr && controller != nullptr) controller->Coins += *change;
      });
  second_handler_ =
      engine::EventManager::event_handler([this](const std::string&, const std::any& payload) {
        if (const BigNum* change = Amount(payload)) AllCarSenondEarns += *change;
      });
  events.add_listener("coinChage_event", coin_handler_);
  events.add_listener("SecondCoins_event", second_handler_);
  subscribed_ = true;
}

void UIManager::RemoveUiEvents() {
  if (!subscribed_) return;
  if (auto* events = engine::EventManager::Existing(engine())) {
    events->remove_listener("coinChage_event", coin_handler_);
    events->remove_listener("SecondCoins_event", second_handler_);
  }
  subscribed_ = false;
}

void UIManager::ShowCurCar_Up_NextCarPanel(int /*index*/, ParkingSpace* /*space*/) {
  if (auto* panel = CurCar_UP_NextCarPanel.get()) panel->SetActive(true);
}

void UIManager::OnDestroy() {
  RemoveUiEvents();
}

}  // namespace game
