/*
 * Turns the object tree into a flat, ordered list of draw commands and hands it to a backend. Walk
 * goes depth first, an object before its children and siblings by index, so later commands belong
 * on top. Alpha and clip travel down as arguments, which keeps one branch from affecting its
 * siblings, while masks are written into the list as begin and end commands that must stay paired.
 * A single object can be drawn alone by first replaying what its ancestors contribute. The
 * headless renderer counts the commands and can keep a copy for inspection.
 */
#include "engine/render.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/object.h"

namespace engine {

namespace {

// An empty optional means no clip, so a disjoint pair must return a rect of zero size instead.
// Spans 0 to 100 and 150 to 200 give x 150 and width 0.
std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
  if (!a) return b;
  const float x0 = std::max(a->x, b.x);
  const float y0 = std::max(a->y, b.y);
  const float x1 = std::min(a->xMax(), b.xMax());
  const float y1 = std::min(a->yMax(), b.yMax());
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Repeats for one ancestor the alpha product that Walk computes inline; AddToDrawList needs it
// without rendering the ancestor.
float OwnAlpha(const GameObject& object) {
  float alpha = 1.0f;
  for (Component* c : object.components()) {
    if (!c->enabled()) continue;
    if (const auto* g = dynamic_cast<const IAlphaGroup*>(c)) alpha *= g->groupAlpha();
  }
  return alpha;
}

// Opens the masks of `object` around its descendants; returns how many were opened.
int OpenMasks(const GameObject& object, const RenderContext& context) {
  int opened = 0;
  for (Component* c : object.components()) {
    if (!c->enabled() || c->destroyed()) continue;
    const auto* m = dynamic_cast<const IMask*>(c);
    if (m == nullptr) continue;
    // A mask may decline by returning nothing. It is then not counted, so CloseMasks writes
    // exactly as many ends as there were begins.
    if (std::optional<MaskBeginCommand> begin = m->BeginMask(context)) {
      context.list.Add(std::move(*begin));
      ++opened;
    }
  }
  return opened;
}

void CloseMasks(const GameObject& object, DrawList& list, int opened) {
  for (int i = 0; i < opened; ++i) list.Add(MaskEndCommand{&object});
}

// Testing the object's own flag is enough, because the walk never descends below an inactive
// object. AddToDrawList checks the ancestors before it calls this.
void Walk(const GameObject& object, DrawList& list, float alpha, const std::optional<Rect>& clip) {
  if (!object.activeSelf() || object.destroyed()) return;
  const std::vector<Component*> components = object.components();
  // Alpha is finished before anything renders, so the order of components does not matter. A group
  // of 0.5 under another of 0.5 draws at 0.25.
  for (Component* c : components) {
    if (!c->enabled()) continue;
    if (const auto* g = dynamic_cast<const IAlphaGroup*>(c)) alpha *= g->groupAlpha();
  }
  RenderContext context{list, alpha, clip};
  for (Component* c : components) {
    // The list is a snapshot, so destroyed is tested again in case a component was marked after it
    // was taken.
    if (!c->enabled() || c->destroyed()) continue;
    if (const auto* r = dynamic_cast<const IRenderable*>(c)) r->Render(context);
  }
  if (object.childCount() == 0) return;
  // Opened after the object's own drawing, so its masks enclose its descendants and not itself.
  const int masks = OpenMasks(object, context);
  // The object's rect narrows the clip for its children only; its own components were given the
  // inherited clip.
  const std::optional<Rect> inner =
      object.clipChildren() ? Intersect(clip, object.WorldRect()) : clip;
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    Walk(*object.GetChild(i), list, alpha, inner);
  }
  CloseMasks(object, list, masks);
}

const char* ShapeName(MaskShape s) {
  switch (s) {
    case MaskShape::Rect:
      return "rect";
    case MaskShape::Circle:
      return "circle";
    case MaskShape::Sprite:
      return "sprite";
  }
  return "?";
}

std::string NameOf(const GameObject* o) {
  return o ? o->name() : std::string();
}

}  // namespace

// The circle uses half the shorter side and leaves out its edge: in a 100 by 60 rect the radius is
// 30, and a point exactly 30 from the centre is outside. Sprite masks are tested by their rect.
// The inside or outside mode plays no part here.
bool MaskBeginCommand::InShape(Vec2 p) const {
  if (shape != MaskShape::Circle) return rect.Contains(p);
  const Vec2 c = rect.center();
  const float r = std::min(rect.width, rect.height) / 2;
  const float dx = p.x - c.x, dy = p.y - c.y;
  return dx * dx + dy * dy < r * r;
}

