/*
 * Places children in a grid and scrolls a content object inside a viewport. Layout settles the
 * object's height first and then asks CellPosition for each child, since the cell positions depend
 * on that height. The scroll position is not stored: it is measured from the two world rectangles
 * whenever needed, and every scroll goes through SetScrollPosition, which clamps it.
 */
#include "engine/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/object.h"

namespace engine {

// ---- GridLayoutGroup ----

Vec3 GridLayoutGroup::CellPosition(int index) const {
  const GameObject& o = gameObject();
  const int cols = std::max(columns, 1);
  const int row = index / cols;
  const int col = index % cols;
  const Vec2 size = o.size();
  // Three columns of 100 with spacing 10 make a block of 320; in a width of 400 without padding,
  // 80 is free, so Center shifts by 40 and Right by 80.
  const float block = cols * cellSize.x + (cols - 1) * spacing.x;
  float left = -o.pivot().x * size.x + paddingLeft;
  const float free = size.x - paddingLeft - block;
  if (align == Align::Center) left += free / 2;
  if (align == Align::Right) left += free;
  const float top = (1.0f - o.pivot().y) * size.y - paddingTop;
  return {left + col * (cellSize.x + spacing.x) + cellSize.x / 2,
          top - row * (cellSize.y + spacing.y) - cellSize.y / 2, 0.0f};
}

float GridLayoutGroup::RowsHeight(int count) const {
  const int cols = std::max(columns, 1);
  // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
  const int rows = (count + cols - 1) / cols;
  // Without this, zero rows would subtract one spacing.
  if (rows == 0) return paddingTop;
  return paddingTop + rows * cellSize.y + (rows - 1) * spacing.y;
}

void GridLayoutGroup::Layout() {
  GameObject& o = gameObject();
  std::vector<GameObject*> shown;
  for (GameObject* c : o.children()) {
    // Cells are numbered over this list, so hidden children leave no gap.
    if (c->activeSelf() && !c->destroyed()) shown.push_back(c);
  }
  if (fitHeight) {
    // Grow or shrink downwards: the top edge stays where it is.
    const Vec2 old = o.size();
    const float h = RowsHeight(static_cast<int>(shown.size()));
    if (h != old.y) {
      const float top_local = (1.0f - o.pivot().y) * old.y;
      o.SetSize({old.x, h});
      const float new_top_local = (1.0f - o.pivot().y) * h;
      Vec3 p = o.localPosition();
      // With pivot y 0.5 and scale 1, growing from 100 to 300 moves the local top from 50 to 150,
      // so the object goes down by 100.
      p.y += (top_local - new_top_local) * o.localScale().y;
      o.SetLocalPosition(p);
    }
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    GameObject* c = shown[i];
    const Vec3 cell = CellPosition(static_cast<int>(i));
    // Centre the child in its cell whatever its pivot.
    const Vec2 pv = c->pivot();
    const Vec3 s = c->localScale();
    c->SetSize(cellSize);
    // A child with pivot x 0, width 100 and scale 1 sits 50 left of the cell's centre and so fills
    // the cell. Its z is kept.
    c->SetLocalPosition({cell.x + (pv.x - 0.5f) * cellSize.x * s.x,
                         cell.y + (pv.y - 0.5f) * cellSize.y * s.y, c->localPosition().z});
  }
}

// ---- ScrollRect ----

void ScrollRect::Awake() {
  gameObject().SetClipChildren(true);
}

float ScrollRect::scrollPosition() const {
  const GameObject* c = content.get();
  if (c == nullptr) return 0.0f;
  return c->WorldRect().yMax() - gameObject().WorldRect().yMax();
}

float ScrollRect::maxScroll() const {
  const GameObject* c = content.get();
  if (c == nullptr) return 0.0f;
  return std::max(0.0f, c->WorldRect().height - gameObject().WorldRect().height);
}

void ScrollRect::SetScrollPosition(float pixels) {
  GameObject* c = content.get();
  // NaN would pass through the clamp and end up in the content's position.
  if (c == nullptr || std::isnan(pixels)) return;
  const float target = std::clamp(pixels, 0.0f, maxScroll());
  const float now = scrollPosition();
  if (target == now) return;
  // Moves by the difference, as only the current place is known; listeners then get the position
  // measured after the move.
  c->Translate({0.0f, target - now, 0.0f});
  onValueChanged.Invoke(
      [this](std::string_view m) {
        std::string line = "\"";
        line.append(gameObject().path()).append("\": ").append(m);
        engine().Log(line);
      },
      scrollPosition());
}

float ScrollRect::verticalNormalizedPosition() const {
  const float m = maxScroll();
  // Content that fits counts as being at the top, which also avoids dividing by zero. Position 100
  // of 400 gives 0.75.
  return m > 0.0f ? 1.0f - scrollPosition() / m : 1.0f;
}

void ScrollRect::SetVerticalNormalizedPosition(float n) {
  if (std::isnan(n)) return;
  SetScrollPosition((1.0f - std::clamp(n, 0.0f, 1.0f)) * maxScroll());
}

void ScrollRect::OnDrag(PointerEvent& e) {
  // The vertical flag stops dragging only; calls from code still scroll.
  if (!vertical || !isActiveAndEnabled()) return;
  // Dragging up moves the content up: the scroll position grows.
  SetScrollPosition(scrollPosition() + e.delta.y);
}

void ScrollRect::LateUpdate() {
  if (content.get() == nullptr) return;
  const float p = scrollPosition();
  const float clamped = std::clamp(p, 0.0f, maxScroll());
  // The tolerance keeps float rounding from moving the content and notifying every frame. If the
  // range shrinks from 400 to 150 while at 300, the content goes to 150.
  if (std::fabs(p - clamped) > 1e-3f) SetScrollPosition(clamped);
}

}  // namespace engine
