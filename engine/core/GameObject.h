// Scene objects: name, tag, layer, active flag, a transform and components.
#pragma once
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace qm {

class Runtime;

// The transform is one of the owned components, and transform_ is a shortcut to it. Parent and
// child links are read from the transforms, so walks up or down the hierarchy go through them.
class GameObject final : public Object {
 public:
  static const char* StaticTypeName() { return "GameObject"; }
  const char* TypeName() const override { return "GameObject"; }

  explicit GameObject(std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform* transform() { return transform_; }
  const Transform* transform() const { return transform_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Sets this object's own flag. Under an inactive parent the object remains inactive in the
  // hierarchy until the parent is switched on.
  void SetActive(bool on);
  bool CompareTag(const std::string& t) const { return tag == t; }
  // The object has been handed to the runtime (its scene loaded, or instantiated at run time).
  bool isLive() const { return live_; }

  // T's constructor runs before Attach links the component to this object, so it cannot reach the
  // object through gameObject_ yet. The object keeps ownership; the returned pointer is only
  // borrowed.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // Matches by dynamic_cast, so asking for a base class or an interface finds the first component
  // derived from it, in the order they were added.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
    return nullptr;
  }
  Component* GetComponentByType(const std::type_info& type) const;
  Component* GetComponentByName(const std::string& typeName) const;
  // Tests this object first, then its children depth first. Unless includeInactive is set, an
  // inactive object closes off its whole branch, and starting from one gives null.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_->children())
      if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  // Appends to `out` without clearing it, so one list can gather the results of several calls.
  // Each object's own components come before those of its children.
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
    for (Transform* ch : transform_->children()) ch->gameObject()->GetComponentsInChildren(out, includeInactive);
  }
  // The search starts at this object itself, and inactive objects are not skipped.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parentObject())
      if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  GameObject* parentObject() const;
  // Depth-first search below this object (not itself) for an object of that name.
  GameObject* FindDescendant(const std::string& n) const;

  // Finds an active object by name in the loaded scenes (like the engine's global find).
  static GameObject* Find(const std::string& n);
  static GameObject* FindWithTag(const std::string& t);

 private:
  friend class Runtime;
  friend class Transform;
  friend class Component;
  // Takes ownership and sets the back pointer before the runtime hears of the component.
  void Attach(std::unique_ptr<Component> c);
  // `parentActive` is the parent's effective state, not its own flag.
  void RefreshActive(bool parentActive);
  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  // What SetActive last asked for. activeInHierarchy_ is this flag combined with the parent's
  // effective state: own true under an inactive parent gives false.
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool live_ = false;
  bool dontDestroyOnLoad_ = false;
  bool deleting_ = false;
  // May be null; then no changes are reported, and RefreshActive copies the children into a vector
  // of its own.
  Runtime* runtime_ = nullptr;
};

// These bodies need the complete GameObject, so they stand here and callers must include this
// header. The component must already be attached, since gameObject_ is used untested.
template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

}  // namespace qm
