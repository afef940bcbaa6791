/*
 * Turns raw pointer input into callbacks on scene objects, converts between window pixels and
 * world coordinates centred on the canvas, and reports when collider boxes start and stop
 * overlapping. Pointer calls only queue events; ProcessFrame later replays them in order. A press
 * remembers the object it hit, and the drags, release and click that follow go to that object or
 * its nearest handling ancestor, wherever the pointer has moved. Contacts work separately: Step
 * compares the pairs kept from earlier steps with the boxes of the current one. Callbacks run
 * through the engine's RunGuarded.
 */
#include "engine/input.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/render.h"

namespace engine {

// ---- Camera ----

void Camera::SetWindowSize(Vec2 windowPixels) {
  // At least one pixel each way keeps scale() above zero, because ScreenToWorldPoint divides by
  // it. A 0 by 0 window counts as 1 by 1.
  window_ = {std::max(windowPixels.x, 1.0f), std::max(windowPixels.y, 1.0f)};
}

float Camera::scale() const {
  // The smaller ratio lets the whole canvas fit: a window 2 canvas widths wide and 1.5 canvas
  // heights high gives 1.5.
  return std::min(window_.x / kCanvasWidth, window_.y / kCanvasHeight);
}

Rect Camera::viewport() const {
  const float s = scale();
  const float w = kCanvasWidth * s, h = kCanvasHeight * s;
  // The space left over is split evenly on both sides. With ratios 2 and 1.5 the canvas is drawn
  // 1.5 widths wide, leaving a bar of a quarter canvas width left and right and none above or
  // below.
  return {(window_.x - w) / 2, (window_.y - h) / 2, w, h};
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
  const Rect v = viewport();
  const float s = scale();
  // Screen y grows downwards and world y upwards, hence the swapped subtraction. The viewport's
  // top left corner becomes (-kCanvasWidth / 2, kCanvasHeight / 2). Points in the bars are not
  // clamped and land outside the canvas.
  return {(screen.x - v.x) / s - kCanvasWidth / 2, kCanvasHeight / 2 - (screen.y - v.y) / s, 0};
}

// The inverse of ScreenToWorldPoint; world z has no effect.
Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
  const Rect v = viewport();
  const float s = scale();
  return {v.x + (world.x + kCanvasWidth / 2) * s, v.y + (kCanvasHeight / 2 - world.y) * s};
}

// ---- BoxCollider2D ----

Rect BoxCollider2D::WorldBox() const {
  const GameObject& o = gameObject();
  const Vec3 s = o.lossyScale();
  // Only a size of exactly 0 by 0 falls back to the object's own size; 0 by 5 stays a box without
  // width.
  const Vec2 base = (size_.x == 0 && size_.y == 0) ? o.size() : size_;
  // The extent takes the absolute scale so that a mirrored object keeps a positive size, while the
  // offset keeps the sign and is mirrored too. Size 10, offset 3 and scale -2 give extent 20 with
  // the centre 6 to the left.
  const Vec2 extent{base.x * std::fabs(s.x), base.y * std::fabs(s.y)};
  const Vec3 p = o.position();
  const Vec2 center{p.x + offset_.x * s.x, p.y + offset_.y * s.y};
  return Rect::FromCenter(center, extent);
}

// ---- hit tests ----

namespace {

bool HasEnabledCollider(const GameObject& o) {
  for (Component* c : o.components()) {
    if (auto* col = dynamic_cast<BoxCollider2D*>(c); col && col->enabled()) return true;
  }
  return false;
}

// An object is hit through an enabled collider containing the point, or through its own rectangle
// when an enabled handler accepts raycasts.
bool IsTargetAt(const GameObject& o, Vec2 p) {
  bool rect_checked = false, in_rect = false;
  for (Component* c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* col = dynamic_cast<BoxCollider2D*>(c)) {
      if (col->OverlapPoint(p)) return true;
      continue;
    }
    if (auto* h = dynamic_cast<IPointerHandler*>(c); h && h->RaycastTarget()) {
      // The rectangle is worked out at most once, and only if some handler needs it.
      if (!rect_checked) {
        in_rect = o.WorldRect().Contains(p);
        rect_checked = true;
      }
      if (in_rect) return true;
    }
  }
  return false;
}

// Whether a mask of the object hides its descendants at p (engine/render.h).
bool MaskHidesAt(const GameObject& o, Vec2 p) {
  for (Component* c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* m = dynamic_cast<IMask*>(c); m && m->HidesInputAt(p)) return true;
  }
  return false;
}

