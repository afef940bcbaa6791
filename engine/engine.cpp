/*
 * Runs the frame loop and owns the object tree, the queued destroys, the scenes and the callbacks
 * that components receive. A frame advances the clocks, handles input and contacts, then runs
 * Start, Update, routines and LateUpdate over one snapshot of components. Destroys, scene changes
 * and the quit broadcast wait for the end of the frame, so objects do not vanish under a running
 * callback. Flags on each component record which callbacks it has had, and WakeComponent and
 * DestroyNow use them to avoid repeats. While build_depth_ is above zero nothing wakes, so trees
 * can be completed first.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unordered_set>

namespace engine {

// ---- Random ----

std::optional<double> Random::NextScripted() {
  if (script_.empty()) return std::nullopt;
  const double v = script_.front();
  script_.pop_front();
  // NaN has no place in a range and would pass through the clamps in Range, so it counts as 0.
  return std::isnan(v) ? 0.0 : v;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (std::optional<double> v = NextScripted()) {
    // The highest allowed result, computed in double so that the subtraction cannot overflow an
    // int. For Range(0, 10) a scripted 12 gives 9, and 2.5 rounds to 3.
    const double top = maxExclusive <= minInclusive ? minInclusive : maxExclusive - 1.0;
    return static_cast<int>(std::llround(std::clamp(*v, double(minInclusive), top)));
  }
  // Checked after the script, so an empty range still uses up a scripted value but draws nothing
  // from the generator.
  if (maxExclusive <= minInclusive) return minInclusive;
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (std::optional<double> v = NextScripted()) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::clamp(static_cast<float>(*v), minInclusive, maxInclusive);
  }
  if (maxInclusive <= minInclusive) return minInclusive;
  // Shifting 64 bits right by 11 leaves 53, the precision of a double, so u lies in [0, 1). The
  // cast to float can still round up to maxInclusive.
  const double u = static_cast<double>(gen_() >> 11) / static_cast<double>(1ull << 53);
  return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * u);
}

float Random::value() {
  return Range(0.0f, 1.0f);
}

// ---- Engine ----

Engine::Engine(EngineOptions options)
    : owned_clock_(options.clock ? nullptr : std::make_unique<SteadyClock>()),
      clock_(options.clock ? options.clock : owned_clock_.get()),
      fake_clock_(dynamic_cast<FakeClock*>(clock_)),
      random_(options.seed ? *options.seed : std::random_device{}()),
      version_(std::move(options.version)),
      maximum_delta_(options.maximumDeltaTime > 0 ? options.maximumDeltaTime : 1.0 / 3.0),
      log_(std::move(options.log)),
      input_(*this),
      physics_(*this) {
  camera_.SetWindowSize(options.windowSize);
  // Starting point for the first Frame, which would otherwise count all the time the clock showed
  // before this engine existed.
  last_clock_ = clock_->Now();
}

Engine::~Engine() {
  tearing_down_ = true;
  for (auto& s : routines_) {
    s->running = 0;
    FreeRoutine(*s);
  }
  routines_.clear();
  pending_destroy_.clear();
  // Callbacks of the last objects may create new ones; those go without callbacks.
  for (int round = 0; round < 4 && !roots_.empty(); ++round) {
    // A copy of the pointers, since DestroyNow erases from roots_ as it frees them.
    std::vector<GameObject*> all;
    for (auto& r : roots_) all.push_back(r.get());
    DestroyNow(all, {});
  }
  // Releases routines that the callbacks above started.
  for (auto& s : routines_) {
    s->running = 0;
    FreeRoutine(*s);
  }
  roots_.clear();
  routines_.clear();
  // Cleared last, so that the OnDisable and OnDestroy callbacks above still find singletons and
  // services.
  singletons_.clear();
  services_.clear();
}

void Engine::Log(std::string_view message) const {
  if (log_) {
    log_(message);
  } else {
    std::cerr << "[engine] " << message << '\n';
  }
}

void Engine::RunGuarded(const char* what, const std::function<void()>& fn) const {
  try {
    fn();
  } catch (const std::exception& e) {
    Log(std::string(what) + " threw: " + e.what());
  } catch (...) {
    Log(std::string(what) + " threw an unknown exception");
  }
}

double Engine::realtimeSinceStartup() const {
  return clock_->Now();
}

void Engine::Tick(double realDelta) {
  if (in_frame_) {
    Log("Tick called inside a frame; ignored");
    return;
  }
  if (!(realDelta >= 0)) realDelta = 0;  // also rejects NaN
  // The fake clock moves before the frame, so RunFrame stores the advanced time and callbacks read
  // it. With another clock, only the passed delta counts.
  if (fake_clock_) fake_clock_->Advance(realDelta);
  RunFrame(realDelta);
}

void Engine::Frame() {
  if (in_frame_) {
    Log("Frame called inside a frame; ignored");
    return;
  }
  // Measured from the start of the previous frame, so time spent inside that frame is included.
  double dt = clock_->Now() - last_clock_;
  if (!(dt >= 0)) dt = 0;
  RunFrame(dt);
}

void Engine::Run(const std::function<bool()>& keepGoing) {
  while (!quit_requested_ && keepGoing()) Frame();
}

void Engine::CollectComponents(std::vector<Component*>& out) const {
  // Iterative pre-order walk over the active part of the tree.
  std::vector<const GameObject*> stack;
  // Pushed in reverse, so that the first root is popped first; children are pushed the same way
  // below.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    // Skipping an object here also skips its whole subtree, as its children are never pushed.
    // Disabled components of active objects are still collected, so callers must check them.
    if (!o->active_self_ || o->destroyed_ || !o->in_world_) continue;
    for (const auto& c : o->components_) {
      if (!c->destroyed_) out.push_back(c.get());
    }
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
      stack.push_back(it->get());
    }
  }
}

void Engine::RunFrame(double realDelta) {
  last_clock_ = clock_->Now();
  in_frame_ = true;
  ++frame_;
  unscaled_delta_ = realDelta;
  unscaled_time_ += realDelta;
  // The cap and the time scale touch game time only: a real delta of 2 s with a cap of 1/3 and
  // scale 0.5 adds about 0.167 to time_, but 2 to unscaled_time_.
  delta_ = std::min(realDelta, maximum_delta_) * time_scale_;
  time_ += delta_;

  RunFrameServices(FramePoint::BeforeInput);
  RunGuarded("pointer input", [this] { input_.ProcessFrame(); });
  RunGuarded("contacts", [this] { physics_.Step(); });

  // Taken after input and contacts, so objects they create can start in this frame, while those
  // created from here on wait for the next one. The raw pointers last through LateUpdate because
  // Destroy only queues and the queue is flushed in EndOfFrame.
  std::vector<Component*> snapshot;
  CollectComponents(snapshot);
  // A separate pass, so that each Start in the snapshot has had its turn before the first Update.
  for (Component* c : snapshot) {
    if (c->destroyed_ || c->started_ || !c->enabled_called_) continue;
    c->started_ = true;
    RunGuarded("Start", [c] { c->Start(); });
  }
  for (Component* c : snapshot) {
    // Checked again for each component, because an earlier Update may have disabled or destroyed
    // this one.
    if (!c->started_ || !c->enabled_called_ || c->destroyed_) continue;
    RunGuarded("Update", [c] { c->Update(); });
  }
  RunRoutines();
  for (Component* c : snapshot) {
    if (!c->started_ || !c->enabled_called_ || c->destroyed_) continue;
    RunGuarded("LateUpdate", [c] { c->LateUpdate(); });
  }
  RunFrameServices(FramePoint::AfterLateUpdate);
  // Comes before the last services, which therefore see the tree after destroys and scene changes.
  EndOfFrame();
  RunFrameServices(FramePoint::EndOfFrame);
  in_frame_ = false;
}

// ---- frame services ----

FrameServiceId Engine::AddFrameService(std::string name, FramePoint point,
                                       std::function<void()> turn) {
  if (HasFrameService(name)) {
    Log("AddFrameService: a service named '" + name + "' exists already");
    // The id 0 tells the caller that nothing was added; the existing service stays as it is.
    return 0;
  }
  const FrameServiceId id = next_frame_service_++;
  // Kept sorted by point; a new service goes after the others of its point.
  auto at = std::find_if(frame_services_.begin(), frame_services_.end(),
                         [point](const FrameService& s) { return s.point > point; });
  frame_services_.insert(at, FrameService{id, std::move(name), point, std::move(turn)});
  return id;
}

void Engine::RemoveFrameService(FrameServiceId id) {
  std::erase_if(frame_services_, [id](const FrameService& s) { return s.id == id; });
}

bool Engine::HasFrameService(std::string_view name) const {
  return std::any_of(frame_services_.begin(), frame_services_.end(),
                     [name](const FrameService& s) { return s.name == name; });
}

std::vector<std::string> Engine::frameServices() const {
  std::vector<std::string> out;
  for (const auto& s : frame_services_) out.push_back(s.name);
  return out;
}

void Engine::RunFrameServices(FramePoint point) {
  // Ids rather than iterators, because a turn may add or remove services and so move the elements.
  // A service added to this point during the loop first runs the next time the point is reached.
  std::vector<FrameServiceId>& ids = frame_service_ids_;  // reused: no allocation per frame
  ids.clear();
  for (const auto& s : frame_services_) {
    if (s.point == point) ids.push_back(s.id);
  }
  for (FrameServiceId id : ids) {
    auto it = std::find_if(frame_services_.begin(), frame_services_.end(),
                           [id](const FrameService& s) { return s.id == id; });
    // Removed by an earlier turn, or registered without a function.
    if (it == frame_services_.end() || !it->turn) continue;
    // Copies: the turn may remove its own service.
    const std::string name = it->name;
    const std::function<void()> turn = it->turn;
    try {
      turn();
    } catch (const std::exception& e) {
      Log("frame service '" + name + "' threw: " + e.what());
    } catch (...) {
      Log("frame service '" + name + "' threw an unknown exception");
    }
  }
}

void Engine::EndOfFrame() {
  // Destroys go first, so objects already due are gone before a new scene is built.
  FlushDestroys(false);
  if (requested_scene_) {
    std::string name = std::move(*requested_scene_);
    // Cleared before the scene is replaced, so a LoadScene call made by the builder or by a
    // callback is kept for the next frame instead of being wiped.
    requested_scene_.reset();
    ReplaceScene(name);
  }
  ProcessLoads();
  if (quit_requested_) BroadcastQuit();
}

// ---- objects ----

void Engine::AddRoot(std::unique_ptr<GameObject> object) {
  object->parent_ = nullptr;
  roots_.push_back(std::move(object));
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  if (parent) return parent->CreateChild(std::move(name));
  auto o = std::make_unique<GameObject>(*this, std::move(name));
  // Without this flag CollectComponents would pass the object by.
  o->in_world_ = true;
  GameObject* raw = o.get();
  AddRoot(std::move(o));
  return raw;
}

std::vector<GameObject*> Engine::roots() const {
  std::vector<GameObject*> out;
  for (const auto& r : roots_) out.push_back(r.get());
  return out;
}

GameObject* Engine::Find(std::string_view path) const {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  const std::size_t slash = path.find('/');
  // "/Canvas/Panel/Icon" gives the first name "Canvas", and "Panel/Icon" is looked up below that
  // root.
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->name_ != first || r->destroyed_) continue;
    if (slash == std::string_view::npos) return r.get();
    // Roots may share a name, so a miss below one goes on to the next.
    if (GameObject* found = r->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  std::vector<const GameObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    const GameObject* o = stack.back();
    stack.pop_back();
    // An inactive object hides its descendants too, even those with the right tag. Among active
    // ones the first in tree order wins.
    if (!o->activeInHierarchy()) continue;
    if (o->tag_ == tag) return const_cast<GameObject*>(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
      stack.push_back(it->get());
    }
  }
  return nullptr;
}

void Engine::Wake(GameObject& object) {
  // The code that raised the counter wakes the finished tree itself after lowering it.
  if (build_depth_ > 0) return;
  for (Component* c : object.components()) WakeComponent(*c);
  for (GameObject* child : object.children()) Wake(*child);
}

// Brings a component's callbacks in line with its present state, so it can be called after any
// change: when the flags already match, no callback runs. An active object leads to Awake once and
// then OnEnable or OnDisable; an inactive one leads to OnDisable if it is owed, and to stopped
// routines.
void Engine::WakeComponent(Component& c) {
  if (build_depth_ > 0 || c.destroyed_ || c.object_ == nullptr) return;
  GameObject& o = *c.object_;
  if (o.activeInHierarchy()) {
    if (!c.awoken_) {
      // Set before the call, so that waking the same component again from inside Awake does not
      // repeat it.
      c.awoken_ = true;
      RunGuarded("Awake", [&c] { c.Awake(); });
    }
    // Awake may have disabled or destroyed the component or deactivated its object, so the
    // conditions are tested again.
    if (c.enabled_ && !c.enabled_called_ && !c.destroyed_ && o.activeInHierarchy()) {
      c.enabled_called_ = true;
      RunGuarded("OnEnable", [&c] { c.OnEnable(); });
    } else if (!c.enabled_ && c.enabled_called_) {
      c.enabled_called_ = false;
      RunGuarded("OnDisable", [&c] { c.OnDisable(); });
    }
  } else {
    if (c.enabled_called_) {
      c.enabled_called_ = false;
      RunGuarded("OnDisable", [&c] { c.OnDisable(); });
    }
    StopRoutines(c);
  }
}

// Copies an object and its descendants into a detached tree. Instantiate then links it to a parent
// or the roots, marks it as in the world and wakes it. Destroyed components and children are left
// out, and a component whose Clone returns null is reported and skipped while the rest is copied.
std::unique_ptr<GameObject> Engine::CloneTree(const GameObject& p) {
  auto o = std::make_unique<GameObject>(*this, p.name_);
  o->tag_ = p.tag_;
  o->active_self_ = p.active_self_;
  o->local_position_ = p.local_position_;
  o->local_rotation_ = p.local_rotation_;
  o->local_scale_ = p.local_scale_;
  o->size_ = p.size_;
  o->pivot_ = p.pivot_;
  o->clip_children_ = p.clip_children_;
  for (const auto& c : p.components_) {
    if (c->destroyed_) continue;
    std::unique_ptr<Component> copy = c->Clone();
    if (!copy) {
      const Component& original = *c;
      Log("Instantiate: a component of '" + p.path() + "' cannot be cloned and is left out (" +
          typeid(original).name() + ")");
      continue;
    }
    o->Attach(std::move(copy));
  }
  for (const auto& child : p.children_) {
    if (child->destroyed_) continue;
    auto copy = CloneTree(*child);
    copy->parent_ = o.get();
    o->children_.push_back(std::move(copy));
  }
  return o;
}

GameObject* Engine::Instantiate(const Template& original, GameObject* parent,
                                bool worldPositionStays) {
  if (!original.valid()) {
    Log("Instantiate: the template '" + original.name() + "' is empty or its prototype is gone");
    return nullptr;
  }
  if (parent != nullptr && parent->destroyed_) {
    Log("Instantiate: the parent '" + parent->path() + "' is destroyed");
    return nullptr;
  }
  std::unique_ptr<GameObject> o;
  if (original.builder()) {
    o = std::make_unique<GameObject>(*this, original.name());
    GameObject& root = *o;
    // If the builder throws, the error is logged and the object goes on with whatever was built up
    // to then.
    RunGuarded("template builder", [&] { original.builder()(root); });
  } else {
    o = CloneTree(*original.prototype());
  }
  GameObject* raw = o.get();
  // Read before linking, while the object has no parent and its local placement is also its world
  // placement.
  const Vec3 pos = o->local_position_;
  const float rot = o->local_rotation_;
  const Vec3 scale = o->local_scale_;
  o->parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(o));
  } else {
    AddRoot(std::move(o));
  }
  std::vector<GameObject*> stack{raw};
  // A copy placed under a parent outside the world stays outside it as well, along with its whole
  // subtree.
  const bool in_world = parent ? parent->in_world_ : true;
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->in_world_ = in_world;
    for (auto& ch : g->children_) stack.push_back(ch.get());
  }
  if (parent && worldPositionStays) {
    raw->SetPosition(pos);
    raw->SetRotation(rot);
    const Vec3 ps = parent->lossyScale();
    // Divides out the parent's scale: a template scale of 2 under a parent scale of 4 becomes 0.5.
    // On an axis where the parent is 0 the template's value is kept, to avoid dividing by zero.
    raw->local_scale_ = {ps.x == 0 ? scale.x : scale.x / ps.x, ps.y == 0 ? scale.y : scale.y / ps.y,
                         ps.z == 0 ? scale.z : scale.z / ps.z};
  }
  Wake(*raw);
  return raw;
}

GameObject* Engine::Instantiate(const Template& original, Vec3 position, float rotation,
                                GameObject* parent) {
  // Placed before it wakes, so Awake and OnEnable see the final placement.
  ++build_depth_;
  GameObject* o = Instantiate(original, parent, false);
  if (o) {
    o->SetPosition(position);
    o->SetRotation(rotation);
  }
  --build_depth_;
  // Still does nothing if an outer build is under way; that build wakes the object later.
  if (o) Wake(*o);
  return o;
}

void Engine::Destroy(GameObject* object, double delay) {
  if (object == nullptr || object->destroyed_) return;
  // Due in game time, so a delay stretches with the time scale and stands still at scale 0.
  // Negative and NaN delays count as 0.
  const double due = time_ + (delay > 0 ? delay : 0);
  for (auto& p : pending_destroy_) {
    // The liveness test matters because a new object can get the address of a freed one, and must
    // not be taken for the old entry's target.
    if (p.object == object && p.target.alive()) {
      // The earlier time wins: an object due at 5 and destroyed again for 3 goes at 3, and a later
      // request cannot postpone it.
      p.due = std::min(p.due, due);
      return;
    }
  }
  pending_destroy_.push_back({WeakRef<Object>(object), object, nullptr, due});
}

void Engine::Destroy(Component* component, double delay) {
  if (component == nullptr || component->destroyed_ || component->object_ == nullptr) return;
  const double due = time_ + (delay > 0 ? delay : 0);
  for (auto& p : pending_destroy_) {
    if (p.component == component && p.target.alive()) {
      p.due = std::min(p.due, due);
      return;
    }
  }
  // The weak reference lets FlushDestroys drop the entry if the component was freed earlier, for
  // example along with its object.
  pending_destroy_.push_back({WeakRef<Object>(component), nullptr, component, due});
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (object) object->DontDestroyOnLoad();
}

void Engine::FlushDestroys(bool all) {
  // Callbacks of destroyed objects may destroy more; a few rounds settle that, the rest waits
  // for the next frame.
  for (int round = 0; round < 8; ++round) {
    std::vector<GameObject*> objects;
    std::vector<Component*> components;
    std::vector<PendingDestroy> keep;
    for (auto& p : pending_destroy_) {
      if (!p.target.alive()) continue;
      if (all || p.due <= time_) {
        if (p.object) objects.push_back(p.object);
        if (p.component) components.push_back(p.component);
      } else {
        keep.push_back(p);
      }
    }
    // Stored before DestroyNow runs, so that destroys queued by its callbacks are added to this
    // list and picked up in the next round.
    pending_destroy_ = std::move(keep);
    if (objects.empty() && components.empty()) return;
    DestroyNow(std::move(objects), std::move(components));
  }
}

void Engine::DestroyNow(std::vector<GameObject*> objects, std::vector<Component*> components) {
  // 1. Mark everything that goes, so nothing of it counts as active any more.
  std::vector<GameObject*> to_free;
  std::vector<Component*> going;
  for (GameObject* o : objects) {
    // Already marked, either earlier or within the subtree of an object before it in the list,
    // whose removal frees it too.
    if (o->destroyed_) continue;
    to_free.push_back(o);
    std::vector<GameObject*> stack{o};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      g->destroyed_ = true;
      for (auto& c : g->components_) going.push_back(c.get());
      for (auto& ch : g->children_) stack.push_back(ch.get());
    }
  }
  std::vector<Component*> lone;
  for (Component* c : components) {
    // A component whose object is going is collected with that object, so it must not be erased
    // separately.
    if (c->destroyed_ || c->object_->destroyed_) continue;
    lone.push_back(c);
    going.push_back(c);
  }
  // A child listed before its parent has its components collected twice, once for each walk. The
  // set keeps one of each, and order keeps the sequence.
  std::unordered_set<Component*> unique;
  std::vector<Component*> order;
  for (Component* c : going) {
    if (unique.insert(c).second) order.push_back(c);
  }
  // Which of them were enabled / awake, before the flags change.
  std::vector<std::pair<Component*, std::pair<bool, bool>>> info;
  for (Component* c : order) {
    // A component destroyed earlier has had its turn, so it does not count as awake here and gets
    // no second OnDestroy.
    info.push_back({c, {c->enabled_called_, c->awoken_ && !c->destroyed_}});
    c->destroyed_ = true;
    c->enabled_called_ = false;
    StopRoutines(*c);
  }
  // 2. Callbacks: OnDisable of the enabled ones, then OnDestroy of the awake ones.
  for (auto& [c, flags] : info) {
    if (flags.first) RunGuarded("OnDisable", [c = c] { c->OnDisable(); });
  }
  // A second pass, so every OnDisable in the batch comes before the first OnDestroy. Nothing in
  // the batch has been freed yet, so callbacks can still reach each other's objects.
  for (auto& [c, flags] : info) {
    if (flags.second) RunGuarded("OnDestroy", [c = c] { c->OnDestroy(); });
  }
  for (Component* c : order) {
    StopRoutines(*c);  // routines started by the callbacks
    // Taken out of physics while the collider still exists, so that no pointer to it is left
    // there.
    if (auto* collider = dynamic_cast<BoxCollider2D*>(c)) physics_.Remove(*collider);
  }
  // 3. Free: lone components first, then the objects (with their subtrees).
  for (Component* c : lone) {
    auto& list = c->object_->components_;
    std::erase_if(list, [c](const auto& p) { return p.get() == c; });
  }
  for (GameObject* o : to_free) {
    // Looked up only now, because callbacks may have changed the lists since the objects were
    // marked.
    auto& list = o->parent_ ? o->parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [o](const auto& p) { return p.get() == o; });
    if (it != list.end()) {
      // Held in a local until the list entry is gone, so the destructor runs when the list is
      // already consistent.
      std::unique_ptr<GameObject> owned = std::move(*it);
      list.erase(it);
    }
  }
}

// ---- scenes ----

void Engine::RegisterScene(std::string name, SceneBuilder builder, int loadFrames) {
  // A name registered again replaces the old entry. At least one load frame is kept, because
  // ProcessLoads divides by the number.
  scenes_[std::move(name)] = SceneEntry{std::move(builder), std::max(loadFrames, 1)};
}

bool Engine::HasScene(std::string_view name) const {
  return scenes_.find(name) != scenes_.end();
}

bool Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log("LoadScene: no scene named '" + name + "'");
    return false;
  }
  // Only noted here; EndOfFrame makes the change. A second call before then replaces the first.
  requested_scene_ = name;
  return true;
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    Log("LoadSceneAsync: no scene named '" + name + "'");
    return nullptr;
  }
  auto load = std::make_shared<SceneLoad>();
  load->name_ = name;
  load->frames_needed_ = it->second.loadFrames;
  load->requested_frame_ = frame_;
  loads_.push_back(load);
  return load;
}

// Moves each load on by one step per frame, starting in the frame after the request. With 3 load
// frames and a request in frame 10, progress is 0.3, 0.6 and 0.9 in frames 11 to 13. The scene is
// then replaced in frame 13 if activation is allowed; otherwise progress stays at 0.9 until it is.
void Engine::ProcessLoads() {
  for (std::size_t i = 0; i < loads_.size(); ++i) {
    // Indexing and a copied pointer, because ReplaceScene runs code that may start another load
    // and so reallocate loads_.
    std::shared_ptr<SceneLoad> load = loads_[i];
    if (load->done_ || frame_ <= load->requested_frame_) continue;
    if (load->frames_loaded_ < load->frames_needed_) ++load->frames_loaded_;
    load->progress_ =
        0.9f * static_cast<float>(load->frames_loaded_) / static_cast<float>(load->frames_needed_);
    if (load->frames_loaded_ >= load->frames_needed_ && load->allowSceneActivation) {
      ReplaceScene(load->name_);
      load->progress_ = 1.0f;
      load->done_ = true;
    }
  }
  std::erase_if(loads_, [](const auto& l) { return l->done_; });
}

void Engine::ReplaceScene(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  // Marked objects below an unmarked root move to the root, keeping their world placement.
  std::vector<GameObject*> marked_children;
  std::vector<GameObject*> stack;
  for (auto& r : roots_) {
    if (!r->survive_scene_change_) stack.push_back(r.get());
  }
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    for (auto& ch : g->children_) {
      if (ch->survive_scene_change_ && !ch->destroyed_) {
        // Its own children are not walked, since they move along with it.
        marked_children.push_back(ch.get());
      } else {
        stack.push_back(ch.get());
      }
    }
  }
  // Done after the walk, because SetParent changes the child lists that the walk reads.
  for (GameObject* g : marked_children) g->SetParent(nullptr, true);

  std::vector<GameObject*> victims;
  for (auto& r : roots_) {
    if (!r->survive_scene_change_) victims.push_back(r.get());
  }
  DestroyNow(victims, {});
  // Set after the old objects' callbacks and before the builder, so the former still see the old
  // name and the latter the new one.
  active_scene_ = name;
  SceneBuilder builder = it->second.builder;  // a builder may register scenes
  // Holds back waking until the whole scene stands, so an Awake can find objects that were built
  // after its own.
  ++build_depth_;
  RunGuarded("scene builder", [&] { builder(*this); });
  --build_depth_;
  // Surviving roots are woken too, but their flags keep callbacks from repeating. roots() returns
  // a copy, so an Awake may add roots during the loop.
  for (GameObject* r : roots()) Wake(*r);
}

// ---- registry ----

Component* Engine::FindSingleton(std::type_index type) const {
  auto it = singletons_.find(type);
  if (it == singletons_.end()) return nullptr;
  // A singleton that is being destroyed is still returned while its memory lives (the
  // OnDisable/OnDestroy callbacks of the same batch commonly unsubscribe from it); once freed
  // the reference is dead and the next access finds or creates another.
  return it->second.get();
}

void Engine::SetSingleton(std::type_index type, Component* instance) {
  // The registry holds only a weak reference, so it does not keep the component alive; a later
  // call for the same type replaces it.
  singletons_[type] = WeakRef<Component>(instance);
}

// ---- application ----

void Engine::Quit() {
  quit_requested_ = true;
  // Inside a frame the broadcast waits for EndOfFrame; outside one nothing else would send it, so
  // it goes out at once.
  if (!in_frame_) BroadcastQuit();
}

void Engine::BroadcastQuit() {
  if (quit_broadcast_) return;
  // Set before the callbacks, so that a Quit called from one of them does not broadcast again.
  quit_broadcast_ = true;
  std::vector<Component*> all;
  CollectComponents(all);
  for (Component* c : all) {
    // The list includes disabled components, and an earlier callback may have changed others, so
    // each is checked just before its call.
    if (c->isActiveAndEnabled()) RunGuarded("OnApplicationQuit", [c] { c->OnApplicationQuit(); });
  }
}

void Engine::SetPaused(bool paused) {
  // Callbacks go out on a change only, so repeated calls with the same value are silent.
  if (paused_ == paused) return;
  paused_ = paused;
  std::vector<Component*> all;
  CollectComponents(all);
  for (Component* c : all) {
    if (c->isActiveAndEnabled()) {
      RunGuarded("OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
  }
}

}  // namespace engine
