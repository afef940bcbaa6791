/*
 * Turns images and labels into draw commands and runs the input logic of buttons, sliders and
 * toggles. Rendering reads the object's world rect, rotation, pivot and scale, multiplies in the
 * alpha passed by the context, and adds a command only if something would show. Input handlers
 * first ask IsInteractable, which combines the control's own state with the canvas groups above
 * it. Sliders and toggles send every change through one Set method, which stores the value,
 * updates the linked parts and then notifies listeners.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/object.h"

namespace engine {

namespace {

float Clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;  // also NaN
  return v > 1.0f ? 1.0f : v;
}

// Walks the groups from `object` up; `fn` returns false to stop the walk.
template <class F>
void ForGroups(const GameObject& object, F&& fn) {
  // A group with ignoreParentGroups ends the walk only after the other groups on the same object
  // have been visited. A disabled group is skipped entirely, so its ignoreParentGroups has no
  // effect either.
  for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
    bool stop = false;
    for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!fn(*g)) return;
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) return;
  }
}

bool GroupsBlockRaycasts(const GameObject& object) {
  bool blocks = true;
  ForGroups(object, [&](const CanvasGroup& g) {
    if (!g.blocksRaycasts) blocks = false;
    return blocks;
  });
  return blocks;
}

}  // namespace

// ---- Image ----

void Image::SetNativeSize() {
  if (sprite_) gameObject().SetSize(sprite_->size);
}

void Image::SetFillAmount(float f) {
  fill_amount_ = Clamp01(f);
}

void Image::Render(RenderContext& context) const {
  const GameObject& o = gameObject();
  if (type == ImageType::Sliced && sprite_ && sprite_->border.any()) {
    NineSliceCommand n;
    n.object = &o;
    n.sprite = sprite_;
    n.rect = o.WorldRect();
    n.rotation = o.rotation();
    n.pivot = o.pivot();
    n.color = color_;
    n.color.a *= context.alpha;
    const Vec3 s = o.lossyScale();
    // Absolute values keep border widths positive on a mirrored object: a left border of 10 at x
    // scale -2 becomes 20.
    const float sx = std::fabs(s.x), sy = std::fabs(s.y);
    const Borders& b = sprite_->border;
    n.border = {b.left * sx, b.bottom * sy, b.right * sx, b.top * sy};
    n.fillCenter = fillCenter;
    n.clip = context.clip;
    if (n.color.a <= 0.0f) return;
    context.list.Add(std::move(n));
    return;
  }
  ImageCommand c;
  c.object = &o;
  c.sprite = sprite_;
  c.rect = o.WorldRect();
  c.rotation = o.rotation();
  c.pivot = o.pivot();
  c.color = color_;
  c.color.a *= context.alpha;
  c.fillAmount = fill_amount_;
  c.preserveAspect = preserveAspect;
  c.clip = context.clip;
  if (c.color.a <= 0.0f || c.fillAmount <= 0.0f) return;  // nothing to see
  context.list.Add(std::move(c));
}

bool Image::RaycastTarget() const {
  return raycastTarget && GroupsBlockRaycasts(gameObject());
}

// ---- Text ----

void Text::Render(RenderContext& context) const {
  if (text_.empty()) return;
  const GameObject& o = gameObject();
  TextCommand c;
  c.object = &o;
  c.text = text_;
  c.rect = o.WorldRect();
  c.rotation = o.rotation();
  c.pivot = o.pivot();
  const Vec3 s = o.lossyScale();
  // The size follows the vertical scale only: 32 at scale 0.5 gives 16. The lower bound of 1
  // matters for tiny scales, where rounding would give 0.
  c.fontSize = std::max(1, static_cast<int>(std::lround(font_size_ * std::fabs(s.y))));
  c.color = color_;
  c.color.a *= context.alpha;
  c.alignment = alignment;
  c.bold = bold;
  c.wrap = wrap;
  const float scale = std::fabs(s.y);
  if (outline) {
    c.outline = *outline;
    c.outline->color.a *= context.alpha;
    c.outline->width *= scale;
  }
  if (shadow) {
    c.shadow = *shadow;
    c.shadow->color.a *= context.alpha;
    c.shadow->offset = {shadow->offset.x * std::fabs(s.x), shadow->offset.y * scale};
  }
  c.clip = context.clip;
  if (c.color.a <= 0.0f) return;
  context.list.Add(std::move(c));
}

// ---- Selectable ----

bool Selectable::IsInteractable() const {
  if (!interactable_ || !isActiveAndEnabled()) return false;
  bool ok = true;
  ForGroups(gameObject(), [&](const CanvasGroup& g) {
    if (!g.interactable) ok = false;
    return ok;
  });
  return ok;
}

// Leaves interactable out on purpose of the test: a disabled control still counts as a pointer
// target unless a group lets presses through.
bool Selectable::RaycastTarget() const {
  return GroupsBlockRaycasts(gameObject());
}

std::function<void(std::string_view)> Selectable::Reporter() const {
  const Engine* e = &engine();
  std::string where = gameObject().path();
  // Captures the path as a copy and not the control itself, so reporting does not read the control
  // after a listener has run.
  return [e, where](std::string_view message) {
    e->Log("\"" + where + "\": " + std::string(message));
  };
}

// ---- Button ----

void Button::OnPointerDown(PointerEvent&) {
  pressed_ = IsInteractable();
}

void Button::OnPointerUp(PointerEvent&) {
  pressed_ = false;
}

void Button::OnPointerClick(PointerEvent& e) {
  pressed_ = false;
  if (!IsInteractable()) return;
  // The distance runs from press to release position, so with a slop of 20 a move of exactly 20
  // still clicks and 25 does not.
  if (Vec2::Distance(e.position.xy(), e.pressPosition.xy()) > clickSlop) return;
  onClick.Invoke(Reporter());
}

// ---- Slider ----

void Slider::SetRange(float minValue, float maxValue) {
  if (!std::isfinite(minValue) || !std::isfinite(maxValue)) return;
  if (minValue > maxValue) std::swap(minValue, maxValue);
  min_ = minValue;
  max_ = maxValue;
  // Setting the current value again pulls it into the new range: 0.8 becomes 2 when the range
  // changes to 2..5, and listeners are told.
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
  whole_ = on;
  Set(value_, true);
}

void Slider::SetValue(float v) {
  Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

float Slider::normalizedValue() const {
  // An empty range yields 0 instead of dividing by zero.
  return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f;
}

void Slider::SetNormalizedValue(float n) {
  Set(min_ + Clamp01(n) * (max_ - min_), true);
}

void Slider::Set(float v, bool notify) {
  if (std::isnan(v)) return;
  v = std::clamp(v, min_, max_);
  // Rounding can leave a fractional range, so the result is clamped to the whole numbers inside
  // it: with 0..3.5, a value of 3.5 rounds to 4 and comes back to 3.
  if (whole_) v = std::clamp(std::round(v), std::ceil(min_), std::floor(max_));
  const bool changed = v != value_;
  value_ = v;
  // Runs even when the value is unchanged, since the range may have moved, and before the
  // listeners, so they see the fill and handle already updated.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(Reporter(), value_);
}

void Slider::SetFromPointer(const PointerEvent& e) {
  if (!IsInteractable()) return;
  const Rect r = gameObject().WorldRect();
  if (r.width <= 0.0f) return;
  // With the rect at x 100 and width 200, a pointer at 150 gives 0.25, which is 2.5 on a 0..10
  // range, or 3 with whole numbers. Positions beyond either edge clamp to the ends.
  SetNormalizedValue((e.position.x - r.x) / r.width);
}

void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  if (Image* fill = fillImage.get()) fill->SetFillAmount(n);
  if (GameObject* h = handle.get()) {
    const Rect r = gameObject().WorldRect();
    Vec3 p = h->position();
    // Only world x changes; the handle keeps its own y and z.
    p.x = r.x + n * r.width;
    h->SetPosition(p);
  }
}

// ---- Toggle ----

void Toggle::SetIsOn(bool on) {
  Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  Set(on, false);
}

void Toggle::OnPointerClick(PointerEvent&) {
  if (!IsInteractable()) return;
  Set(!is_on_, true);
}

void Toggle::Set(bool on, bool notify) {
  const bool changed = on != is_on_;
  is_on_ = on;
  // The graphic is switched before listeners run, and also when the state stays the same, which
  // brings it back in line if it was changed elsewhere.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(Reporter(), is_on_);
}

void Toggle::UpdateVisuals() {
  if (GameObject* g = graphic.get()) g->SetActive(is_on_);
}

}  // namespace engine
