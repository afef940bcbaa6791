/*
 * Creates the parking spaces, numbers them and tells what stands on each. Occupancy is not stored:
 * a query looks at the first live child and its tag, so moving or destroying an object is enough
 * to change the answer. The manager's list holds weak references, and its look-ups pass over
 * spaces that are gone.
 */
#include "game/board/parking.h"

#include <string>

#include "engine/engine.h"
#include "game/board/car.h"
#include "game/board/gift_box.h"
#include "game/core/user_data.h"

namespace game {

engine::GameObject* ParkingSpace::FirstContent() const {
  for (std::size_t i = 0; i < gameObject().childCount(); ++i) {
    engine::GameObject* child = gameObject().GetChild(i);
    // An object marked for destruction can still be attached; skipping it frees the space at once.
    if (child != nullptr && !child->destroyed()) return child;
  }
  return nullptr;
}

bool ParkingSpace::hasCar() const {
  const engine::GameObject* first = FirstContent();
  return first != nullptr && first->CompareTag("Car");
}

bool ParkingSpace::hasBox() const {
  const engine::GameObject* first = FirstContent();
  return first != nullptr && first->CompareTag("Box");
}

Car* ParkingSpace::GetCar() const {
  // Also nullptr when the tagged object carries no Car component.
  return hasCar() ? FirstContent()->GetComponent<Car>() : nullptr;
}

GiftBox* ParkingSpace::GetBox() const {
  return hasBox() ? FirstContent()->GetComponent<GiftBox>() : nullptr;
}

void ParkingManager::SpawnParkingSpaces() {
  const int count = UserData::Of(engine()).SpaceNum;
  for (int i = 0; i < count; ++i) SpawnNewParkingSpaces();
  StartCoroutine(FreezeLayout());
}

ParkingSpace* ParkingManager::SpawnNewParkingSpaces() {
  engine::GameObject* parent = ParkingSpaceParent.get();
  if (parent == nullptr || !ParkingSpaceTemplate) {
    engine().Log("ParkingManager: no parking space template or parent; no space created");
    return nullptr;
  }
  engine::GameObject* object = engine().Instantiate(ParkingSpaceTemplate, parent);
  if (object == nullptr) return nullptr;
  auto* space = object->GetComponent<ParkingSpace>();
  if (space == nullptr) space = object->AddComponent<ParkingSpace>();
  // Raised before use, so the first space is number 0 and is named "space0". The list grows in
  // step, which is why Getspace can use a space's number as its position.
  spaceIndex += 1;
  space->SpaceIndex = spaceIndex;
  object->SetName("space" + std::to_string(spaceIndex));
  parkingSpaces.emplace_back(space);
  return space;
}

ParkingSpace* ParkingManager::Getspace(int index) const {
  // The negative test must precede the cast, which would turn -1 into a huge number.
  if (index < 0 || static_cast<std::size_t>(index) >= parkingSpaces.size()) return nullptr;
  return parkingSpaces[static_cast<std::size_t>(index)].get();
}

ParkingSpace* ParkingManager::GetNearParkingSpace(engine::Vec2 position) const {
  // Brings the reach to the scale of the positions it is compared with. The first space within
  // reach wins, even if a later one is nearer.
  const float reach = Dis * engine::kPixelsPerUnit;
  for (const auto& ref : parkingSpaces) {
    ParkingSpace* space = ref.get();
    if (space == nullptr) continue;
    if (engine::Vec2::Distance(space->gameObject().position().xy(), position) < reach) {
      return space;
    }
  }
  return nullptr;
}

ParkingSpace* ParkingManager::GetEmptySpace() const {
  for (const auto& ref : parkingSpaces) {
    ParkingSpace* space = ref.get();
    if (space != nullptr && space->isEmpty()) return space;
  }
  return nullptr;
}

engine::Routine ParkingManager::FreezeLayout() {
  engine::Component* layout = ParkingSpaceLayout.get();
  if (layout == nullptr) co_return;
  if (layout->enabled()) {
    co_await engine::seconds(0.5);
    // Fetched again because the layout may have been destroyed during the wait.
    if (auto* still = ParkingSpaceLayout.get()) still->SetEnabled(false);
  } else {
    co_await engine::seconds(0);
    if (auto* still = ParkingSpaceLayout.get()) still->SetEnabled(true);
  }
}

}  // namespace game
