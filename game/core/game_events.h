// The named events of the game, each with the type of its payload.
//
// Dispatch and listen through these helpers rather than through EventManager with a text:
// the name cannot be misspelt and a payload of another type does not compile. A handler made
// here also logs a payload of another type (dispatched by code that bypassed the helpers)
// instead of dropping it silently.
//
//   events::Dispatch(engine(), events::CoinChange, -price);
//   handler_ = events::Handler(engine(), events::CoinChange,
//                              [this](const BigNum& change) { Coins += change; });
//   events::Listen(engine(), events::CoinChange, handler_);
//   events::Unlisten(engine(), events::CoinChange, handler_);
#pragma once

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/engine.h"
#include "engine/scene_helpers.h"
#include "game/core/bignum_bridge.h"

namespace game::events {

// An event name together with the type its payload has.
template <class Payload>
struct Event {
  std::string_view name;
};

// Every change of the coin balance (signed): purchases, refunds, earnings and rewards. The UI
// hub alone adds it to Controller.Coins.
inline constexpr Event<BigNum> CoinChange{"coinChage_event"};
// A change of the board's total earnings per second (signed): +earnings when a car is set up,
// -earnings when it goes.
inline constexpr Event<BigNum> SecondCoins{"SecondCoins_event"};

// Calls the event's handlers with `payload` (synchronously, in subscription order).
template <class Payload>
void Dispatch(engine::Engine& engine, const Event<Payload>& event,
              const std::type_identity_t<Payload>& payload) {
  engine::EventManager::Instance(engine).dispatch_event(std::string(event.name), std::any(payload));
}

// A handler that passes the event's payload to `fn`. A payload of another type is logged with
// the event's name and the type found, and `fn` is not called.
template <class Payload>
engine::EventManager::event_handler Handler(
    engine::Engine& engine, const Event<Payload>& event,
    std::function<void(const std::type_identity_t<Payload>&)> fn) {
  engine::Engine* owner = &engine;
  return engine::EventManager::event_handler(
      [owner, name = std::string(event.name), fn = std::move(fn)](const std::string&,
                                                                  const std::any& payload) {
        if (const Payload* value = std::any_cast<Payload>(&payload)) {
          if (fn) fn(*value);
          return;
        }
        owner->Log("event \"" + name + "\" carries a payload of the wrong type (" +
                   std::string(payload.has_value() ? payload.type().name() : "none") +
                   "); it was not applied");
      });
}

template <class Payload>
void Listen(engine::Engine& engine, const Event<Payload>& event,
            const engine::EventManager::event_handler& handler) {
  engine::EventManager::Instance(engine).add_listener(std::string(event.name), handler);
}

// Removes `handler` (if the event manager still exists).
template <class Payload>
void Unlisten(engine::Engine& engine, const Event<Payload>& event,
              const engine::EventManager::event_handler& handler) {
  if (auto* events = engine::EventManager::Existing(engine)) {
    events->remove_listener(std::string(event.name), handler);
  }
}

}  // namespace game::events
