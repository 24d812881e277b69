// The base of every component: lifecycle callbacks, timed sequences, delayed calls by name.
#pragma once
#include <string>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace qm {

class GameObject;
class Transform;
class Collider;
struct Collision;

#define QM_COMPONENT(T)                                \
 public:                                               \
  static const char* StaticTypeName() { return #T; }   \
  const char* TypeName() const override { return #T; } \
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

  // The data model and entry points of the component.
  virtual void Reflect(Reflector&) {}

  // Timed sequences owned by this component.
  Coroutine StartCoroutine(Task task);
  void StopCoroutine(Coroutine c);
  void StopAllCoroutines();

  // Delayed calls of the entry point `method` after `delay` scaled seconds; each call adds one run.
  void Invoke(const std::string& method, float delay);
  void CancelInvoke(const std::string& method);
  void CancelInvoke();
  bool IsInvoking(const std::string& method) const;

 private:
  friend class GameObject;
  friend class Runtime;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableNotified_ = false;  // OnEnable ran and OnDisable has not
  int updateSlot_ = -1;          // index in the runtime's component list
};

}  // namespace qm
