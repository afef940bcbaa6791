// The darkened screen of the tutorial with a circular hole around the highlighted control.
//
// A Guide sits on a full-canvas object under the canvas "CanvasGuid". Its picture is a dark
// shade over the whole screen under an engine mask that hides it inside a circle (the hole);
// the hole's centre and radius are the mask material's "_Center" and "_Silder". SetTarget starts
// the hole covering the whole canvas and shrinks it to half the target's diagonal with a critically
// damped smoothing of 0.3 s. Presses anywhere outside the target's rectangle land on the guide and
// go no further; presses inside it reach the control beneath. A control lifted into the guide (made
// its child) is drawn above the darkening.
#pragma once

#include <array>
#include <map>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/weak.h"

namespace game {

// The named values a mask is drawn with.
class MaskMaterial {
 public:
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  float GetFloat(const std::string& name) const;
  void SetVector(const std::string& name, engine::Vec3 value) { vectors_[name] = value; }
  engine::Vec3 GetVector(const std::string& name) const;
  bool HasProperty(const std::string& name) const {
    return floats_.count(name) != 0 || vectors_.count(name) != 0;
  }

 private:
  std::map<std::string, float> floats_;
  std::map<std::string, engine::Vec3> vectors_;
};

// Critically damped smoothing of `current` toward `target` (the usual game-engine SmoothDamp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

class Guide : public engine::Cloneable<Guide> {
 public:
  // The highlighted image.
  engine::WeakRef<engine::GameObject> target;
  MaskMaterial material;
  // The hole's radius to reach and its radius now (canvas pixels).
  float diameter = 0.0f;
  float current = 0.0f;
  // The target's four world corners: bottom-left, top-left, top-right, bottom-right.
  std::array<engine::Vec3, 4> corners{};
  // Smoothing state.
  float yVelocity = 0.0f;
  // The darkening's colour.
  engine::Color shade{0.0f, 0.0f, 0.0f, 0.72f};

  // Starts the hole animation around `image`.
  void SetTarget(engine::GameObject* image);
  // No hole: the whole screen is dark and takes every press.
  void ClearTarget();
  // Shows or hides the darkening and its press guard (the object itself stays as it is).
  void SetImageEnabled(bool on);
  bool imageEnabled() const { return image_enabled_; }

  // The canvas the hole is measured in: the object named "CanvasGuid" above the guide, else
  // the guide's own object.
  engine::GameObject& Canvas() const;

 protected:
  void Awake() override;
  void Update() override;

 private:
  void BuildParts();
  void Layout();
  void GuardAround(const engine::Rect& hole);

  engine::WeakRef<engine::GameObject> hole_;
  engine::WeakRef<engine::GameObject> shade_;
  std::array<engine::WeakRef<engine::GameObject>, 4> guards_{};
  bool image_enabled_ = true;
};

}  // namespace game
