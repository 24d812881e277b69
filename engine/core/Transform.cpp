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

bool Transform::IsChildOf(const Transform* t) const {
  for (const Transform* p = this; p; p = p->parent_)
    if (p == t) return true;
  return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  if (p == parent_ || (p && p->IsChildOf(this))) return;
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = p;
  if (p) p->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = p ? p->lossyScale() : Vector3::one();
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  Touched();
  GameObject* go = gameObject();
  go->RefreshActive(p ? p->gameObject()->activeInHierarchy() : true);
}

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Touched();
}

void Transform::SetRotation(Quaternion q) {
  localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
  Touched();
}

Vector3 Transform::TransformPoint(Vector3 p) const {
  return position() + rotation() * Vector3::Scale(lossyScale(), p);
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  Vector3 local = Quaternion::Inverse(rotation()) * (p - position());
  Vector3 s = lossyScale();
  return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
  Vector3 d = target - position();
  if (d.sqrMagnitude() > 1e-10f) SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::Reflect(Reflector& r) {
  // Derived values, valid while Reflect runs; writes go through the setters.
  Vector3 pos = position(), euler = eulerAngles(), lpos = localPosition_, leuler = localEulerAngles(),
          lscale = localScale_, fwd = forward();
  r.ReadOnly("position", pos);
  r.ReadOnly("eulerAngles", euler);
  r.ReadOnly("localPosition", lpos);
  r.ReadOnly("localEulerAngles", leuler);
  r.ReadOnly("localScale", lscale);
  r.ReadOnly("forward", fwd);
}

}  // namespace qm
