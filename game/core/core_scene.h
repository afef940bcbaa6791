// The scene objects that the game controller and the parking grid work on, built in code:
// the car and gift-box templates, the road and its model parent, the recycle bin, the rain,
// the shop list, the parking grid with its space template, and the UI hub. Their looks are
// added by the main scene.
#pragma once

#include "engine/engine.h"

namespace game {

class Controller;
class ParkingManager;

struct CoreScene {
  Controller* controller = nullptr;
  ParkingManager* parking = nullptr;
};

// Creates the objects as roots of the current scene. The controller starts with the next
// frame.
CoreScene BuildCoreScene(engine::Engine& engine);

}  // namespace game
