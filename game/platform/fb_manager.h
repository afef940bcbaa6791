// The social login. For now starting a login does nothing.
#pragma once

#include "engine/scene_helpers.h"

namespace game {

class FBManager : public engine::SceneSingleton<FBManager> {
 public:
  // Starts a login; counts the requests until the login itself exists.
  void FacebookLogin() { ++loginRequests; }
  int loginRequests = 0;
};

}  // namespace game
