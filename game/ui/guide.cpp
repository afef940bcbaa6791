#include "game/ui/guide.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/ui.h"

namespace game {

namespace {

constexpr const char* kCenter = "_Center";
constexpr const char* kRadius = "_Silder";
// Far enough beyond the canvas to cover the letterbox bars of any window.
constexpr float kBeyond = 4000.0f;

// A square of white pixels, opaque except for a disc touching its edges, whose rim is soft.
std::shared_ptr<const engine::Sprite> HoleSprite() {
  constexpr int kSide = 128;
  auto pixels = std::make_shared<engine::Pixels>();
  pixels->width = kSide;
  pixels->height = kSide;
  pixels->rgba.resize(static_cast<std::size_t>(kSide) * kSide * 4);
  const float r = kSide / 2.0f;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - r;
      const float dy = static_cast<float>(y) + 0.5f - r;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp((d - (r - 2.5f)) / 2.5f, 0.0f, 1.0f);
      const std::size_t i = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
      pixels->rgba[i] = 255;
      pixels->rgba[i + 1] = 255;
      pixels->rgba[i + 2] = 255;
      pixels->rgba[i + 3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
    }
  }
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = "GuideHole";
  sprite->size = {kSide, kSide};
  sprite->pixels = std::move(pixels);
  return sprite;
}

// Places `part` (a child of the guide) over the canvas-local rect.
void Place(engine::GameObject* part, const engine::GameObject& guide,
           const engine::GameObject& canvas, const engine::Rect& rect) {
  if (part == nullptr) return;
  const bool empty = rect.width <= 0.0f || rect.height <= 0.0f;
  if (part->activeSelf() == empty) part->SetActive(!empty);
  if (empty) return;
  const engine::Vec3 world = canvas.TransformPoint(rect.center());
  part->SetLocalPosition(guide.InverseTransformPoint(world));
  part->SetSize({rect.width, rect.height});
}

// The same point in the canvas's own coordinates.
engine::Vec2 ToCanvas(const engine::GameObject& canvas, engine::Vec3 world) {
  return canvas.InverseTransformPoint(world).xy();
}

bool Approximately(float a, float b) {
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

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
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
    velocity = 0.0f;
  }
  return output;
}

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
  if (disc_) return;
  engine::GameObject& self = gameObject();
  const std::shared_ptr<const engine::Sprite> hole = HoleSprite();
  engine::GameObject* disc = self.CreateChild("GuideHole");
  disc->SetAsFirstSibling();
  disc->AddComponent<engine::Image>(hole, shade)->raycastTarget = false;
  disc_ = disc;
  const char* names[4] = {"GuideShadeLeft", "GuideShadeRight", "GuideShadeTop", "GuideShadeBottom"};
  for (std::size_t i = 0; i < 4; ++i) {
    engine::GameObject* s = self.CreateChild(names[i]);
    s->SetSiblingIndex(static_cast<int>(i) + 1);
    s->AddComponent<engine::Image>(nullptr, shade)->raycastTarget = false;
    shades_[i] = s;
  }
  // The press guard: clear images around the hole that take the presses outside it.
  for (std::size_t i = 0; i < 4; ++i) {
    engine::GameObject* g = self.CreateChild("GuideGuard" + std::to_string(i));
    g->SetSiblingIndex(static_cast<int>(i) + 5);
    g->AddComponent<engine::Image>(nullptr, engine::Color::Clear());
    guards_[i] = g;
  }
}

void Guide::SetImageEnabled(bool on) {
  image_enabled_ = on;
  if (auto* d = disc_.get()) d->SetActive(on);
  for (auto& s : shades_) {
    if (auto* o = s.get()) o->SetActive(on);
  }
  for (auto& g : guards_) {
    if (auto* o = g.get()) o->SetActive(on);
  }
  if (on) Layout();
}

void Guide::SetTarget(engine::GameObject* image) {
  target = image;
  if (image == nullptr) return;
  const engine::GameObject& canvas = Canvas();
  const engine::Rect r = image->WorldRect();
  corners = {engine::Vec3{r.x, r.y, 0}, engine::Vec3{r.x, r.yMax(), 0},
             engine::Vec3{r.xMax(), r.yMax(), 0}, engine::Vec3{r.xMax(), r.y, 0}};
  const engine::Vec2 c0 = ToCanvas(canvas, corners[0]);
  const engine::Vec2 c2 = ToCanvas(canvas, corners[2]);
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
    current = std::max(current, engine::Vec2::Distance(centre, corner));
  }
  yVelocity = 0.0f;
  material.SetFloat(kRadius, current);
  Layout();
}

void Guide::ClearTarget() {
  target = nullptr;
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
  Layout();
}

void Guide::Layout() {
  if (!image_enabled_ || !disc_) return;
  const engine::GameObject& canvas = Canvas();
  const engine::GameObject& self = gameObject();
  if (!target && !material.HasProperty(kCenter)) {
    // No target yet: the whole screen is dark and takes every press.
    const engine::Rect all{-kBeyond, -kBeyond, 2 * kBeyond, 2 * kBeyond};
    Place(disc_.get(), self, canvas, {});
    Place(shades_[0].get(), self, canvas, all);
    for (std::size_t i = 1; i < 4; ++i) Place(shades_[i].get(), self, canvas, {});
    Place(guards_[0].get(), self, canvas, all);
    for (std::size_t i = 1; i < 4; ++i) Place(guards_[i].get(), self, canvas, {});
    return;
  }
  const engine::Vec3 c = material.GetVector(kCenter);
  const float r = material.GetFloat(kRadius);
  const engine::Rect disc{c.x - r, c.y - r, 2 * r, 2 * r};
  Place(disc_.get(), self, canvas, disc);
  Place(shades_[0].get(), self, canvas, {-kBeyond, -kBeyond, disc.x + kBeyond, 2 * kBeyond});
  Place(shades_[1].get(), self, canvas,
        {disc.xMax(), -kBeyond, kBeyond - disc.xMax(), 2 * kBeyond});
  Place(shades_[2].get(), self, canvas, {disc.x, disc.yMax(), disc.width, kBeyond - disc.yMax()});
  Place(shades_[3].get(), self, canvas, {disc.x, -kBeyond, disc.width, disc.y + kBeyond});
  // Presses are let through exactly inside the target's rectangle.
  engine::Rect hole{};
  if (const engine::GameObject* t = target.get()) {
    const engine::Rect w = t->WorldRect();
    const engine::Vec2 a = ToCanvas(canvas, {w.x, w.y, 0});
    const engine::Vec2 b = ToCanvas(canvas, {w.xMax(), w.yMax(), 0});
    hole = {a.x, a.y, b.x - a.x, b.y - a.y};
  }
  GuardAround(hole);
}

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
