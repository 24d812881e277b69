// The base of every component: lifecycle callbacks, timed sequences, delayed calls, and the
// description of its data model and entry points (see Reflect.h).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace qm {

class GameObject;
class Transform;
class Collider;
struct Collision;

// Every concrete component names its type once, at the top of its class. The type is known by its
// name from the start of the program (its static fields read through the type before any component
// of it exists), so a component class is declared at namespace scope.
#define QM_COMPONENT(T)                                                                          \
 public:                                                                                         \
  static const char* StaticTypeName() { return #T; }                                             \
  const char* TypeName() const override { return #T; }                                           \
  void qmReflectBases(::qm::Reflector& qmR) override { ::qm::detail::ReflectBases<T>(this, qmR); } \
  size_t qmObjectSize() const override { return sizeof(T); }                                     \
  /* A subclass that does not name itself gets every frame callback. */                          \
  unsigned qmFrameCallbacks() const override {                                                   \
    if (typeid(*this) != typeid(T)) return kAllFrameCallbacks;                                   \
    return ::qm::detail::FrameCallbacksOf(&T::FixedUpdate, &T::Update, &T::LateUpdate);          \
  }                                                                                              \
  static inline const bool qmRegistered = ::qm::detail::RegisterComponentType<T>(#T);            \
                                                                                                 \
 private:

// A class that other components derive from: what its Reflect() declares belongs to every
// subclass. `Parent` is the nearest class above it that is a base too (or Component).
#define QM_BASE(X, Parent)          \
 public:                            \
  using qmReflectedBase = X;        \
  using qmReflectedParent = Parent; \
                                    \
 private:

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& t) const { return tag() == t; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Lifecycle, called by the runtime.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnAnimatorIK(int /*layer*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerStay(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}

  // The data model and entry points of the component (see Reflect.h).
  virtual void Reflect(Reflector&) {}
  // Fields that differ from object to object (an animator's parameters by their names); looked up
  // after the type's own fields.
  virtual void ReflectDynamic(Reflector&) {}
  // Everything the type declares: what its bases declare, then its own Reflect().
  void ReflectType(Reflector& r) {
    qmReflectBases(r);
    Reflect(r);
  }
  // The descriptor of this component's type, built when the first component of the type asks.
  const TypeDescriptor& descriptor() const;

  // Timed sequences owned by this component.
  Coroutine StartCoroutine(Task task);
  void StopCoroutine(Coroutine c);
  void StopAllCoroutines();

  // Delayed calls of an entry point after `delay` scaled seconds; each call adds one run, and
  // pending calls die with the component. A name is resolved when the call is scheduled: an
  // unknown one is a log line and schedules nothing.
  void Invoke(std::string_view method, float delay);
  void CancelInvoke(std::string_view method);
  bool IsInvoking(std::string_view method) const;
  // The same by member function: Invoke(&EnemyBehaviour::FlashOff, 0.1f).
  template <class C, class R>
  void Invoke(R (C::*method)(), float delay);
  template <class C, class R>
  void CancelInvoke(R (C::*method)());
  template <class C, class R>
  bool IsInvoking(R (C::*method)()) const;
  void CancelInvoke();
  bool IsInvoking() const { return pendingInvokes_ > 0; }

  // Filled in by QM_COMPONENT.
  virtual void qmReflectBases(Reflector&) {}
  virtual size_t qmObjectSize() const { return sizeof(Component); }
  // Which of FixedUpdate, Update and LateUpdate the type has (kFixedUpdate | ...): the runtime calls
  // each only on the components that have it.
  enum FrameCallback : unsigned { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAllFrameCallbacks = 7 };
  virtual unsigned qmFrameCallbacks() const { return kAllFrameCallbacks; }
  using qmReflectedBase = Component;

 private:
  friend class GameObject;
  friend class Runtime;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableNotified_ = false;  // OnEnable ran and OnDisable has not
  int updateSlot_ = -1;          // index in the runtime's component list
  int frameSlots_[3] = {-1, -1, -1};  // indices in its lists of FixedUpdate, Update and LateUpdate
  int pendingInvokes_ = 0;       // delayed calls scheduled and not yet run or cancelled
  mutable const TypeDescriptor* descriptor_ = nullptr;

  void ScheduleInvoke(const MethodDesc& call, float delay);
  void CancelInvoke(const MemberFn& fn);
  bool IsInvoking(const MemberFn& fn) const;
};

// The descriptor of a type by its name, for its static fields: a type of static values only (Time),
// or a component type (described from a sample of its own when no component of it has been yet);
// null for any other.
const TypeDescriptor* FindTypeDescriptor(std::string_view typeName);

namespace detail {

// Given the type's own FixedUpdate, Update and LateUpdate (taken where the type can reach them):
// one that the type neither declares nor inherits from a class below Component is Component's own,
// empty one.
template <class F, class U, class L>
constexpr unsigned FrameCallbacksOf(F, U, L) {
  using Empty = void (Component::*)();
  return (std::is_same_v<F, Empty> ? 0u : Component::kFixedUpdate) | (std::is_same_v<U, Empty> ? 0u : Component::kUpdate) |
         (std::is_same_v<L, Empty> ? 0u : Component::kLateUpdate);
}

// Makes a component type known by its name when the program starts; `make` builds a detached sample
// to describe the type from (null for a type that cannot be made without arguments).
bool RegisterComponentType(const char* name, const std::type_info& type, std::unique_ptr<Component> (*make)());
template <class T>
bool RegisterComponentType(const char* name) {
  std::unique_ptr<Component> (*make)() = nullptr;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    make = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  return RegisterComponentType(name, typeid(T), make);
}

// Runs the Reflect() of every base above T marked QM_BASE, topmost first.
template <class B>
void ReflectBaseLevels(B* self, Reflector& r) {
  if constexpr (!std::is_same_v<B, Component>) {
    using Parent = typename B::qmReflectedParent;
    static_assert(std::is_base_of_v<Parent, B> && std::is_same_v<typename Parent::qmReflectedBase, Parent>,
                  "QM_BASE(Class, Parent): Parent must be a base of Class marked QM_BASE, or Component");
    ReflectBaseLevels<Parent>(self, r);
    if constexpr (std::is_same_v<ReflectClass<B>, B>) self->B::Reflect(r);
  }
}

template <class X, class B>
constexpr bool InBaseLevels() {
  if constexpr (std::is_same_v<X, B>) {
    return true;
  } else if constexpr (std::is_same_v<B, Component>) {
    return false;
  } else {
    return InBaseLevels<X, typename B::qmReflectedParent>();
  }
}

template <class T>
void ReflectBases(T* self, Reflector& r) {
  using Base = typename T::qmReflectedBase;
  static_assert(std::is_same_v<ReflectClass<T>, T> || InBaseLevels<ReflectClass<T>, Base>(),
                "the class that declares this component's Reflect() is not marked QM_BASE(Class, Parent)");
  ReflectBaseLevels<Base>(self, r);
}

}  // namespace detail

template <class C, class R>
void Component::Invoke(R (C::*method)(), float delay) {
  static_assert(std::is_base_of_v<Component, C>, "a delayed call is a member of a component");
  ScheduleInvoke(Reflector::EntryPoint<C>(nullptr, method), delay);
}
template <class C, class R>
void Component::CancelInvoke(R (C::*method)()) {
  CancelInvoke(MemberFn::Of(method));
}
template <class C, class R>
bool Component::IsInvoking(R (C::*method)()) const {
  return IsInvoking(MemberFn::Of(method));
}

}  // namespace qm
