// The first-run tutorial. For now it only marks the controller's guide flag; the steps and
// their highlights come later.
#pragma once

#include "engine/scene_helpers.h"

namespace game {

class GuideManager : public engine::SceneSingleton<GuideManager> {
 public:
  // Starts the tutorial: Controller.isGuide := true.
  void startGuide();
  // Ends the tutorial: Controller.isGuide := false and the guide's object is removed.
  void DestoryThis();
};

}  // namespace game