// Gives one readable line per command, in list order, with mask begins and ends included so that
// nesting can be checked.
std::vector<std::string> DrawList::Describe() const {
  std::vector<std::string> out;
  for (const DrawCommand& c : commands_) {
    if (const auto* i = std::get_if<ImageCommand>(&c)) {
      out.push_back("image " + NameOf(i->object));
    } else if (const auto* n = std::get_if<NineSliceCommand>(&c)) {
      out.push_back("nine-slice " + NameOf(n->object));
    } else if (const auto* t = std::get_if<TextCommand>(&c)) {
      out.push_back("text " + NameOf(t->object) + " \"" + t->text + "\"");
    } else if (const auto* b = std::get_if<MaskBeginCommand>(&c)) {
      out.push_back("mask-begin " + NameOf(b->object) + " " + ShapeName(b->shape) +
                    (b->mode == MaskMode::ShowInside ? " inside" : " outside"));
    } else if (const auto* e = std::get_if<MaskEndCommand>(&c)) {
      out.push_back("mask-end " + NameOf(e->object));
    }
  }
  return out;
}

// Clears the list first, so the same one can be reused from frame to frame.
void BuildDrawList(const Engine& engine, DrawList& list) {
  list.Clear();
  for (GameObject* root : engine.roots()) Walk(*root, list, 1.0f, std::nullopt);
}

// Appends without clearing. The object gets the alpha, clip and masks it would have in a full
// walk, but ancestors and siblings draw nothing themselves.
void AddToDrawList(const GameObject& object, DrawList& list) {
  if (!object.activeInHierarchy()) return;
  float alpha = 1.0f;
  std::optional<Rect> clip;
  std::vector<const GameObject*> ancestors;
  for (const GameObject* p = object.parent(); p != nullptr; p = p->parent()) ancestors.push_back(p);
  std::vector<std::pair<const GameObject*, int>> opened;
  // Ancestors were collected from the parent upwards, so the reverse order starts at the root, as
  // Walk does.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    alpha *= OwnAlpha(**it);
    RenderContext context{list, alpha, clip};
    // Masks are opened before this ancestor's rect narrows the clip, matching the order in Walk.
    opened.emplace_back(*it, OpenMasks(**it, context));
    if ((*it)->clipChildren()) clip = Intersect(clip, (*it)->WorldRect());
  }
  Walk(object, list, alpha, clip);
  // Closes the innermost ancestor first, so the begin and end commands nest properly.
  for (auto it = opened.rbegin(); it != opened.rend(); ++it)
    CloseMasks(*it->first, list, it->second);
}

void RenderTree(const Engine& engine, RenderBackend& backend, DrawList& scratch) {
  BuildDrawList(engine, scratch);
  backend.Draw(scratch);
}

void RenderTree(const Engine& engine, RenderBackend& backend) {
  RenderTree(engine, backend, backend.frameList());
}

// Uses a list of its own, leaving the backend's frame list untouched.
void RenderObject(const GameObject& object, RenderBackend& backend) {
  DrawList list;
  AddToDrawList(object, list);
  backend.Draw(list);
}

// ---- HeadlessRenderer ----

void HeadlessRenderer::Draw(const DrawList& list) {
  ++frames_;
  // These counts describe the latest list only, while frames_ keeps adding up.
  image_count_ = 0;
  text_count_ = 0;
  for (const DrawCommand& c : list.commands()) {
    // Nine-slices count as images here, although images() returns only plain image commands.
    if (std::holds_alternative<ImageCommand>(c) || std::holds_alternative<NineSliceCommand>(c)) {
      ++image_count_;
    } else if (std::holds_alternative<TextCommand>(c)) {
      ++text_count_;
    }
  }
  // With recording off, list_ keeps what it held before, so the accessors below do not follow the
  // new frame.
  if (record_) list_ = list;
}

std::vector<ImageCommand> HeadlessRenderer::images() const {
  std::vector<ImageCommand> out;
  for (const ImageCommand* i : list_.Of<ImageCommand>()) out.push_back(*i);
  return out;
}

std::vector<TextCommand> HeadlessRenderer::texts() const {
  std::vector<TextCommand> out;
  for (const TextCommand* t : list_.Of<TextCommand>()) out.push_back(*t);
  return out;
}

// Lists the objects drawn, from back to front, and leaves out mask commands. Names are read
// through the stored object pointers at the time of the call, so the objects must still exist.
std::vector<std::string> HeadlessRenderer::order() const {
  std::vector<std::string> out;
  for (const DrawCommand& c : list_.commands()) {
    if (const auto* i = std::get_if<ImageCommand>(&c)) {
      out.push_back(NameOf(i->object));
    } else if (const auto* n = std::get_if<NineSliceCommand>(&c)) {
      out.push_back(NameOf(n->object));
    } else if (const auto* t = std::get_if<TextCommand>(&c)) {
      out.push_back(NameOf(t->object));
    }
  }
  return out;
}

}  // namespace engine
