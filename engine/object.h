#pragma once

// Scene objects: the tree of GameObjects, their transforms and their components.
//
// Ownership: the engine owns the root objects, an object owns its children and its
// components. Objects and components are freed only at the end of a frame (Destroy, scene
// change) or with the engine, so pointers handed out stay valid for the rest of the current
// frame; keep a WeakRef across frames.
//
// Transform: local position (canvas pixels, see engine/math.h), local rotation (z degrees) and
// local scale, relative to the parent. The world transform is the parent's world transform
// applied to the local one. The rect (size and pivot) is used by hit tests, colliders, drawing
// and the UI: the object's world rect is its size times its world scale, placed so that the
// pivot (0..1 in each axis, default 0.5, 0.5 = centre) lies on the world position. Hit tests
// and rects ignore rotation.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/weak.h"

namespace engine {

class Engine;

class GameObject : public Object {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Engine& engine() const { return *engine_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // The object's own active flag, and whether it and all its ancestors are active and it is
  // part of the engine's world (not being built, not destroyed).
  void SetActive(bool active);
  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const;
  // True once Destroy took effect on it or an ancestor (freed at the end of the frame).
  bool destroyed() const { return destroyed_; }

  // ---- hierarchy ----
  GameObject* parent() const { return parent_; }
  // Moves the object under `parent` (nullptr = a root of the scene) as its last child. With
  // worldPositionStays the world position, rotation and scale are kept; otherwise the local
  // values are kept. Making an object a child of itself or of its own descendant is refused
  // (reported, nothing changes).
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  GameObject* root();
  std::size_t childCount() const { return children_.size(); }
  GameObject* GetChild(std::size_t index) const;  // nullptr when out of range
  std::vector<GameObject*> children() const;
  // Position among the parent's children (or among the roots); drawing order, later on top.
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped to the valid range
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const GameObject* ancestor) const;  // true for itself too
  // A descendant by a relative path of names, "a/b/c"; nullptr when any step is missing.
  // Inactive objects are found too.
  GameObject* Find(std::string_view path) const;
  // The path from the root, "root/a/b".
  std::string path() const;

  // Creates a new child object (last child), active.
  GameObject* CreateChild(std::string name);

  // ---- components ----
  // Adds a component constructed from `args`. On an object active in the hierarchy it wakes
  // and is enabled at once (Awake, then OnEnable).
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  // Adds a component made elsewhere (e.g. a clone); returns it.
  Component* AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  // Removes a component: it is disabled and destroyed at the end of the frame.
  void RemoveComponent(Component* component);

  // The first component of type T (or derived from it), skipping destroyed ones.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // Searches this object, then its descendants depth first. Without includeInactive only
  // objects active in the hierarchy are searched.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (T* t = child->template GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Searches this object, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent_) {
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  std::vector<Component*> components() const;

  // ---- transform ----
  Vec3 localPosition() const { return local_position_; }
  void SetLocalPosition(Vec3 p) { local_position_ = p; }
  float localRotation() const { return local_rotation_; }  // z degrees
  void SetLocalRotation(float degrees) { local_rotation_ = degrees; }
  Vec3 localScale() const { return local_scale_; }
  void SetLocalScale(Vec3 s) { local_scale_ = s; }

  Vec3 position() const;  // world
  void SetPosition(Vec3 world);
  float rotation() const;  // world z degrees
  void SetRotation(float worldDegrees);
  Vec3 lossyScale() const;  // world scale (product of the scales up the tree)
  // Moves the local position by `delta` given in world axes.
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }

  // Converts a point between this object's local space and the world.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // ---- rect ----
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; }
  Vec2 pivot() const { return pivot_; }
  void SetPivot(Vec2 p) { pivot_ = p; }
  // The world rect (axis-aligned, rotation ignored).
  Rect WorldRect() const;
  // When set, pointer hits on descendants outside this object's rect are ignored (a scroll
  // view's viewport); renderers may clip to it.
  bool clipChildren() const { return clip_children_; }
  void SetClipChildren(bool on) { clip_children_ = on; }

  // ---- scenes ----
  // Marks the object to survive the next scene changes. A marked child is moved to the root
  // (keeping its world position) when the scene is replaced, so it survives without its parent.
  void DontDestroyOnLoad() { survive_scene_change_ = true; }
  bool survivesSceneChange() const { return survive_scene_change_; }

  WeakRef<GameObject> weak() { return WeakRef<GameObject>(this); }

 private:
  friend class Engine;
  friend class Component;

  void Attach(std::unique_ptr<Component> component);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (const auto& child : children_) child->template CollectInChildren<T>(out, includeInactive);
  }
  std::vector<std::unique_ptr<GameObject>>& SiblingList();
  const std::vector<std::unique_ptr<GameObject>>& SiblingList() const;

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 local_position_{};
  float local_rotation_ = 0.0f;
  Vec3 local_scale_ = Vec3::One();
  Vec2 size_{};
  Vec2 pivot_{0.5f, 0.5f};
  bool active_self_ = true;
  bool in_world_ = false;  // attached to the engine's tree (not a template being built)
  bool destroyed_ = false;
  bool survive_scene_change_ = false;
  bool clip_children_ = false;
};

// A template to Instantiate: either a builder that fills a fresh root object (its name is the
// template's name), or a clone of an existing object tree (every component must be cloneable:
// a component whose Clone() returns nullptr is left out and reported). Copying a template is
// cheap. References between objects inside a cloned tree are not remapped; give such
// templates a builder.
class Template {
 public:
  using Builder = std::function<void(GameObject& root)>;

  Template() = default;
  Template(std::string name, Builder builder)
      : name_(std::move(name)), builder_(std::move(builder)) {}
  static Template Clone(GameObject& prototype) {
    Template t;
    t.name_ = prototype.name();
    t.prototype_ = WeakRef<GameObject>(&prototype);
    return t;
  }

  const std::string& name() const { return name_; }
  const Builder& builder() const { return builder_; }
  GameObject* prototype() const { return prototype_.get(); }
  // False for an empty template or a clone whose prototype is gone.
  bool valid() const { return static_cast<bool>(builder_) || prototype_.alive(); }
  explicit operator bool() const { return valid(); }

 private:
  std::string name_;
  Builder builder_;
  WeakRef<GameObject> prototype_;
};

}  // namespace engine
