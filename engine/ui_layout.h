#pragma once

// Layout controls: the grid layout and the vertical scroll list.

#include "engine/component.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace engine {

// Places the active children of its object in a grid of equal cells, left to right and top
// to bottom, starting at the object's upper-left corner (after the padding); each child gets
// the cell size and is centred in its cell. The block of columns can be aligned left, centred
// or right within the width. Lays out every frame (LateUpdate) while enabled, and at once on
// SetDirty / Layout(); a disabled grid leaves the children where they are.
class GridLayoutGroup : public Cloneable<GridLayoutGroup> {
 public:
  enum class Align { Left, Center, Right };

  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  // At least 1.
  int columns = 1;
  float paddingLeft = 0.0f;
  float paddingTop = 0.0f;
  Align align = Align::Left;
  // Makes the object as tall as its rows (plus the top padding): a scroll list's content.
  bool fitHeight = false;

  // Places the children now.
  void Layout();
  // The local position (relative to the object's pivot) of the cell at `index`.
  Vec3 CellPosition(int index) const;
  // The height the rows of `count` children take, with the top padding.
  float RowsHeight(int count) const;

 protected:
  void OnEnable() override { Layout(); }
  void LateUpdate() override { Layout(); }
};

// A viewport (its own object, which clips what is drawn and hit inside it) over a taller
// content object, scrolled vertically by dragging. The scroll position is the distance in
// pixels the content's top has moved up past the viewport's top: 0 at the top, at most the
// content's height minus the viewport's height.
class ScrollRect : public Cloneable<ScrollRect>, public IPointerHandler {
 public:
  WeakRef<GameObject> content;
  bool vertical = true;
  EventList<float> onValueChanged;  // the new scroll position

  float scrollPosition() const;
  float maxScroll() const;
  // Clamped to [0, maxScroll()]; notifies when it changed.
  void SetScrollPosition(float pixels);
  // 1 = top, 0 = bottom (as scroll bars show it).
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float n);
  void ScrollToTop() { SetScrollPosition(0.0f); }
  bool dragging() const { return dragging_; }

  bool RaycastTarget() const override { return true; }
  bool Handles(PointerKind kind) const override {
    return kind == PointerKind::BeginDrag || kind == PointerKind::Drag ||
           kind == PointerKind::EndDrag;
  }
  void OnBeginDrag(PointerEvent&) override { dragging_ = true; }
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent&) override { dragging_ = false; }

 protected:
  void Awake() override;
  // Keeps the content inside its range when it or the viewport changes size.
  void LateUpdate() override;

 private:
  bool dragging_ = false;
};

}  // namespace engine
