/*
 * Spins objects in a 2D scene. RotateAni and SetBtnRotate choose Speed for the frame, then
 * Spinner::Spin turns the object, through its rotation for z and through its scale for x and y.
 * BeginSpin has to run first, as both Start methods do, because it records the axis and the scale
 * that later frames are measured from.
 */
#include "game/ui/rotate_ani.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene_helpers.h"
#include "game/core/controller.h"

namespace game {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

bool SpeedUp(engine::Engine& engine) {
  const Controller* controller = Controller::Existing(engine);
  return controller != nullptr && static_cast<bool>(controller->is_SpeedUP);
}

bool ParentNameHas(const engine::GameObject& object, const char* part) {
  const engine::GameObject* parent = object.parent();
  return parent != nullptr && parent->name().find(part) != std::string::npos;
}

}  // namespace

engine::Vec3 RotValues(RotateDir dir) {
  switch (dir) {
    case game::RotateDir::X:
      return {360, 0, 0};
    case game::RotateDir::Y:
      return {0, 360, 0};
    case game::RotateDir::Z:
      break;
  }
  return {0, 0, 360};
}

void Spinner::BeginSpin(engine::GameObject& object) {
  rotValues = RotValues(RotateDir);
  base_scale_ = object.localScale();
  // A 2D pose has no turn about y, so the y angle starts at 0.
  Y = 0.0f;
  continuous_ = {};
}

void Spinner::Spin(engine::GameObject& object, float dt) {
  if (!isDeadLock) {
    // At Speed 0.5 and a frame of 0.02 s, a z spin turns 360 * 0.02 * 0.5 = 3.6 degrees. The fmod
    // calls keep the angles within one turn.
    const engine::Vec3 turn = rotValues * (dt * Speed);
    continuous_.x = std::fmod(continuous_.x + turn.x, 360.0f);
    continuous_.y = std::fmod(continuous_.y + turn.y, 360.0f);
    object.SetLocalRotation(std::fmod(object.localRotation() + turn.z, 360.0f));
    Apply(object, {continuous_.x, continuous_.y, object.localRotation()});
    return;
  }
  // Step mode ignores dt: Speed is the number of degrees per frame, so the turn rate follows the
  // frame rate.
  switch (RotateDir) {
    case game::RotateDir::Z:
      Z += Speed;
      if (Z > 360) Z = 0;
      break;
    case game::RotateDir::Y:
      Y -= Speed;
      if (Y < -360) Y = 0;
      break;
    case game::RotateDir::X:
      X += Speed;
      if (X > 360) X = 0;
      break;
  }
  object.SetLocalRotation(Z);
  Apply(object, {X, Y, Z});
}

void Spinner::Apply(engine::GameObject& object, engine::Vec3 angles) {
  // A plain z spin leaves the object's scale untouched.
  if (rotValues.x == 0 && rotValues.y == 0 && angles.x == 0 && angles.y == 0) return;
  engine::Vec3 s = base_scale_;
  // Always scaled from the starting size, so nothing accumulates: 60 degrees gives half the
  // height, and between 90 and 270 the negative cosine mirrors the picture.
  s.y *= std::cos(angles.x * kDegreesToRadians);
  s.x *= std::cos(angles.y * kDegreesToRadians);
  object.SetLocalScale(s);
}

void RotateAni::Start() {
  // The tyre test comes first, so a parent whose name contains both parts counts as a tyre.
  if (ParentNameHas(gameObject(), "K")) {
    isTyre = true;
  } else if (ParentNameHas(gameObject(), "SetGameButton")) {
    isSetBtn = true;
    SetSpeed = 0.1f;
  }
  OriginSpeed = Speed;
  BeginSpin(gameObject());
}

void RotateAni::Update() {
  if (isSetBtn) {
    Speed -= SetSpeed;
    if (Speed <= 0) {
      Speed = 0;
      isStop = true;
    }
  } else if (!SpeedUp(engine())) {
    // Assigned afresh from OriginSpeed, so the doubling for tyres below never compounds. Ornaments
    // that are not tyres keep their Speed during a speed-up.
    Speed = OriginSpeed;
  } else if (isTyre) {
    Speed = 2 * OriginSpeed;
  }
  Spin(gameObject(), static_cast<float>(engine().deltaTime()));
}

void SetBtnRotate::Start() {
  Speed = 10.0f;
  OriginSpeed = 10.0f;
  DownSpeed = true;
  UpSpeed = false;
  isStop = false;
  down_next_frame_ = false;
  BeginSpin(gameObject());
}

void SetBtnRotate::Update() {
  // While the wheel rests no frame is spun; the timer set below clears the flag.
  if (isStop) return;
  if (down_next_frame_) {
    down_next_frame_ = false;
    DownSpeed = true;
  }
  if (UpSpeed) {
    Speed += SetSpeed;
    if (Speed >= OriginSpeed) {
      UpSpeed = false;
      // Braking waits for the next frame, so the wheel spins one frame at top speed. With steps of
      // 0.05 and a top of 10, each run up or down takes about 200 frames.
      down_next_frame_ = true;
    }
  }
  if (DownSpeed) {
    Speed -= SetSpeed;
    if (Speed <= 0) {
      DownSpeed = false;
      isStop = true;
      engine::Timer::Schedule(this, 3.0f, [this] {
        isStop = false;
        UpSpeed = true;
      });
    }
  }
  Spin(gameObject(), static_cast<float>(engine().deltaTime()));
}

}  // namespace game
