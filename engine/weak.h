#pragma once

// The common base of scene objects and components, and weak references to them.
//
// Game code keeps references to scene objects that the scene may destroy at any end of frame.
// A WeakRef knows when its target has been freed: get() then returns nullptr, and using it
// through -> or * throws DeadReference instead of touching freed memory.

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace engine {

// Thrown when a dead WeakRef is dereferenced.
class DeadReference : public std::logic_error {
 public:
  DeadReference() : std::logic_error("use of a reference to a destroyed object") {}
};

class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  // A copy is a new object with its own identity.
  Object(const Object&) : Object() {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;

  // The token whose lifetime is the object's; weak references watch it.
  std::weak_ptr<void> lifeToken() const { return life_; }

 private:
  std::shared_ptr<char> life_;
};

template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(std::nullptr_t) {}  // NOLINT: allows `ref = nullptr`
  WeakRef(T* target) {        // NOLINT: implicit, like a pointer
    if (target != nullptr) {
      ptr_ = target;
      token_ = static_cast<const Object*>(target)->lifeToken();
    }
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> WeakRef(
      const WeakRef<U>& other)  // NOLINT: derived-to-base like a pointer
      : ptr_(other.get()), token_(ptr_ ? other.token() : std::weak_ptr<void>{}) {}

  // The target, or nullptr when it is gone (or was never set).
  T* get() const { return token_.expired() ? nullptr : ptr_; }
  bool alive() const { return get() != nullptr; }
  explicit operator bool() const { return alive(); }

  T* operator->() const { return checked(); }
  T& operator*() const { return *checked(); }

  void reset() {
    ptr_ = nullptr;
    token_.reset();
  }

  // Two references are equal when they point to the same live target (or both are dead).
  friend bool operator==(const WeakRef& a, const WeakRef& b) { return a.get() == b.get(); }
  friend bool operator==(const WeakRef& a, const T* b) { return a.get() == b; }

  const std::weak_ptr<void>& token() const { return token_; }

 private:
  T* checked() const {
    T* p = get();
    if (p == nullptr) throw DeadReference();
    return p;
  }

  T* ptr_ = nullptr;
  std::weak_ptr<void> token_;
};

}  // namespace engine
