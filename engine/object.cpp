/*
 * Implements the object tree, its transforms, and the part of a component that depends on its
 * object. World values are not cached: each query walks the parent links, so a change high in the
 * tree shows at once in everything below it. An object lives in exactly one owning list, its
 * parent's children or the engine's roots, and reparenting moves the owning pointer between those
 * lists. State changes that can affect whether something runs are stored first and then handed to
 * the engine through Wake or WakeComponent.
 */
#include "engine/object.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/engine.h"

namespace engine {

namespace {

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty); z is scaled and shifted apart.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  float sz = 1, tz = 0;

  // Builds rotation times scale, so scale acts first, then rotation, then the shift. With 90
  // degrees and scale (2, 3), a and d are about 0, b is 2 and c is -3, so the point (1, 0) lands 2
  // units along y from pos.
  static Affine Local(Vec3 pos, float degrees, Vec3 scale) {
    const float r = degrees * 3.14159265358979323846f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    Affine m;
    m.a = cs * scale.x;
    m.b = sn * scale.x;
    m.c = -sn * scale.y;
    m.d = cs * scale.y;
    m.tx = pos.x;
    m.ty = pos.y;
    m.sz = scale.z;
    m.tz = pos.z;
    return m;
  }
  Vec3 Apply(Vec3 p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, sz * p.z + tz};
  }
  // Undoes Apply by removing the shift and then applying the inverse of the 2x2 part. An x or y
  // scale of 0 makes the determinant 0, and the result is then the zero vector, z included. A zero
  // z scale alone only zeroes z.
  Vec3 ApplyInverse(Vec3 p) const {
    const float det = a * d - b * c;
    if (det == 0.0f) return {};
    const float x = p.x - tx, y = p.y - ty;
    return {(d * x - c * y) / det, (-b * x + a * y) / det, sz == 0.0f ? 0.0f : (p.z - tz) / sz};
  }
  // The child map acts first and this one second, so the order of the operands matters. The new
  // shift is the child's shift passed through this map.
  Affine Then(const Affine& child) const {  // this * child
    Affine m;
    m.a = a * child.a + c * child.b;
    m.b = b * child.a + d * child.b;
    m.c = a * child.c + c * child.d;
    m.d = b * child.c + d * child.d;
    m.tx = a * child.tx + c * child.ty + tx;
    m.ty = b * child.tx + d * child.ty + ty;
    m.sz = sz * child.sz;
    m.tz = sz * child.tz + tz;
    return m;
  }
};

// Recurses up to the root and composes on the way back, so the cost grows with depth on each call.
Affine WorldMatrix(const GameObject& o) {
  Affine local = Affine::Local(o.localPosition(), o.localRotation(), o.localScale());
  return o.parent() ? WorldMatrix(*o.parent()).Then(local) : local;
}

// A zero divisor returns a unchanged, which keeps infinities and NaN out of the local scale when a
// new parent is scaled to 0.
float SafeDiv(float a, float b) {
  return b == 0.0f ? a : a / b;
}

}  // namespace

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)) {}

GameObject::~GameObject() {
  // Components first (they may look at their children while going), then the children.
  components_.clear();
  children_.clear();
}

// One inactive or destroyed link on the way up is enough for false. The in-world flag is read from
// the topmost object, so a tree still being built as a template reports false throughout.
bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o != nullptr; o = o->parent_) {
    if (!o->active_self_ || o->destroyed_) return false;
    if (o->parent_ == nullptr) return o->in_world_;
  }
  return false;
}

// The engine is told for both directions, after the flag is stored, so it sees the new state.
// Setting the current value again does nothing.
void GameObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  engine_->Wake(*this);
}

// For an object without a parent this is the engine's root list even when the object is not in it,
// as with a template root. Callers test in_world_ first.
std::vector<std::unique_ptr<GameObject>>& GameObject::SiblingList() {
  return parent_ ? parent_->children_ : engine_->roots_;
}

const std::vector<std::unique_ptr<GameObject>>& GameObject::SiblingList() const {
  return parent_ ? parent_->children_ : engine_->roots_;
}

