#pragma once

// The running world: frames, time, randomness, the scene tree, scenes and the registry.
//
// One frame (Tick):
//   1. time advances (game delta = real delta, capped at maximumDeltaTime, times timeScale);
//   2. frame services at FramePoint::BeforeInput (the HTTP poll, picture downloads): what
//      they complete is seen by this frame's updates and routines;
//   3. queued pointer events are routed (engine/input.h);
//   4. collider contacts begin and end (engine/input.h);
//   5. Start of every component enabled before this frame that has not started;
//   6. Update of every started, active and enabled component, in tree order;
//   7. routines whose wait is over resume (engine/routine.h);
//   8. LateUpdate;
//   9. frame services at FramePoint::AfterLateUpdate (tweens);
//  10. end of frame: due Destroy requests take effect (OnDisable, OnDestroy, then freeing);
//      then a requested scene change happens; then OnApplicationQuit if Quit was requested;
//  11. frame services at FramePoint::EndOfFrame (audio).
// Objects and components created during a frame take part from the next frame on (their
// Awake/OnEnable run at once). Tree changes during a traversal are safe: each phase walks a
// snapshot and skips what was destroyed or deactivated meanwhile.
//
// Frame services are the engine's own per-frame work: an ordered list owned by the engine,
// outside the scene tree (no hit test, tree walk or search by type ever meets them), run at
// the fixed points above, in the order they were added within one point.
//
// Nothing throws out of Tick: exceptions of callbacks, routines and services are reported
// through Log.

#include <any>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/weak.h"

namespace engine {

// A source of real (unscaled) time in seconds, monotonic.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;
};

// The machine's steady clock.
class SteadyClock : public Clock {
 public:
  SteadyClock() : start_(std::chrono::steady_clock::now()) {}
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// A clock that moves only when told; for tests. Engine::Frame() reads it, so
// `clock.Advance(0.5); engine.Frame();` is one frame of 0.5 s real time (and 0.5 s * timeScale
// of game time). Engine::Tick(dt) does both at once when the engine's clock is a FakeClock.
class FakeClock : public Clock {
 public:
  explicit FakeClock(double start = 0.0) : now_(start) {}
  double Now() const override { return now_; }
  void Advance(double seconds) { now_ += seconds; }
  void Set(double now) { now_ = now; }

 private:
  double now_;
};

// The engine's random generator; seedable so that game draws are reproducible in tests.
//
// A test can also script it: Script({4, 5, 0.25}) makes the next three draws of Range(int,
// int), Range(float, float) or value() return 4, 5 and 0.25 in that order, whichever of them
// takes each value (Range(int, int) rounds it to the nearest integer). A scripted value
// outside the range of the draw that takes it is clamped into that range (NaN counts as 0), so a
// draw never leaves its range. Once the script is used up the draws come from the generator again.
// NextU64 and generator() are never scripted.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0) : gen_(seed) {}
  void Seed(std::uint64_t seed) { gen_.seed(seed); }
  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1].
  float value();
  std::uint64_t NextU64() { return gen_(); }
  std::mt19937_64& generator() { return gen_; }

  // Appends values to the script (see above).
  void Script(std::initializer_list<double> values) { script_.insert(script_.end(), values); }
  void Script(const std::vector<double>& values) {
    script_.insert(script_.end(), values.begin(), values.end());
  }
  // Scripted values not drawn yet.
  std::size_t scripted() const { return script_.size(); }
  void ClearScript() { script_.clear(); }

 private:
  std::optional<double> NextScripted();

  std::mt19937_64 gen_;
  std::deque<double> script_;
};

// The points of a frame at which frame services get their turn (see the frame above).
enum class FramePoint {
  BeforeInput,
  AfterLateUpdate,
  EndOfFrame,
};

using FrameServiceId = std::uint64_t;

// Builds a scene: creates its root objects through the engine.
using SceneBuilder = std::function<void(Engine&)>;

// A scene load in progress (LoadSceneAsync). progress() goes from 0 to 0.9 while loading,
// stays at 0.9 while activation is held back, and is 1 with isDone() once the new scene is in.
class SceneLoad {
 public:
  const std::string& sceneName() const { return name_; }
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  // When false the load stops at 0.9 and the scene is not replaced until it is set to true.
  bool allowSceneActivation = true;

 private:
  friend class Engine;
  std::string name_;
  float progress_ = 0.0f;
  bool done_ = false;
  int frames_loaded_ = 0;
  int frames_needed_ = 1;
  long long requested_frame_ = 0;
};