// Searches children from last to first and the object itself last, so descendants win over their
// ancestors and later siblings over earlier ones.
GameObject* HitIn(GameObject& o, Vec2 p) {
  if (!o.activeSelf() || o.destroyed()) return nullptr;
  // Clipping and masks rule out only the descendants; the object itself can still be hit at p.
  if ((!o.clipChildren() || o.WorldRect().Contains(p)) && !MaskHidesAt(o, p)) {
    for (std::size_t i = o.childCount(); i-- > 0;) {
      if (GameObject* hit = HitIn(*o.GetChild(i), p)) return hit;
    }
  }
  return IsTargetAt(o, p) ? &o : nullptr;
}

// The nearest object (the target or an ancestor) with handlers for the kind.
GameObject* HandlerObject(GameObject* target, PointerKind kind) {
  for (GameObject* o = target; o != nullptr; o = o->parent()) {
    for (Component* c : o->components()) {
      if (!c->enabled()) continue;
      if (auto* h = dynamic_cast<IPointerHandler*>(c); h && h->Handles(kind)) return o;
    }
  }
  return nullptr;
}

}  // namespace

GameObject* Input::HitTest(Vec2 world) const {
  const std::vector<GameObject*> roots = engine_.roots();
  for (std::size_t i = roots.size(); i-- > 0;) {
    if (!roots[i]->activeInHierarchy()) continue;
    if (GameObject* hit = HitIn(*roots[i], world)) return hit;
  }
  return nullptr;
}

// ---- routing ----

void Input::PointerDown(Vec2 screen) {
  queue_.push_back({RawEvent::Type::Down, screen});
}
void Input::PointerMove(Vec2 screen) {
  queue_.push_back({RawEvent::Type::Move, screen});
}
void Input::PointerUp(Vec2 screen) {
  queue_.push_back({RawEvent::Type::Up, screen});
}

// Fills the event from the current press state, so position_, press_world_ and dragging_ must be
// up to date before the call. e.target stays the pressed object even when an ancestor handles the
// event.
void Input::Send(PointerKind kind, PointerEvent& e) {
  GameObject* target = pressed_.get();
  if (target == nullptr || !target->activeInHierarchy()) return;
  e.target = target;
  e.screenPosition = position_;
  e.position = engine_.camera().ScreenToWorldPoint(position_);
  e.pressPosition = press_world_;
  e.dragging = dragging_;
  GameObject* o = HandlerObject(target, kind);
  if (o == nullptr) return;
  for (Component* c : o->components()) {
    // Checked again for each component, since an earlier handler may have disabled it or
    // deactivated the object.
    if (!c->isActiveAndEnabled()) continue;
    auto* h = dynamic_cast<IPointerHandler*>(c);
    if (h == nullptr || !h->Handles(kind)) continue;
    engine_.RunGuarded("pointer handler", [&] {
      switch (kind) {
        case PointerKind::Down:
          h->OnPointerDown(e);
          break;
        case PointerKind::BeginDrag:
          h->OnBeginDrag(e);
          break;
        case PointerKind::Drag:
          h->OnDrag(e);
          break;
        case PointerKind::EndDrag:
          h->OnEndDrag(e);
          break;
        case PointerKind::Up:
          h->OnPointerUp(e);
          break;
        case PointerKind::Click:
          h->OnPointerClick(e);
          break;
      }
    });
  }
}

namespace {
template <class F>
void ForComponents(Engine& engine, GameObject* o, F&& f) {
  if (o == nullptr || !o->activeInHierarchy()) return;
  for (Component* c : o->components()) {
    if (c->isActiveAndEnabled()) f(c);
  }
  (void)engine;
}
}  // namespace

void Input::HandleDown(Vec2 screen) {
  held_ = true;
  down_this_frame_ = true;
  moved_ = false;
  dragging_ = false;
  position_ = screen;
  const Vec3 world = engine_.camera().ScreenToWorldPoint(screen);
  press_world_ = world;
  // The first drag delta is therefore measured from the press point.
  last_drag_world_ = world;
  GameObject* target = HitTest(world.xy());
  pressed_ = target;
  // Decided once per press; it governs the OnMouse callbacks until release, even if the collider
  // is disabled meanwhile.
  pressed_collider_ = target != nullptr && HasEnabledCollider(*target);
  if (target == nullptr) return;
  PointerEvent e;
  Send(PointerKind::Down, e);
  if (pressed_collider_) {
    // Reads pressed_ again because a Down handler may have destroyed the target.
    ForComponents(engine_, pressed_.get(), [this](Component* c) {
      engine_.RunGuarded("OnMouseDown", [c] { c->OnMouseDown(); });
    });
  }
}

