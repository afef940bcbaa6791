/*
 * Implements delayed tasks, named events and keyed object reuse on top of the engine's components
 * and coroutines. Delayed work waits in a routine of some component, so it depends on that
 * component as well as on the delay. The pool finds free objects by their inactive state:
 * collecting deactivates an object, and a later create with the same key picks it from the list
 * and activates it. Weak references are used wherever an object may die while it is still
 * recorded.
 */
#include "engine/scene_helpers.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace engine {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // With a null buffer the demangler allocates the result with malloc, so it is copied into the
  // string before the free below. On failure the raw type name is used, and freeing null does
  // nothing.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
  std::free(demangled);
  return name;
}

// ---- Timer ----

namespace {

// The engine-wide record of the timer's most recent component.
struct TimerRecord {
  WeakRef<Component> behaviour;
};

Routine RunLater(double delay, Timer::Task task) {
  co_await seconds(delay);
  // Calling an empty std::function would throw, so an empty task just ends the routine.
  if (task) task();
}

}  // namespace

RoutineHandle Timer::Schedule(Component* component, float delay, Task task) {
  if (component == nullptr) return {};
  Engine& engine = component->engine();
  engine.Service<TimerRecord>().behaviour = component;
  return component->StartCoroutine(RunLater(delay, std::move(task)));
}

Component* Timer::behaviour(Engine& engine) {
  auto* record = engine.FindService<TimerRecord>();
  return record ? record->behaviour.get() : nullptr;
}

// ---- EventManager ----

void EventManager::add_listener(const std::string& event_name, const event_handler& h) {
  dic[event_name].push_back(h);
}

void EventManager::remove_listener(const std::string& event_name, const event_handler& h) {
  auto it = dic.find(event_name);
  if (it == dic.end()) return;
  auto& list = it->second;
  // Searches from the back so that the newest of several equal registrations goes first. For {a,
  // b, a}, removing a leaves {a, b}.
  for (auto r = list.rbegin(); r != list.rend(); ++r) {
    if (*r == h) {
      // A reverse iterator's base() is one element further on, so next(r).base() points at the
      // element r refers to. The erase invalidates r, hence the break.
      list.erase(std::next(r).base());
      break;
    }
  }
  // has_listeners only checks that the name exists, so an empty list must not stay in the map.
  if (list.empty()) dic.erase(it);
}

void EventManager::dispatch_event(const std::string& event_name, const std::any& updata) {
  auto it = dic.find(event_name);
  if (it == dic.end()) return;
  // The copies share ownership of their callables, so a handler that removes itself stays alive
  // while it runs.
  const std::vector<event_handler> handlers = it->second;  // a handler may change the list
  for (const event_handler& h : handlers) {
    try {
      h(event_name, updata);
    } catch (const std::exception& e) {
      engine().Log("event handler of '" + event_name + "' threw: " + e.what());
    } catch (...) {
      engine().Log("event handler of '" + event_name + "' threw an unknown exception");
    }
  }
}

std::size_t EventManager::listener_count(const std::string& event_name) const {
  auto it = dic.find(event_name);
  return it == dic.end() ? 0 : it->second.size();
}

// ---- ObjectPool ----

GameObject* ObjectPool::CreateObject(const std::string& key, const Template& original) {
  return CreateObject(key, original, Vec3{}, 0.0f, nullptr, CoordinateSys::World);
}

GameObject* ObjectPool::CreateObject(const std::string& key, const Template& original,
                                     GameObject* parent, CoordinateSys coordinate) {
  // With World the object lands at the world origin even under a parent; with Local it lands at
  // the parent's origin.
  return CreateObject(key, original, Vec3{}, 0.0f, parent, coordinate);
}

GameObject* ObjectPool::CreateObject(const std::string& key, const Template& original,
                                     Vec3 position, float rotation, GameObject* parent,
                                     CoordinateSys coordinate) {
  GameObject* object = nullptr;
  auto it = cache.find(key);
  if (it != cache.end()) {
    // Objects destroyed elsewhere (e.g. with a list parent) cannot be reused; drop them.
    std::erase_if(it->second, [](const WeakRef<GameObject>& r) {
      GameObject* o = r.get();
      return o == nullptr || o->destroyed();
    });
    // The erase above left only live references, so they can be dereferenced without a null check.
    for (const WeakRef<GameObject>& r : it->second) {
      if (!r->activeInHierarchy()) {
        object = r.get();
        break;
      }
    }
  }
  if (object == nullptr) {
    object = engine().Instantiate(original, parent);
    if (object == nullptr) return nullptr;  // reported by Instantiate
    cache[key].push_back(WeakRef<GameObject>(object));
  } else {
    object->SetActive(true);
    if (parent != nullptr) object->SetParent(parent);
  }
  // Resetting comes after activation and parenting but before placement, so a position set by
  // ResetForPool is overwritten, and Local coordinates refer to the new parent.
  for (Component* c : object->components()) {
    if (auto* r = dynamic_cast<IResetable*>(c)) r->ResetForPool();
  }
  switch (coordinate) {
    case CoordinateSys::Local:
      object->SetLocalPosition(position);
      object->SetLocalRotation(rotation);
      break;
    case CoordinateSys::World:
      object->SetPosition(position);
      object->SetRotation(rotation);
      break;
    default:
      break;
  }
  return object;
}

namespace {

void ReturnToPool(GameObject* object) {
  if (object == nullptr || object->destroyed()) return;
  // Leaving the parent first keeps a pooled object from being destroyed along with it.
  object->SetParent(nullptr, true);
  object->SetActive(false);
}

Routine CollectLater(WeakRef<GameObject> object, double delay) {
  co_await seconds(delay);
  ReturnToPool(object.get());
}

}  // namespace

void ObjectPool::CollectObject(GameObject* object, float delay) {
  if (object == nullptr) return;
  if (delay == 0.0f) {
    ReturnToPool(object);
    return;
  }
  // The routine belongs to the pool, not the object, so deactivating the object does not cancel
  // it. The weak reference covers an object destroyed during the wait.
  StartCoroutine(CollectLater(WeakRef<GameObject>(object), delay));
}

void ObjectPool::Clear(const std::string& key) {
  auto it = cache.find(key);
  if (it == cache.end()) return;
  for (const WeakRef<GameObject>& r : it->second) {
    if (GameObject* o = r.get()) engine().Destroy(o);
  }
  cache.erase(it);
}

void ObjectPool::ClearAll() {
  // Clear erases map entries, which would invalidate a loop running over the map itself, so the
  // keys are copied first.
  std::vector<std::string> keys;
  for (const auto& [k, v] : cache) keys.push_back(k);
  for (const auto& k : keys) Clear(k);
}

std::vector<GameObject*> ObjectPool::Objects(const std::string& key) const {
  std::vector<GameObject*> out;
  auto it = cache.find(key);
  if (it == cache.end()) return out;
  for (const WeakRef<GameObject>& r : it->second) {
    if (GameObject* o = r.get(); o && !o->destroyed()) out.push_back(o);
  }
  return out;
}

// ---- DontDestory ----

void DontDestory::Start() {
  gameObject().DontDestroyOnLoad();
}

}  // namespace engine