struct EngineOptions {
  // The real-time source; nullptr = a SteadyClock owned by the engine. Not owned.
  Clock* clock = nullptr;
  // Seed of the random generator; unset = a random seed.
  std::optional<std::uint64_t> seed;
  // The application's version text.
  std::string version = "1.0.0";
  // The window size in pixels (for the camera).
  Vec2 windowSize{kCanvasWidth, kCanvasHeight};
  // The longest game delta of one frame, in seconds (a stall does not become a jump).
  double maximumDeltaTime = 1.0 / 3.0;
  // Receives diagnostics (errors of callbacks, refused operations). Default: standard error.
  std::function<void(std::string_view)> log;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- frames ----
  // One frame of `realDelta` seconds. With a FakeClock the clock is advanced by realDelta too.
  void Tick(double realDelta);
  // One frame whose delta is the time the clock moved since the previous frame.
  void Frame();
  // Runs frames until `keepGoing` returns false or Quit was requested.
  void Run(const std::function<bool()>& keepGoing);
  bool inFrame() const { return in_frame_; }

  // ---- time ----
  double time() const { return time_; }                   // game seconds since start
  double deltaTime() const { return delta_; }             // game delta of this frame
  double unscaledTime() const { return unscaled_time_; }  // real seconds since start (by frames)
  double unscaledDeltaTime() const { return unscaled_delta_; }
  double realtimeSinceStartup() const;  // the clock, now
  long long frameCount() const { return frame_; }
  double timeScale() const { return time_scale_; }
  void SetTimeScale(double scale) { time_scale_ = scale < 0 ? 0 : scale; }
  Clock& clock() const { return *clock_; }
  Random& random() { return random_; }

