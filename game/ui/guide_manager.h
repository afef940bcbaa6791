// The first-run tutorial. For now it only marks the controller's guide flag; the steps and
// their highlights come later.
#pragma once

#include "engine/scene_helpers.h"

namespace game {

// The tutorial's steps; `four` is never entered.
enum class Step : int { one = 0, two, three, four, five, six, seven, eight, nine, Ten, eleven };

class GuideManager : public engine::SceneSingleton<GuideManager> {
 public:
  // The current step and the cars bought since the current buying step began.
  Step step = Step::one;
  int stepOne_SpawnCarNum = 0;

  // The continuations the game reports (the highlights come with the guide itself).
  void Guide_Step2(int /*i*/, int /*CarIndex*/) { step = Step::two; }
  void Guide_Step3() { step = Step::three; }
  void Guide_Step5() {
    stepOne_SpawnCarNum = 0;
    step = Step::five;
  }
  void Guide_Step6() {
    Guide_Step2(1, 0);
    step = Step::six;
  }
  void Guide_Step7() {
    Guide_Step2(0, 1);
    step = Step::seven;
  }
  void Guide_Step8() { step = Step::eight; }
  void Guide_Step9() {
    step = Step::nine;
    DestoryThis();
  }
  // Starts the tutorial: Controller.isGuide := true.
  void startGuide();
  // Ends the tutorial: Controller.isGuide := false and the guide's object is removed.
  void DestoryThis();
};

}  // namespace game