// Sends one drag for all movement since the last one. A press at world x 0 followed by moves to 3
// and 8 in one frame gives a single delta of 8; reaching 10 in the next frame gives 2.
void Input::DeliverDrag() {
  moved_ = false;
  if (!pressed_.alive()) return;
  const Vec3 world = engine_.camera().ScreenToWorldPoint(position_);
  PointerEvent e;
  e.delta = world - last_drag_world_;
  last_drag_world_ = world;
  if (!dragging_) {
    dragging_ = true;
    PointerEvent begin = e;
    Send(PointerKind::BeginDrag, begin);
  }
  Send(PointerKind::Drag, e);
}

// The order is EndDrag, Up, Click, OnMouseUp, OnMouseUpAsButton. dragging_ is cleared only at the
// end, so a click that follows a drag still carries dragging as true.
void Input::HandleUp(Vec2 screen) {
  position_ = screen;
  held_ = false;
  up_this_frame_ = true;
  GameObject* target = pressed_.get();
  if (target != nullptr) {
    PointerEvent e;
    if (dragging_) {
      PointerEvent end;
      Send(PointerKind::EndDrag, end);
    }
    Send(PointerKind::Up, e);
    const Vec3 world = engine_.camera().ScreenToWorldPoint(screen);
    GameObject* over = HitTest(world.xy());
    if (over != nullptr && pressed_.alive()) {
      GameObject* press_click = HandlerObject(target, PointerKind::Click);
      // Compares the handling objects, not the objects hit: pressing one child of a button and
      // releasing over another still clicks the button.
      if (press_click != nullptr && press_click == HandlerObject(over, PointerKind::Click)) {
        PointerEvent click;
        Send(PointerKind::Click, click);
      }
    }
    if (pressed_collider_) {
      ForComponents(engine_, pressed_.get(), [this](Component* c) {
        engine_.RunGuarded("OnMouseUp", [c] { c->OnMouseUp(); });
      });
      // Stricter than Click: the release must hit the very object that was pressed.
      if (over == target) {
        ForComponents(engine_, pressed_.get(), [this](Component* c) {
          engine_.RunGuarded("OnMouseUpAsButton", [c] { c->OnMouseUpAsButton(); });
        });
      }
    }
  }
  // Cleared last, because Send and the OnMouse calls above read it.
  pressed_.reset();
  dragging_ = false;
  pressed_collider_ = false;
}

void Input::ProcessFrame() {
  down_this_frame_ = false;
  up_this_frame_ = false;
  // Taking the queue first leaves events queued by a handler for the next frame.
  std::vector<RawEvent> events = std::move(queue_);
  queue_.clear();
  for (const RawEvent& ev : events) {
    switch (ev.type) {
      case RawEvent::Type::Down:
        if (held_) HandleUp(position_);  // a lost release: close the previous press first
        HandleDown(ev.screen);
        break;
      case RawEvent::Type::Move:
        // Moves are only noted here, so several in one frame become one drag; a move to the same
        // position does not count.
        if (held_ && !(ev.screen == position_)) moved_ = true;
        position_ = ev.screen;
        break;
      case RawEvent::Type::Up:
        if (!held_) {
          position_ = ev.screen;
          break;
        }
        // Pending movement goes out before the release. A press at (10, 10) and a release at (30,
        // 10) with no move between still give BeginDrag and Drag before EndDrag.
        if (moved_ || !(ev.screen == position_)) {
          position_ = ev.screen;
          DeliverDrag();
        }
        HandleUp(ev.screen);
        break;
    }
  }
  if (held_ && moved_) DeliverDrag();
  // Sent every frame while held, even when the pointer rests.
  if (held_ && pressed_collider_) {
    ForComponents(engine_, pressed_.get(), [this](Component* c) {
      engine_.RunGuarded("OnMouseDrag", [c] { c->OnMouseDrag(); });
    });
  }
}

// ---- contacts ----

std::vector<BoxCollider2D*> Physics2D::OverlapPointAll(Vec2 world) const {
  std::vector<BoxCollider2D*> out;
  for (BoxCollider2D* c : engine_.FindObjectsOfType<BoxCollider2D>()) {
    if (c->enabled() && c->OverlapPoint(world)) out.push_back(c);
  }
  // Puts colliders found later in the tree walk first.
  std::reverse(out.begin(), out.end());
  return out;
}

