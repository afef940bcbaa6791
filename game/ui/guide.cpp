/*
 * Darkens the screen except for a circle that closes in on a target, and lets presses through only
 * inside the target's rectangle. SetTarget stores the circle's centre and a wide starting radius
 * in the material, Update shrinks the radius smoothly, and Layout turns the stored values into
 * positions for the mask, the shade and four invisible press guards. Awake builds these parts
 * before the first Layout, which does nothing without them. Rectangles are worked out in canvas
 * coordinates and converted on placement.
 */
#include "game/ui/guide.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/drawables.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/ui.h"

namespace game {

namespace {

constexpr const char* kCenter = "_Center";
constexpr const char* kRadius = "_Silder";
// Far enough beyond the canvas to cover the letterbox bars of any window.
constexpr float kBeyond = 4000.0f;

// Places `part` (a child of the guide) over the canvas-local rect.
void Place(engine::GameObject* part, const engine::GameObject& guide,
           const engine::GameObject& canvas, const engine::Rect& rect) {
  if (part == nullptr) return;
  const bool empty = rect.width <= 0.0f || rect.height <= 0.0f;
  // Layout runs each frame while there is a target, so the active state is touched only when it
  // changes.
  if (part->activeSelf() == empty) part->SetActive(!empty);
  if (empty) return;
  // Going through world space keeps the part in place even when the guide is offset or scaled
  // against the canvas.
  const engine::Vec3 world = canvas.TransformPoint(rect.center());
  part->SetLocalPosition(guide.InverseTransformPoint(world));
  part->SetSize({rect.width, rect.height});
}

// The same point in the canvas's own coordinates.
engine::Vec2 ToCanvas(const engine::GameObject& canvas, engine::Vec3 world) {
  return canvas.InverseTransformPoint(world).xy();
}

bool Approximately(float a, float b) {
  // The tolerance grows with the values: near 500 it is 0.0005, while below 10 it stays at
  // 0.00001.
  return std::fabs(a - b) <= std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-5f);
}

}  // namespace

float MaskMaterial::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

engine::Vec3 MaskMaterial::GetVector(const std::string& name) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? engine::Vec3{} : it->second;
}

// Moves a value toward its target like a damped spring; the caller keeps velocity between calls.
// From 1000 to 100 at rest, with smoothTime 0.3 and dt 0.016, omega is 6.67, temp is 96 and exp
// about 0.899, so the result is about 995.4: a slow start that gathers speed.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  // Without elapsed time the velocity stays as it is, so the motion resumes unchanged.
  if (dt <= 0.0f) return current;
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Never overshoot the target.
  if ((target - current > 0.0f) == (output > target)) {
    output = target;
    // Leftover speed would push the next call past the target again.
    velocity = 0.0f;
  }
  return output;
}

// Finds the nearest ancestor by its exact name; without one, the guide's own coordinates serve as
// canvas coordinates.
engine::GameObject& Guide::Canvas() const {
  for (engine::GameObject* o = gameObject().parent(); o != nullptr; o = o->parent()) {
    if (o->name() == "CanvasGuid") return *o;
  }
  return gameObject();
}

void Guide::Awake() {
  BuildParts();
  Layout();
}

void Guide::BuildParts() {
  if (hole_) return;
  engine::GameObject& self = gameObject();
  // The hole: a mask showing what is below it only outside its circle; the shade below it
  // covers the whole screen (and the window's letterbox bars).
  engine::GameObject* hole = self.CreateChild("GuideHole");
  hole->SetAsFirstSibling();
  hole->AddComponent<engine::Mask>(engine::MaskShape::Circle, engine::MaskMode::ShowOutside)
      ->masksInput = false;
  hole_ = hole;
  engine::GameObject* dark = hole->CreateChild("GuideShade");
  dark->SetSize({2 * kBeyond, 2 * kBeyond});
  dark->AddComponent<engine::Image>(nullptr, shade)->raycastTarget = false;
  shade_ = dark;
  // The press guard: clear images around the hole that take the presses outside it.
  for (std::size_t i = 0; i < 4; ++i) {
    engine::GameObject* g = self.CreateChild("GuideGuard" + std::to_string(i));
    g->SetSiblingIndex(static_cast<int>(i) + 1);
    g->AddComponent<engine::Image>(nullptr, engine::Color::Clear());
    guards_[i] = g;
  }
}

void Guide::SetImageEnabled(bool on) {
  image_enabled_ = on;
  if (auto* h = hole_.get()) h->SetActive(on);
  for (auto& g : guards_) {
    if (auto* o = g.get()) o->SetActive(on);
  }
  // Layout is skipped while the image is off, so positions may be stale. It also hides again the
  // guards that have nothing to cover.
  if (on) Layout();
}