namespace {
// in_world_ is private, so this free function gets it as a member pointer formed in SetParent. The
// whole subtree must be updated, since CreateChild copies the flag from its parent.
void SetInWorld(GameObject& o, bool in_world, bool GameObject::*flag) {
  o.*flag = in_world;
  for (GameObject* child : o.children()) SetInWorld(*child, in_world, flag);
}
}  // namespace

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // IsChildOf also returns true for the object itself, so this covers both self-parenting and
  // cycles. A cycle would make the upward walks endless.
  if (parent != nullptr && parent->IsChildOf(this)) {
    engine_->Log("SetParent refused: '" + path() + "' cannot become a child of its own subtree");
    return;
  }
  if (parent != nullptr && parent->engine_ != engine_) {
    engine_->Log("SetParent refused: '" + path() +
                 "' and its new parent live in different engines");
    return;
  }
  if (parent_ == nullptr && !in_world_) {
    engine_->Log("SetParent refused: '" + name_ + "' is a template root still being built");
    return;
  }
  // World values have to be read while the old parent is still linked; after the move the same
  // calls would answer for the new parent.
  const Vec3 world_pos = position();
  const float world_rot = rotation();
  const Vec3 world_scale = lossyScale();

  // Taken before parent_ changes, because SiblingList picks the list from parent_.
  auto& from = SiblingList();
  auto it =
      std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
  if (it == from.end()) return;  // not owned where expected; nothing sensible to do
  // Holding the owning pointer here keeps the object alive between leaving one list and entering
  // the other.
  std::unique_ptr<GameObject> self = std::move(*it);
  from.erase(it);

  parent_ = parent;
  const bool in_world = parent ? parent->in_world_ : true;
  if (parent) {
    parent->children_.push_back(std::move(self));
  } else {
    engine_->roots_.push_back(std::move(self));
  }
  SetInWorld(*this, in_world, &GameObject::in_world_);

  if (worldPositionStays) {
    // parent_ already points to the new parent, so these setters convert the saved world values
    // into its space.
    SetPosition(world_pos);
    SetRotation(world_rot);
    const Vec3 ps = parent ? parent->lossyScale() : Vec3::One();
    // Divides per axis: a world scale of 2 under a parent whose world scale is 4 gives a local
    // scale of 0.5.
    local_scale_ = {SafeDiv(world_scale.x, ps.x), SafeDiv(world_scale.y, ps.y),
                    SafeDiv(world_scale.z, ps.z)};
  }
  engine_->Wake(*this);
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

GameObject* GameObject::GetChild(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<GameObject*> GameObject::children() const {
  std::vector<GameObject*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

int GameObject::GetSiblingIndex() const {
  if (parent_ == nullptr && !in_world_) return 0;
  const auto& list = SiblingList();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return static_cast<int>(i);
  }
  return 0;
}

// The target counts positions after the move. In A, B, C, D, moving A to 2 first leaves B, C, D
// and then gives B, C, A, D, so no correction for the removed slot is needed.
void GameObject::SetSiblingIndex(int index) {
  // Without this check a template root would get index 0 in the engine's root list, and an
  // unrelated root would be moved.
  if (parent_ == nullptr && !in_world_) return;
  auto& list = SiblingList();
  const int current = GetSiblingIndex();
  const int last = static_cast<int>(list.size()) - 1;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  const int target = std::clamp(index, 0, std::max(last, 0));
  if (target == current) return;
  std::unique_ptr<GameObject> self = std::move(list[current]);
  list.erase(list.begin() + current);
  list.insert(list.begin() + target, std::move(self));
}

void GameObject::SetAsLastSibling() {
  if (parent_ == nullptr && !in_world_) return;
  SetSiblingIndex(static_cast<int>(SiblingList().size()) - 1);
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
  for (const GameObject* o = this; o != nullptr; o = o->parent_) {
    if (o == ancestor) return true;
  }
  return false;
}

// Takes one name per round and commits to the first child that matches, without going back to try
// a later sibling of the same name. "a//b" and "/a" fail on the empty step, while "a/" finds a.
GameObject* GameObject::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  const GameObject* current = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (step.empty()) return nullptr;
    const GameObject* next = nullptr;
    for (const auto& child : current->children_) {
      if (child->name_ == step) {
        next = child.get();
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
  }
  return const_cast<GameObject*>(current);
}

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

// The child takes over in_world_, so objects added while a template is being built stay out of the
// world with it.
GameObject* GameObject::CreateChild(std::string name) {
  auto child = std::make_unique<GameObject>(*engine_, std::move(name));
  child->parent_ = this;
  child->in_world_ = in_world_;
  GameObject* raw = child.get();
  children_.push_back(std::move(child));
  return raw;
}

// The back pointer and the list entry come before the wake call, so a component that wakes can
// already reach its object and be found by GetComponent.
void GameObject::Attach(std::unique_ptr<Component> component) {
  if (!component) return;
  Component* raw = component.get();
  raw->object_ = this;
  components_.push_back(std::move(component));
  engine_->WakeComponent(*raw);
}

void GameObject::RemoveComponent(Component* component) {
  if (component == nullptr || component->object_ != this) return;
  engine_->Destroy(component);
}

// Returns a snapshot, so callers can loop over it even if components are added meanwhile.
std::vector<Component*> GameObject::components() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  for (const auto& c : components_) {
    if (!c->destroyed_) out.push_back(c.get());
  }
  return out;
}

