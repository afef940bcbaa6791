#pragma once

// The base of every behaviour attached to a scene object.
//
// Lifecycle, called by the engine (never call these yourself):
// - Awake: once, when the object is first active in the hierarchy (at AddComponent when it
//   already is; after the whole tree is built for Instantiate and scene builders).
// - OnEnable / OnDisable: each time the component becomes / stops being active and enabled.
// - Start: once, before the component's first Update (in the frame after it was enabled).
// - Update, then LateUpdate: once per frame while active and enabled.
// - OnDestroy: once, at the end of the frame in which it was destroyed (only if it woke).
// Pointer and contact callbacks are described in engine/input.h.
//
// An exception leaving a callback is caught and reported through Engine::Log; the frame goes on.

#include <memory>
#include <string>

#include "engine/routine.h"
#include "engine/weak.h"

namespace engine {

class Engine;
class GameObject;
class BoxCollider2D;
struct PointerEvent;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;
  Component& operator=(const Component&) = delete;

  // The owner object and its engine. A component not yet attached (inside its own
  // constructor) has neither: both throw std::logic_error then.
  GameObject& gameObject() const;
  Engine& engine() const;

  // Behaviour.enabled: a disabled component gets no Update and no pointer events; its
  // routines keep running (only deactivating the object or destroying the component stops them).
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  // True once the component was destroyed (it is freed at the end of the frame).
  bool destroyed() const { return destroyed_; }

  // Shortcuts to the object's components.
  template <class T>
  T* GetComponent() const;

  // Starts a routine owned by this component (see engine/routine.h). Starting on an object
  // that is inactive in the hierarchy, or on a destroyed component, is refused: it is reported
  // and the returned handle is empty.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(const RoutineHandle& handle);
  void StopAllCoroutines();

  // The scene singleton of type T in this component's engine (see engine/scene_helpers.h).
  template <class T>
  T& Instance() const {
    return T::Instance(engine());
  }

  // Makes a copy of this component for cloning an object tree (Template::Clone). The default
  // says "not cloneable"; derive from Cloneable<Derived> to get a member-wise copy.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

 protected:
  // A copy carries only the enabled flag; the owner is set when it is attached.
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // The application was paused (sent to the background) or resumed; see Engine::SetPaused.
  virtual void OnApplicationPause(bool /*paused*/) {}
  // The application is quitting; see Engine::Quit.
  virtual void OnApplicationQuit() {}

  // Pointer on an object with a BoxCollider2D (every component of that object gets them):
  // pressed on it, held (every frame while pressed), released (wherever the pointer is), and
  // released over the same object it was pressed on.
  virtual void OnMouseDown() {}
  virtual void OnMouseDrag() {}
  virtual void OnMouseUp() {}
  virtual void OnMouseUpAsButton() {}

  // Overlap of this object's BoxCollider2D with another one; see engine/input.h.
  virtual void OnCollisionEnter2D(BoxCollider2D& /*other*/) {}
  virtual void OnCollisionExit2D(BoxCollider2D& /*other*/) {}
  virtual void OnTriggerEnter2D(BoxCollider2D& /*other*/) {}
  virtual void OnTriggerExit2D(BoxCollider2D& /*other*/) {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class Input;
  friend class Physics2D;

  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabled_called_ = false;  // OnEnable ran and OnDisable not yet
  bool destroyed_ = false;
};

// Gives a component a member-wise Clone(); use as `class Foo : public Cloneable<Foo>`.
template <class Derived, class Base = Component>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }

 protected:
  Cloneable() = default;
  Cloneable(const Cloneable&) = default;
};

}  // namespace engine

// GameObject completes the API above (Component::GetComponent is defined there).
#include "engine/object.h"
