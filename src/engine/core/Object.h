// The base of everything that lives in a scene (objects and components), and
// Ref<T>, a reference that turns null when its target is destroyed, so code
// can hold on to scene things across frames the way the game expects.
#pragma once

#include <cstddef>

#include "engine/core/LifeToken.h"

namespace engine {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  LifeToken lifeToken() const { return life_.token(); }
  bool IsDestroyed() const { return destroyRequested_; }

 protected:
  bool destroyRequested_ = false;
  friend class World;

 private:
  LifeSource life_;
};

// A weak reference to an object or component: null once the target is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = target->lifeToken();
  }
  T* Get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* o) const { return Get() == o; }

 private:
  T* ptr_ = nullptr;
  LifeToken life_;
};

}  // namespace engine