  // ---- objects ----
  // Creates an active object under `parent` (nullptr = a root of the current scene).
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  std::vector<GameObject*> roots() const;
  // An object by path from a root, "Canvas/Panel/Button" (a leading "/" is allowed). Inactive
  // objects are found too.
  GameObject* Find(std::string_view path) const;
  // The first active object with the tag, in tree order.
  GameObject* FindWithTag(std::string_view tag) const;
  // The first live component of type T in tree order (inactive objects only when asked).
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& r : roots_) {
      if (T* t = r->template GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& r : roots_) {
      for (T* t : r->template GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    }
    return out;
  }

  // Makes a new object tree from a template under `parent` (nullptr = a root). The whole tree
  // is built first, then it wakes (Awake, OnEnable). With worldPositionStays false the
  // template's local placement is kept under the parent. Returns nullptr (reported) for an
  // invalid template.
  GameObject* Instantiate(const Template& original, GameObject* parent = nullptr,
                          bool worldPositionStays = false);
  // The same, placed at a world position and rotation.
  GameObject* Instantiate(const Template& original, Vec3 position, float rotation,
                          GameObject* parent = nullptr);
  // Destroys an object (with its children and components) `delay` seconds of game time from
  // now, at the end of that frame; 0 = the end of the current frame (or of the next frame when
  // called outside a frame). Repeated requests keep the earliest. Null or dead: ignored.
  void Destroy(GameObject* object, double delay = 0.0);
  void Destroy(Component* component, double delay = 0.0);
  void DontDestroyOnLoad(GameObject* object);

  // ---- scenes ----
  // Registers a scene. Loading it in the background takes `loadFrames` frames (at least 1).
  void RegisterScene(std::string name, SceneBuilder builder, int loadFrames = 1);
  bool HasScene(std::string_view name) const;
  // Replaces the current scene at the end of the frame (or of the next frame when called
  // outside a frame): every root not marked to survive is destroyed, then the builder runs.
  // An unknown name is refused (reported, false).
  bool LoadScene(const std::string& name);
  // Loads in the background; poll the result. nullptr (reported) for an unknown name.
  std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
  // The name of the scene last loaded ("" before any).
  const std::string& activeScene() const { return active_scene_; }

  // ---- registry (lives as long as the engine, across scene changes) ----
  // The service of type T, created with T() on first use.
  template <class T>
  T& Service() {
    if (T* found = FindService<T>()) return *found;
    return EmplaceService<T>();
  }
  // Creates (or replaces) the service of type T.
  template <class T, class... Args>
  T& EmplaceService(Args&&... args) {
    auto p = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *p;
    services_[std::type_index(typeid(T))] = std::move(p);
    return ref;
  }
  template <class T>
  T* FindService() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  void RemoveService() {
    services_.erase(std::type_index(typeid(T)));
  }

  // ---- frame services ----
  // Adds a service that gets a turn at `point` of every frame, from the next time that point
  // comes (within a point, services run in the order they were added). Names are unique: a
  // second service of a name is refused (reported, 0). Returns the id that removes it.
  FrameServiceId AddFrameService(std::string name, FramePoint point, std::function<void()> turn);
  // Removes a service (it gets no more turns, even later in the current point); unknown ids
  // are ignored.
  void RemoveFrameService(FrameServiceId id);
  bool HasFrameService(std::string_view name) const;
  // The services' names in the order they get their turns in a frame.
  std::vector<std::string> frameServices() const;

  // The registered scene singleton of a type (see SceneSingleton), or nullptr.
  Component* FindSingleton(std::type_index type) const;
  void SetSingleton(std::type_index type, Component* instance);

  // ---- application ----
  // Asks the application to quit: quitRequested() becomes true and every active component
  // gets OnApplicationQuit once (at the end of the current frame, or at once outside a frame).
  void Quit();
  bool quitRequested() const { return quit_requested_; }
  // Sends OnApplicationPause(paused) to every active component when the state changes.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  const std::string& version() const { return version_; }

  Input& input() { return input_; }
  const Input& input() const { return input_; }
  Camera& camera() { return camera_; }
  const Camera& camera() const { return camera_; }
  Physics2D& physics() { return physics_; }

  // Reports a diagnostic line.
  void Log(std::string_view message) const;

  // ---- used by components and objects ----
  RoutineHandle StartRoutine(Component& owner, Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopRoutines(Component& owner);
  // Resumes the routines whose wait is over (phase 6 of the frame).
  void RunRoutines();
  // The number of live top-level routines (for diagnostics and tests).
  std::size_t routineCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Input;
  friend class Physics2D;

  struct SceneEntry {
    SceneBuilder builder;
    int loadFrames = 1;
  };
  struct PendingDestroy {
    WeakRef<Object> target;
    GameObject* object = nullptr;
    Component* component = nullptr;
    double due = 0.0;
  };

  void EndOfFrame();
  void FlushDestroys(bool all);
  void DestroyNow(std::vector<GameObject*> objects, std::vector<Component*> components);
  void ReplaceScene(const std::string& name);
  void BroadcastQuit();
  void AddRoot(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> TakeRoot(GameObject* object);
  std::unique_ptr<GameObject> CloneTree(const GameObject& prototype);
  // Brings the lifecycle of an object's subtree (or of one component) in line with its
  // active state: Awake, OnEnable or OnDisable as needed; routines of inactive objects stop.
  void Wake(GameObject& object);
  void WakeComponent(Component& component);
  void RunFrame(double realDelta);
  void RunFrameServices(FramePoint point);
  void ProcessLoads();
  void RunGuarded(const char* what, const std::function<void()>& fn) const;
  void CollectComponents(std::vector<Component*>& out) const;
  void ResumeRoutine(const std::shared_ptr<detail::RoutineState>& state,
                     detail::PromiseBase* at = nullptr);
  void FreeRoutine(detail::RoutineState& state);

  std::unique_ptr<Clock> owned_clock_;
  Clock* clock_;
  FakeClock* fake_clock_ = nullptr;
  Random random_;
  std::string version_;
  double maximum_delta_;
  std::function<void(std::string_view)> log_;

  double time_ = 0.0;
  double delta_ = 0.0;
  double unscaled_time_ = 0.0;
  double unscaled_delta_ = 0.0;
  double time_scale_ = 1.0;
  double last_clock_ = 0.0;
  long long frame_ = 0;
  bool in_frame_ = false;
  int build_depth_ = 0;  // > 0 while a scene or a template is being built: no lifecycle calls

  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<PendingDestroy> pending_destroy_;

  std::map<std::string, SceneEntry, std::less<>> scenes_;
  std::string active_scene_;
  std::optional<std::string> requested_scene_;
  std::vector<std::shared_ptr<SceneLoad>> loads_;

  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::unordered_map<std::type_index, WeakRef<Component>> singletons_;

  std::vector<std::shared_ptr<detail::RoutineState>> routines_;

  struct FrameService {
    FrameServiceId id = 0;
    std::string name;
    FramePoint point = FramePoint::BeforeInput;
    std::function<void()> turn;
  };
  std::vector<FrameService> frame_services_;
  std::vector<FrameServiceId> frame_service_ids_;
  FrameServiceId next_frame_service_ = 1;

  bool quit_requested_ = false;
  bool quit_broadcast_ = false;
  bool paused_ = false;

  Camera camera_;
  Input input_;
  Physics2D physics_;
  bool tearing_down_ = false;
};

}  // namespace engine
