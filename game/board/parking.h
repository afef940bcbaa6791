// The board of parking spaces.
//
// `ParkingManager` creates the spaces once when the game is set up, keeps them in creation
// order and answers the three look-ups the game needs: the space with a number, the space
// under a dropped car, and the first free space. A `ParkingSpace` holds whatever its first
// child is: a car (tag "Car") or a gift box (tag "Box").
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/scene_helpers.h"
#include "engine/weak.h"

namespace game {

class Car;
class GiftBox;

class ParkingSpace : public engine::Cloneable<ParkingSpace> {
 public:
  // The space's number in creation order; -1 until the manager numbers it.
  int SpaceIndex = -1;

  // What the space holds is decided by its first child that is not on its way out.
  bool hasCar() const;
  bool hasBox() const;
  Car* GetCar() const;
  GiftBox* GetBox() const;
  // Holds neither a car nor a box.
  bool isEmpty() const { return !hasCar() && !hasBox(); }

  // The first child that is not being destroyed, or nullptr.
  engine::GameObject* FirstContent() const;
};

class ParkingManager : public engine::SceneSingleton<ParkingManager> {
 public:
  // All spaces in creation order.
  std::vector<engine::WeakRef<ParkingSpace>> parkingSpaces;
  // The container of the spaces and the grid layout that arranges its children.
  engine::WeakRef<engine::GameObject> ParkingSpaceParent;
  engine::WeakRef<engine::Component> ParkingSpaceLayout;
  // One parking space (an object with a ParkingSpace component).
  engine::Template ParkingSpaceTemplate;
  // Catch distance for a dropped car, in world units.
  float Dis = 0.6f;
  // The number given to the last space created; -1 before the first.
  int spaceIndex = -1;

  // Creates UserData.SpaceNum spaces and then freezes the layout.
  void SpawnParkingSpaces();
  // Creates one more space; returns it (nullptr when the template or the parent is missing).
  ParkingSpace* SpawnNewParkingSpaces();

  // Element `index` of parkingSpaces, or nullptr when there is none.
  ParkingSpace* Getspace(int index) const;
  // The first space in list order whose (x, y) lies closer than Dis to `position` (world).
  ParkingSpace* GetNearParkingSpace(engine::Vec2 position) const;
  // The first space in list order that holds neither a car nor a box.
  ParkingSpace* GetEmptySpace() const;

 private:
  // A layout that starts enabled arranges the spaces for 0.5 s and is then switched off, so
  // that later changes of the spaces' drawing order do not move them; one that starts off is
  // switched on a frame later.
  engine::Routine FreezeLayout();
};

}  // namespace game
