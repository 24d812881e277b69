/*
 * Owns an object's components and carries the active state down the transform tree. SetActive
 * changes the object's own flag; RefreshActive combines it with the parent's state, tells the
 * runtime when a live object's effective state changed, and descends to the children. Attach
 * likewise reports a new component only when the object is live. Component lookups pass over those
 * whose destruction has been requested.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Runtime.h"

namespace qm {

// The transform is pushed first, and the destructor relies on it staying at index 0.
GameObject::GameObject(std::string n) : name(std::move(n)) {
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Components go first so that their references to the transform stay valid while they die.
  while (components_.size() > 1) components_.pop_back();
  components_.clear();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  if (live_ && runtime_) runtime_->ComponentAdded(raw);
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  GameObject* p = parentObject();
  // A root has no parent to hold it back, so it counts as having an active one.
  RefreshActive(p ? p->activeInHierarchy_ : true);
}

// The flag is stored before the runtime is told, so callbacks see the new state. Under an inactive
// parent, SetActive(true) gives false && true = false: nothing is reported, and the children stay
// inactive too.
void GameObject::RefreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    if (live_ && runtime_) runtime_->ActiveChanged(this, now);
  }
  // Copy: callbacks may reparent.
  if (transform_->children().empty()) return;
  if (!runtime_) {
    std::vector<Transform*> kids = transform_->children();
    for (Transform* ch : kids) ch->gameObject()->RefreshActive(activeInHierarchy_);
    return;
  }
  // With a runtime at hand, the copy goes into one of its scratch lists instead of a new vector.
  ScratchLists<Transform*>::Use kids(runtime_->transformScratch_);
  *kids = transform_->children();
  for (Transform* ch : *kids) ch->gameObject()->RefreshActive(activeInHierarchy_);
}

GameObject* GameObject::parentObject() const {
  Transform* p = transform_->parent();
  return p ? p->gameObject() : nullptr;
}

Component* GameObject::GetComponentByType(const std::type_info& type) const {
  for (auto& c : components_) {
    // typeid compares the exact dynamic type, so a class derived from `type` does not match,
    // unlike in GetComponent<T>.
    const Component& component = *c;
    if (typeid(component) == type && !c->IsDestroyRequested()) return c.get();
  }
  return nullptr;
}

Component* GameObject::GetComponentByName(const std::string& typeName) const {
  for (auto& c : components_)
    if (typeName == c->TypeName() && !c->IsDestroyRequested()) return c.get();
  return nullptr;
}

// A child's whole subtree is searched before its next sibling. An object marked for destruction is
// not returned itself, but its descendants are still searched; inactive objects count.
GameObject* GameObject::FindDescendant(const std::string& n) const {
  for (Transform* ch : transform_->children()) {
    GameObject* g = ch->gameObject();
    if (g->name == n && !g->IsDestroyRequested()) return g;
    if (GameObject* d = g->FindDescendant(n)) return d;
  }
  return nullptr;
}

GameObject* GameObject::Find(const std::string& n) { return Runtime::Current()->Find(n); }

// Of several active objects with the tag, the first in the runtime's list wins. Needs a current
// runtime, as Find does.
GameObject* GameObject::FindWithTag(const std::string& t) {
  for (auto& go : Runtime::Current()->objects())
    if (go->tag == t && go->activeInHierarchy() && !go->IsDestroyRequested()) return go.get();
  return nullptr;
}

// A component answers with the object it sits on; null or another kind of Object gives null.
GameObject* GameObjectOf(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o)) return go;
  if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
  return nullptr;
}

Component* FindComponentOfType(GameObject* go, const std::type_info& type) {
  if (!go) return nullptr;
  if (Component* exact = go->GetComponentByType(type)) return exact;
  return nullptr;
}

}  // namespace qm