Vec3 GameObject::position() const {
  return parent_ ? parent_->TransformPoint(local_position_) : local_position_;
}

void GameObject::SetPosition(Vec3 world) {
  local_position_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

// A plain sum up the tree, not wrapped: 350 under a parent at 20 gives 370.
float GameObject::rotation() const {
  float r = 0.0f;
  for (const GameObject* o = this; o != nullptr; o = o->parent_) r += o->local_rotation_;
  return r;
}

void GameObject::SetRotation(float worldDegrees) {
  local_rotation_ = worldDegrees - (parent_ ? parent_->rotation() : 0.0f);
}

// Multiplies axis by axis and ignores rotation, so under rotated, unevenly scaled parents it can
// differ from the stretch TransformPoint applies.
Vec3 GameObject::lossyScale() const {
  Vec3 s = local_scale_;
  for (const GameObject* o = parent_; o != nullptr; o = o->parent_)
    s = Vec3::Scale(s, o->local_scale_);
  return s;
}

Vec3 GameObject::TransformPoint(Vec3 local) const {
  return WorldMatrix(*this).Apply(local);
}

Vec3 GameObject::InverseTransformPoint(Vec3 world) const {
  return WorldMatrix(*this).ApplyInverse(world);
}

// Mirrored scales still give a positive size. Size (100, 40), scale (-2, 1), centre pivot and
// position (300, 200) give x 200, y 180, width 200, height 40.
Rect GameObject::WorldRect() const {
  const Vec3 s = lossyScale();
  const float w = size_.x * std::fabs(s.x);
  const float h = size_.y * std::fabs(s.y);
  const Vec3 p = position();
  return {p.x - pivot_.x * w, p.y - pivot_.y * h, w, h};
}

// ---- Component ----

GameObject& Component::gameObject() const {
  if (object_ == nullptr)
    throw std::logic_error("component used before it was attached to an object");
  return *object_;
}

Engine& Component::engine() const {
  return gameObject().engine();
}

// Before attachment only the flag is stored; Attach makes the wake call later.
void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (object_) object_->engine().WakeComponent(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

// An unattached component gets an empty handle and the routine is dropped, whereas engine() would
// throw.
RoutineHandle Component::StartCoroutine(Routine routine) {
  if (object_ == nullptr) return {};
  return engine().StartRoutine(*this, std::move(routine));
}

// Ignores a handle whose state is gone or whose routine belongs to another component.
void Component::StopCoroutine(const RoutineHandle& handle) {
  auto state = handle.state().lock();
  if (!state || state->owner != this) return;
  engine().StopRoutine(handle);
}

void Component::StopAllCoroutines() {
  if (object_) engine().StopRoutines(*this);
}

}  // namespace engine