void Guide::SetTarget(engine::GameObject* image) {
  target = image;
  // A null image drops only the target; ClearTarget also resets the centre and radius.
  if (image == nullptr) return;
  const engine::GameObject& canvas = Canvas();
  const engine::Rect r = image->WorldRect();
  // The order is bottom left, top left, top right, bottom right, so corners 0 and 2 span the
  // diagonal used below.
  corners = {engine::Vec3{r.x, r.y, 0}, engine::Vec3{r.x, r.yMax(), 0},
             engine::Vec3{r.xMax(), r.yMax(), 0}, engine::Vec3{r.xMax(), r.y, 0}};
  const engine::Vec2 c0 = ToCanvas(canvas, corners[0]);
  const engine::Vec2 c2 = ToCanvas(canvas, corners[2]);
  // Half the diagonal, which Layout uses as a radius: a 300 x 400 target gives 250, a circle
  // passing through its corners.
  diameter = engine::Vec2::Distance(c0, c2) / 2.0f;
  const engine::Vec3 mid{corners[0].x + (corners[3].x - corners[0].x) / 2.0f,
                         corners[0].y + (corners[1].y - corners[0].y) / 2.0f, 0.0f};
  const engine::Vec2 centre = ToCanvas(canvas, mid);
  material.SetVector(kCenter, {centre.x, centre.y, 0});
  // Start with a hole reaching the farthest canvas corner: the whole screen is clear.
  const engine::Vec2 half = canvas.size() == engine::Vec2{}
                                ? engine::Vec2{engine::kCanvasWidth / 2, engine::kCanvasHeight / 2}
                                : canvas.size() / 2.0f;
  current = 0.0f;
  for (const engine::Vec2 corner : {engine::Vec2{-half.x, -half.y}, engine::Vec2{-half.x, half.y},
                                    engine::Vec2{half.x, half.y}, engine::Vec2{half.x, -half.y}}) {
    // On a 1080 x 1920 canvas with the centre at (200, -300), the farthest corner is (-540, 960),
    // giving a radius of about 1461.
    current = std::max(current, engine::Vec2::Distance(centre, corner));
  }
  yVelocity = 0.0f;
  material.SetFloat(kRadius, current);
  Layout();
}

void Guide::ClearTarget() {
  target = nullptr;
  // Dropping the stored centre is what makes Layout choose its fully dark state.
  material = MaskMaterial();
  current = diameter = yVelocity = 0.0f;
  Layout();
}

void Guide::Update() {
  if (!target) return;
  const float next =
      SmoothDamp(current, diameter, yVelocity, 0.3f, static_cast<float>(engine().deltaTime()));
  if (!Approximately(next, current)) {
    current = next;
    material.SetFloat(kRadius, current);
  }
  // Needed even after the radius settles, since the press rectangle is read from the target anew.
  Layout();
}

void Guide::Layout() {
  if (!image_enabled_ || !hole_) return;
  const engine::GameObject& canvas = Canvas();
  const engine::GameObject& self = gameObject();
  engine::GameObject* hole = hole_.get();
  if (!target && !material.HasProperty(kCenter)) {
    // No target yet: the whole screen is dark and takes every press.
    hole->SetLocalPosition({});
    hole->SetSize({});
    const engine::Rect all{-kBeyond, -kBeyond, 2 * kBeyond, 2 * kBeyond};
    Place(guards_[0].get(), self, canvas, all);
    // The first guard already covers everything; an empty rectangle makes Place hide the other
    // three.
    for (std::size_t i = 1; i < 4; ++i) Place(guards_[i].get(), self, canvas, {});
  } else {
    const engine::Vec3 c = material.GetVector(kCenter);
    const float r = material.GetFloat(kRadius);
    hole->SetPosition(canvas.TransformPoint({c.x, c.y, 0}));
    hole->SetSize({2 * r, 2 * r});
    // Presses are let through exactly inside the target's rectangle.
    engine::Rect rect{};
    if (const engine::GameObject* t = target.get()) {
      const engine::Rect w = t->WorldRect();
      const engine::Vec2 a = ToCanvas(canvas, {w.x, w.y, 0});
      const engine::Vec2 b = ToCanvas(canvas, {w.xMax(), w.yMax(), 0});
      rect = {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    GuardAround(rect);
  }
  // The shade stays over the whole canvas wherever the hole is.
  if (engine::GameObject* dark = shade_.get()) dark->SetPosition(canvas.TransformPoint({}));
}

// The left and right strips take the full height, the other two only the hole's width, so none
// overlap. For x from -100 to 100 and y from 0 to 50, the side strips are 3900 wide, the top one
// 3950 high and the bottom one 4000. An empty hole at the origin lets the side strips meet and
// block every press.
void Guide::GuardAround(const engine::Rect& hole) {
  const engine::GameObject& canvas = Canvas();
  const engine::GameObject& self = gameObject();
  Place(guards_[0].get(), self, canvas, {-kBeyond, -kBeyond, hole.x + kBeyond, 2 * kBeyond});
  Place(guards_[1].get(), self, canvas,
        {hole.xMax(), -kBeyond, kBeyond - hole.xMax(), 2 * kBeyond});
  Place(guards_[2].get(), self, canvas, {hole.x, hole.yMax(), hole.width, kBeyond - hole.yMax()});
  Place(guards_[3].get(), self, canvas, {hole.x, -kBeyond, hole.width, hole.y + kBeyond});
}

}  // namespace game
