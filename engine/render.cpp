#include "engine/render.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/object.h"

namespace engine {

namespace {

std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
  if (!a) return b;
  const float x0 = std::max(a->x, b.x);
  const float y0 = std::max(a->y, b.y);
  const float x1 = std::min(a->xMax(), b.xMax());
  const float y1 = std::min(a->yMax(), b.yMax());
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

float OwnAlpha(const GameObject& object) {
  float alpha = 1.0f;
  for (Component* c : object.components()) {
    if (!c->enabled()) continue;
    if (const auto* g = dynamic_cast<const IAlphaGroup*>(c)) alpha *= g->groupAlpha();
  }
  return alpha;
}

void Walk(const GameObject& object, RenderBackend& backend, float alpha,
          const std::optional<Rect>& clip) {
  if (!object.activeSelf() || object.destroyed()) return;
  const std::vector<Component*> components = object.components();
  for (Component* c : components) {
    if (!c->enabled()) continue;
    if (const auto* g = dynamic_cast<const IAlphaGroup*>(c)) alpha *= g->groupAlpha();
  }
  RenderContext context{backend, alpha, clip};
  for (Component* c : components) {
    if (!c->enabled() || c->destroyed()) continue;
    if (const auto* r = dynamic_cast<const IRenderable*>(c)) r->Render(context);
  }
  const std::optional<Rect> inner =
      object.clipChildren() ? Intersect(clip, object.WorldRect()) : clip;
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    Walk(*object.GetChild(i), backend, alpha, inner);
  }
}

}  // namespace

void RenderTree(const Engine& engine, RenderBackend& backend) {
  backend.BeginFrame();
  for (GameObject* root : engine.roots()) Walk(*root, backend, 1.0f, std::nullopt);
  backend.EndFrame();
}

void RenderObject(const GameObject& object, RenderBackend& backend) {
  if (!object.activeInHierarchy()) return;
  float alpha = 1.0f;
  std::optional<Rect> clip;
  std::vector<const GameObject*> ancestors;
  for (const GameObject* p = object.parent(); p != nullptr; p = p->parent()) ancestors.push_back(p);
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    alpha *= OwnAlpha(**it);
    if ((*it)->clipChildren()) clip = Intersect(clip, (*it)->WorldRect());
  }
  Walk(object, backend, alpha, clip);
}

void HeadlessRenderer::BeginFrame() {
  image_count_ = 0;
  text_count_ = 0;
  images_.clear();
  texts_.clear();
  order_.clear();
}

void HeadlessRenderer::DrawImage(const ImageCommand& command) {
  ++image_count_;
  if (!record_) return;
  images_.push_back(command);
  order_.push_back(command.object ? command.object->name() : std::string());
}

void HeadlessRenderer::DrawText(const TextCommand& command) {
  ++text_count_;
  if (!record_) return;
  texts_.push_back(command);
  order_.push_back(command.object ? command.object->name() : std::string());
}

}  // namespace engine
