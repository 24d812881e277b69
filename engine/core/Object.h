// Base of everything the scene holds, and the weak references that read null once it is gone.
#pragma once
#include <memory>
#include <string>

namespace qm {

// Shared between an object and every reference to it; outlives the object.
struct LifeToken {
  bool alive = true;            // false once the object has really been destroyed
  bool destroyRequested = false;  // Destroy was called; removal happens at the end of the frame
};

class Object {
 public:
  Object() : life_(std::make_shared<LifeToken>()) {}
  virtual ~Object() { life_->alive = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual const char* TypeName() const = 0;
  const std::shared_ptr<LifeToken>& life() const { return life_; }
  bool IsDestroyRequested() const { return life_->destroyRequested; }

 private:
  std::shared_ptr<LifeToken> life_;
};

// A weak reference to an object or component. Reads as null after the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : p_(p), life_(p ? p->life() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return life_ && life_->alive ? p_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  T* p_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace qm
