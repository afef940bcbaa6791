#pragma once

// Pointer input, the main camera and 2D box colliders.
//
// Screen coordinates are window pixels with the origin at the top-left corner and y growing
// downwards (as the window system reports them). The camera maps the 1080 x 1920 canvas into
// the window with one uniform scale and centres it (letterbox bars on the longer side); world
// coordinates are canvas pixels around the canvas centre, y up (engine/math.h).
//
// Pointer routing: the application feeds raw pointer events (PointerDown/Move/Up) at any time;
// they are handled at the start of the next frame. The target of a press is the topmost object
// under the pointer, in drawing order (later siblings above earlier ones, children above their
// parent, later roots above earlier ones), among the objects active in the hierarchy that have
//   - an enabled BoxCollider2D containing the point, or
//   - an enabled component implementing IPointerHandler whose RaycastTarget() is true, with the
//     point inside the object's world rect.
// Ancestors with clipChildren() hide the parts of descendants outside their rect, and
// ancestors with a mask (IMask, engine/render.h) those the mask hides.
// IPointerHandler events go to the nearest handler on the target or its ancestors whose
// Handles(kind) is true (a label over a button lets the button take the click). Collider
// targets also get the Component::OnMouse* callbacks on all their components.
// Sequence: press -> (begin drag, then drag once per frame while the pointer moved) ->
// release (end drag if dragging) -> click when released over the pressed target.

#include <memory>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/weak.h"

namespace engine {

class Engine;
class GameObject;

struct PointerEvent {
  Vec2 screenPosition;  // window pixels
  Vec3 position;        // world (canvas pixels)
  Vec3 pressPosition;   // world position of the press
  Vec3 delta;           // world movement since the previous drag event
  bool dragging = false;
  GameObject* target = nullptr;  // the object hit by the press
};

enum class PointerKind { Down, BeginDrag, Drag, EndDrag, Up, Click };

// Implemented by components that take pointer input (buttons, sliders, scroll lists...).
class IPointerHandler {
 public:
  virtual ~IPointerHandler() = default;
  // Whether the object can be hit at all (a hit object blocks what lies below it).
  virtual bool RaycastTarget() const { return true; }
  // Whether this handler takes events of this kind; if not, they go up to the ancestors.
  virtual bool Handles(PointerKind /*kind*/) const { return true; }
  virtual void OnPointerDown(PointerEvent& /*e*/) {}
  virtual void OnBeginDrag(PointerEvent& /*e*/) {}
  virtual void OnDrag(PointerEvent& /*e*/) {}
  virtual void OnEndDrag(PointerEvent& /*e*/) {}
  virtual void OnPointerUp(PointerEvent& /*e*/) {}
  virtual void OnPointerClick(PointerEvent& /*e*/) {}
};

// The main camera: window size, canvas scale and letterbox.
class Camera {
 public:
  Camera() = default;

  void SetWindowSize(Vec2 windowPixels);
  Vec2 windowSize() const { return window_; }
  // Window pixels per canvas pixel.
  float scale() const;
  // The canvas area inside the window, in window pixels (x, y = top-left corner here).
  Rect viewport() const;

  Vec3 ScreenToWorldPoint(Vec2 screen) const;
  Vec2 WorldToScreenPoint(Vec3 world) const;

 private:
  Vec2 window_{kCanvasWidth, kCanvasHeight};
};

// A 2D box collider. Its box is `size` (zero = the object's rect size) times the world scale,
// centred on the world position plus `offset` times the world scale.
//
// Contacts: every frame (before the updates) each pair of enabled colliders on different
// objects active in the hierarchy is tested for overlap. A pair that starts to overlap gets
// OnTriggerEnter2D when either collider is a trigger, otherwise OnCollisionEnter2D, on every
// component of both objects (each is told the other collider); a pair that stops overlapping,
// or in which a collider was disabled, deactivated or destroyed, gets the matching Exit on the
// sides that still exist.
class BoxCollider2D : public Cloneable<BoxCollider2D> {
 public:
  BoxCollider2D() = default;
  explicit BoxCollider2D(Vec2 size, Vec2 offset = {}, bool trigger = false)
      : size_(size), offset_(offset), trigger_(trigger) {}

  Vec2 size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; }
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o) { offset_ = o; }
  bool isTrigger() const { return trigger_; }
  void SetTrigger(bool t) { trigger_ = t; }

  // The box in world coordinates.
  Rect WorldBox() const;
  bool OverlapPoint(Vec2 world) const { return WorldBox().Contains(world); }

 private:
  Vec2 size_{};
  Vec2 offset_{};
  bool trigger_ = false;
};

// The pointer state of one engine: raw events in, routed events out.
class Input {
 public:
  explicit Input(Engine& engine) : engine_(engine) {}

  // Raw events from the window (screen coordinates).
  void PointerDown(Vec2 screen);
  void PointerMove(Vec2 screen);
  void PointerUp(Vec2 screen);

  // Polling, valid during a frame: the pointer position (screen), held, pressed this frame,
  // released this frame. Button 0 is the only button.
  Vec2 mousePosition() const { return position_; }
  bool GetMouseButton(int button = 0) const { return button == 0 && held_; }
  bool GetMouseButtonDown(int button = 0) const { return button == 0 && down_this_frame_; }
  bool GetMouseButtonUp(int button = 0) const { return button == 0 && up_this_frame_; }

  // The topmost pointer target at a world point, or nullptr.
  GameObject* HitTest(Vec2 world) const;
  // The object the current press went to, if it still exists.
  GameObject* pressedObject() const { return pressed_.get(); }

  // Handles the queued events; called by the engine at the start of each frame.
  void ProcessFrame();

 private:
  struct RawEvent {
    enum class Type { Down, Move, Up } type;
    Vec2 screen;
  };
  void HandleDown(Vec2 screen);
  void HandleUp(Vec2 screen);
  void DeliverDrag();
  void Send(PointerKind kind, PointerEvent& e);

  Engine& engine_;
  std::vector<RawEvent> queue_;
  Vec2 position_{};
  bool held_ = false;
  bool down_this_frame_ = false;
  bool up_this_frame_ = false;
  bool moved_ = false;
  bool dragging_ = false;
  bool pressed_collider_ = false;
  Vec3 press_world_{};
  Vec3 last_drag_world_{};
  WeakRef<GameObject> pressed_;
};

// The overlap tests between colliders, run by the engine once per frame.
class Physics2D {
 public:
  explicit Physics2D(Engine& engine) : engine_(engine) {}
  void Step();
  // Ends the contacts of a collider that is going away (the other sides get their Exit).
  void Remove(BoxCollider2D& collider);
  // Colliders whose boxes contain the point, topmost first.
  std::vector<BoxCollider2D*> OverlapPointAll(Vec2 world) const;

 private:
  struct Contact {
    WeakRef<BoxCollider2D> a;
    WeakRef<BoxCollider2D> b;
    bool trigger = false;
  };
  Engine& engine_;
  std::vector<Contact> contacts_;
};

}  // namespace engine
