// Spinning decorations: car tyres (twice as fast during a speed-up), other ornaments, and the
// wheel on the settings button that runs down to a rest and up again.
//
// The engine draws in 2D: a turn about z is the object's rotation; a turn about x or y is
// shown as the object's height or width following the cosine of the angle (the picture seen
// edge-on at 90 degrees), around the scale it had when the component started.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace game {

enum class RotateDir : int { X = 0, Y = 1, Z = 2 };

// The rotation per second at speed factor 1 for an axis.
engine::Vec3 RotValues(RotateDir dir);

// The parts of a spinning object shared by RotateAni and SetBtnRotate.
class Spinner {
 public:
  game::RotateDir RotateDir = game::RotateDir::Z;
  // Current speed factor.
  float Speed = 1.0f;
  // false: continuous turn scaled by the frame time; true: fixed angle steps per frame.
  bool isDeadLock = false;
  // Accumulated angles in step mode.
  float X = 0.0f;
  float Y = 0.0f;
  float Z = 0.0f;
  engine::Vec3 rotValues{0, 0, 360};

 protected:
  // Records the axis and the starting pose.
  void BeginSpin(engine::GameObject& object);
  // Turns the object by one frame at the current speed.
  void Spin(engine::GameObject& object, float dt);

 private:
  void Apply(engine::GameObject& object, engine::Vec3 angles);

  engine::Vec3 base_scale_ = engine::Vec3::One();
  engine::Vec3 continuous_{};  // angles of the continuous mode about x and y
};

class RotateAni : public engine::Cloneable<RotateAni>, public Spinner {
 public:
  // The object is a tyre (its parent's name contains "K").
  bool isTyre = false;
  // The scene's Speed, recorded at start.
  float OriginSpeed = 1.0f;
  // The object is the settings button's wheel (its parent's name contains "SetGameButton").
  bool isSetBtn = false;
  // Deceleration per frame of the settings wheel.
  float SetSpeed = 0.0f;
  // The settings wheel has stopped.
  bool isStop = false;

 protected:
  void Start() override;
  void Update() override;
};

class SetBtnRotate : public engine::Cloneable<SetBtnRotate>, public Spinner {
 public:
  // Change of speed per frame.
  float SetSpeed = 0.05f;
  // The top speed.
  float OriginSpeed = 10.0f;
  bool UpSpeed = false;
  bool DownSpeed = false;
  // The wheel rests.
  bool isStop = false;

 protected:
  void Start() override;
  void Update() override;

 private:
  bool down_next_frame_ = false;
};

}  // namespace game
