#include "game/ui/guide_manager.h"

#include "game/core/controller.h"

namespace game {

void GuideManager::startGuide() {
  step = Step::one;
  stepOne_SpawnCarNum = 0;
  Controller::Instance(engine()).isGuide = true;
}

void GuideManager::DestoryThis() {
  Controller::Instance(engine()).isGuide = false;
  engine().Destroy(&gameObject());
}

}  // namespace game
