#pragma once

// Scene-wide plumbing: per-type singletons, one-shot delayed tasks, named events, the object
// pool and the component that keeps an object across scene changes.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/weak.h"

namespace engine {

// The readable full name of a type, e.g. "game::Controller".
std::string TypeName(const std::type_info& type);

// One live instance of a component type per running engine.
//
// Instance(engine): the registered instance while it exists (also during the callbacks of its
// own destruction, so that OnDestroy code can still unsubscribe from it); otherwise any
// live T in the scene tree (inactive objects too), which becomes the instance; otherwise a new
// root object "Singleton of " + TypeName(T) with a new T. A T that wakes registers itself
// (a later T takes over). A derived class that overrides Awake calls SceneSingleton<T>::Awake()
// first. The instance dies with its scene unless its object survives scene changes.
template <class T>
class SceneSingleton : public Component {
 public:
  static T& Instance(Engine& engine) {
    const std::type_index key(typeid(T));
    if (auto* c = engine.FindSingleton(key)) return static_cast<T&>(*c);
    if (T* found = engine.FindObjectOfType<T>(true)) {
      engine.SetSingleton(key, found);
      return *found;
    }
    GameObject* object = engine.CreateObject("Singleton of " + TypeName(typeid(T)));
    T* created = object->AddComponent<T>();
    engine.SetSingleton(key, created);
    return *created;
  }

  // The registered instance if there is one; never creates.
  static T* Existing(Engine& engine) {
    return static_cast<T*>(engine.FindSingleton(std::type_index(typeid(T))));
  }

 protected:
  void Awake() override { engine().SetSingleton(std::type_index(typeid(T)), this); }
};

// One-shot delayed tasks run as routines of a component.
class Timer {
 public:
  using Task = std::function<void()>;

  // Runs `task` once, `delay` seconds of game time later (0 = a later frame), as a routine of
  // `component`: if the component is destroyed or its object deactivated first, the task never
  // runs. Records the component as the engine's most recent timer behaviour. A null component
  // is refused (empty handle); one that cannot run routines is refused and reported (empty
  // handle). The handle can cancel.
  static RoutineHandle Schedule(Component* component, float delay, Task task);

  // The component most recently passed to Schedule in this engine (nullptr if none or gone).
  static Component* behaviour(Engine& engine);
};

// Named events with synchronous handlers.
class EventManager : public SceneSingleton<EventManager> {
 public:
  using Callback = std::function<void(const std::string& eventName, const std::any& payload)>;

  // A handler with an identity: copies of one handler are the same handler (equal), so the
  // one passed to add_listener can later be removed. Two handlers made separately from the
  // same callable are different handlers.
  class event_handler {
   public:
    event_handler() = default;
    event_handler(Callback fn)  // NOLINT: made from any callable
        : fn_(std::make_shared<Callback>(std::move(fn))) {}
    template <class F>
    requires std::is_invocable_v<F&, const std::string&, const std::any&> event_handler(
        F fn)  // NOLINT
        : fn_(std::make_shared<Callback>(std::move(fn))) {}

    void operator()(const std::string& name, const std::any& payload) const {
      if (fn_ && *fn_) (*fn_)(name, payload);
    }
    explicit operator bool() const { return fn_ && *fn_; }
    friend bool operator==(const event_handler& a, const event_handler& b) {
      return a.fn_ == b.fn_;
    }

   private:
    std::shared_ptr<Callback> fn_;
  };

  // Appends `h` to the handlers of the name (the same handler twice runs twice).
  void add_listener(const std::string& event_name, const event_handler& h);
  // Removes the last occurrence of `h`; a name left without handlers is removed. Unknown names
  // and handlers are ignored.
  void remove_listener(const std::string& event_name, const event_handler& h);
  // Calls the name's handlers in subscription order with (event_name, updata); returns after
  // they ran. The list is taken when the dispatch starts: handlers added or removed by a
  // handler take effect from the next dispatch. An exception of a handler is reported and the
  // remaining handlers still run.
  void dispatch_event(const std::string& event_name, const std::any& updata = {});

  bool has_listeners(const std::string& event_name) const { return dic.count(event_name) != 0; }
  std::size_t listener_count(const std::string& event_name) const;

 private:
  std::map<std::string, std::vector<event_handler>> dic;
};

// Implemented by components of pooled objects; called each time the pool hands the object out.
class IResetable {
 public:
  virtual ~IResetable() = default;
  virtual void ResetForPool() = 0;
};

enum class CoordinateSys : int { World = 0, Local = 1 };

// Reusable objects by key.
//
// CreateObject: reuses the first object of the key's list (creation order) that is not active
// in the hierarchy, activating it and, with a parent, moving it under the parent (world
// placement kept); otherwise instantiates the template (under the parent or at the root) and
// appends it to the list. Then every IResetable component gets ResetForPool() in component
// order, and the object is placed: Local sets local position and rotation, World sets world
// position and rotation, any other value places nothing. Objects of the list that were
// destroyed elsewhere are dropped from it.
class ObjectPool : public SceneSingleton<ObjectPool> {
 public:
  GameObject* CreateObject(const std::string& key, const Template& original);
  GameObject* CreateObject(const std::string& key, const Template& original, GameObject* parent,
                           CoordinateSys coordinate);
  GameObject* CreateObject(const std::string& key, const Template& original, Vec3 position,
                           float rotation, GameObject* parent, CoordinateSys coordinate);

  // Returns an object to the pool `delay` seconds later (0 = at once): it moves to the scene
  // root (world placement kept) and is deactivated; it stays in its list for reuse.
  void CollectObject(GameObject* object, float delay);

  // Destroys the key's objects and forgets the key; an unknown key is ignored.
  void Clear(const std::string& key);
  // Clear for every key present.
  void ClearAll();

  // The key's list (live objects only).
  std::vector<GameObject*> Objects(const std::string& key) const;

 private:
  std::map<std::string, std::vector<WeakRef<GameObject>>> cache;
};

// Keeps its object alive across scene changes from the moment it starts.
class DontDestory : public Cloneable<DontDestory> {
 public:
  WeakRef<GameObject> canvas;

 protected:
  void Start() override;
};

}  // namespace engine