void Physics2D::Remove(BoxCollider2D& collider) {
  std::vector<Contact> ended;
  // Contacts leave the list before any callback runs, so the callbacks cannot disturb this pass.
  // Only the other side is told of the exit.
  std::erase_if(contacts_, [&](const Contact& k) {
    const bool involved = k.a.get() == &collider || k.b.get() == &collider;
    if (involved) ended.push_back(k);
    return involved;
  });
  for (const Contact& k : ended) {
    BoxCollider2D* other = k.a.get() == &collider ? k.b.get() : k.a.get();
    if (other == nullptr || other->destroyed()) continue;
    for (Component* c : other->gameObject().components()) {
      engine_.RunGuarded("contact", [&] {
        k.trigger ? c->OnTriggerExit2D(collider) : c->OnCollisionExit2D(collider);
      });
    }
  }
}

void Physics2D::Step() {
  auto send = [this](BoxCollider2D* self, BoxCollider2D* other, bool trigger, bool enter) {
    if (self == nullptr || other == nullptr) return;
    for (Component* c : self->gameObject().components()) {
      engine_.RunGuarded("contact", [&] {
        if (trigger) {
          enter ? c->OnTriggerEnter2D(*other) : c->OnTriggerExit2D(*other);
        } else {
          enter ? c->OnCollisionEnter2D(*other) : c->OnCollisionExit2D(*other);
        }
      });
    }
  };
  std::vector<BoxCollider2D*> live;
  for (BoxCollider2D* c : engine_.FindObjectsOfType<BoxCollider2D>()) {
    if (c->enabled()) live.push_back(c);
  }
  std::vector<Rect> boxes;
  boxes.reserve(live.size());
  // Boxes are measured once, before any callback, so an object moved by an exit callback is
  // compared at its new place only in the next step.
  for (BoxCollider2D* c : live) boxes.push_back(c->WorldBox());

  auto active = [](const WeakRef<BoxCollider2D>& r) {
    BoxCollider2D* c = r.get();
    return c != nullptr && c->isActiveAndEnabled();
  };
  // The position in live is also the index into boxes; -1 means the collider is not taking part.
  auto index_of = [&](BoxCollider2D* c) -> std::ptrdiff_t {
    auto it = std::find(live.begin(), live.end(), c);
    return it == live.end() ? -1 : it - live.begin();
  };

  // Ends first: pairs that no longer overlap or lost a side.
  std::vector<Contact> ended;
  std::vector<Contact> kept;
  for (Contact& k : contacts_) {
    bool still = active(k.a) && active(k.b);
    if (still) {
      const auto ia = index_of(k.a.get()), ib = index_of(k.b.get());
      still = ia >= 0 && ib >= 0 && boxes[ia].Overlaps(boxes[ib]);
    }
    (still ? kept : ended).push_back(k);
  }
  // Stored before the exits are sent, so that a Remove made by a callback works on the new list.
  contacts_ = std::move(kept);
  for (Contact& k : ended) {
    send(k.a.get(), k.b.get(), k.trigger, false);
    send(k.b.get(), k.a.get(), k.trigger, false);
  }

  // Begins: overlapping pairs not yet in contact.
  std::vector<Contact> begun;
  for (std::size_t i = 0; i < live.size(); ++i) {
    for (std::size_t j = i + 1; j < live.size(); ++j) {
      // Colliders of one object never touch each other.
      if (&live[i]->gameObject() == &live[j]->gameObject()) continue;
      if (!boxes[i].Overlaps(boxes[j])) continue;
      const bool known = std::any_of(contacts_.begin(), contacts_.end(), [&](const Contact& k) {
        return (k.a.get() == live[i] && k.b.get() == live[j]) ||
               (k.a.get() == live[j] && k.b.get() == live[i]);
      });
      if (known) continue;
      // One trigger makes the pair a trigger contact. The kind is kept with the contact, so its
      // exit matches its enter even if isTrigger changes in between.
      Contact k{live[i], live[j], live[i]->isTrigger() || live[j]->isTrigger()};
      contacts_.push_back(k);
      begun.push_back(k);
    }
  }
  // Sent after the scan, so callbacks cannot change contacts_ while pairs are searched; each side
  // hears about the other.
  for (Contact& k : begun) {
    send(k.a.get(), k.b.get(), k.trigger, true);
    send(k.b.get(), k.a.get(), k.trigger, true);
  }
}

}  // namespace engine
