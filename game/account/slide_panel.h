// The slide of the account pages: two parts, a background A and its content B, drop in from
// 1000 pixels above their resting heights with a small bounce, and slide out by playing the
// same tweens backwards.
#pragma once

#include "engine/object.h"
#include "engine/tween.h"
#include "engine/weak.h"

namespace game {

class SlidePair {
 public:
  // Records the resting local heights of both parts (call it when the component is created).
  void Record(engine::GameObject* a, engine::GameObject* b);
  // A is raised by 1000, B put 1000 above A's new height; then both bounce to rest. The
  // tweens are kept for SlideOut.
  void SlideIn();
  // Plays the kept tweens backwards (nothing when there are none).
  void SlideOut();

  float originA = 0.0f;
  float originB = 0.0f;
  engine::Sequence sequenceA;
  engine::Sequence sequenceB;

 private:
  engine::WeakRef<engine::GameObject> a_;
  engine::WeakRef<engine::GameObject> b_;
};

}  // namespace game
