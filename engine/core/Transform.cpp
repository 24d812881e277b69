/*
 * Stores the local pose and derives the world pose from it on demand. World-space setters convert
 * their value through the parent into local terms, then mark the cached poses below as stale.
 * Readers go through World(), which calls Refresh when needed.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace qm {

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::Find(const std::string& childName) const {
  for (Transform* c : children_)
    if (c->gameObject()->name == childName) return c;
  return nullptr;
}

// The walk starts at this transform, so it counts as its own child. SetParent relies on that to
// refuse itself as well as its descendants; a cycle would make root() loop forever.
bool Transform::IsChildOf(const Transform* t) const {
  for (const Transform* p = this; p; p = p->parent_)
    if (p == t) return true;
  return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  if (p == parent_ || (p && p->IsChildOf(this))) return;
  // Read before the links change, while the pose still follows from the old parent.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = p;
  if (p) p->children_.push_back(this);
  MarkStale();
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = p ? p->lossyScale() : Vector3::one();
    // World scale 6 under a parent scale of 2 gives local 3. An axis the parent scales to zero
    // cannot be divided, so it takes the world value.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  Touched();
  GameObject* go = gameObject();
  go->RefreshActive(p ? p->gameObject()->activeInHierarchy() : true);
}

void Transform::Refresh() const {
  if (!parent_) {
    world_ = {localPosition_, localRotation_, localScale_};
  } else {
    // With an unrotated parent at x = 10 and scale 2, local x = 3 lands at 16.
    const WorldPose& p = parent_->World();
    world_.position = p.position + p.rotation * Vector3::Scale(p.scale, localPosition_);
    world_.rotation = p.rotation * localRotation_;
    world_.scale = Vector3::Scale(p.scale, localScale_);
  }
  worldStale_ = false;
}

void Transform::MarkStale() {
  // Stopping here is sound because refreshing a child refreshes its parent first, so no fresh
  // transform sits below a stale one.
  if (worldStale_) return;
  worldStale_ = true;
  for (Transform* c : children_) c->MarkStale();
}

void Transform::SetPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Touched();
}

void Transform::SetRotation(Quaternion q) {
  // World rotation is parent times local, so the parent's inverse must multiply from the left.
  localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
  Touched();
}

Vector3 Transform::TransformPoint(Vector3 p) const {
  const WorldPose& w = World();
  return w.position + w.rotation * Vector3::Scale(w.scale, p);
}

// Undoes TransformPoint in reverse order: translation, rotation, then scale. An axis scaled to
// zero gives 0.
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  const WorldPose& w = World();
  Vector3 local = Quaternion::Inverse(w.rotation) * (p - w.position);
  // (An unscaled axis, nearly every one, needs no division.)
  auto unscale = [](float v, float s) { return s == 1.0f ? v : s != 0 ? v / s : 0.0f; };
  return {unscale(local.x, w.scale.x), unscale(local.y, w.scale.y), unscale(local.z, w.scale.z)};
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
  Vector3 d = target - position();
  // A target almost at this position gives no usable direction, so the rotation is kept.
  if (d.sqrMagnitude() > 1e-10f) SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::Reflect(Reflector& r) {
  QM_PROPERTIES(r, (position, SetPosition), (eulerAngles, SetEulerAngles), (localPosition, SetLocalPosition),
                (localEulerAngles, SetLocalEulerAngles), (localScale, SetLocalScale), (rotation, SetRotation),
                (localRotation, SetLocalRotation));
  QM_READONLY(r, forward, right, up, lossyScale, childCount);
}

}  // namespace qm
