/*
 * Sends level-up and wheel-spin notices to the engine's log through one bridge component per
 * engine. The first component to wake claims a registry slot, and its own flag lets its update
 * calls write lines.
 */
#include "game/platform/stats_bridge.h"

#include "engine/weak.h"

namespace game {

namespace {

// The instance, kept in the engine's registry.
struct StatsBridgeSlot {
  engine::WeakRef<StatsBridge> instance;
  int created = 0;
};

}  // namespace

StatsBridge* StatsBridge::instance(engine::Engine& engine) {
  return engine.Service<StatsBridgeSlot>().instance.get();
}

int StatsBridge::objectsCreated(engine::Engine& engine) {
  return engine.Service<StatsBridgeSlot>().created;
}

void StatsBridge::Awake() {
  auto& slot = engine().Service<StatsBridgeSlot>();
  // A component that finds the slot taken leaves with hasObject_ still false, so its update calls
  // log nothing.
  if (slot.instance.get() != nullptr) return;
  slot.instance = engine::WeakRef<StatsBridge>(this);
  ++slot.created;
  hasObject_ = true;
  engine().Log("stats: init (application key " + appKey.substr(0, 4) + "…, false)");
}

void StatsBridge::updateLuckWheel() {
  if (hasObject_) engine().Log("stats: updateLuckWheel");
}

void StatsBridge::updateLevel(int level) {
  if (hasObject_) engine().Log("stats: updateLevel " + std::to_string(level));
}

}  // namespace game
