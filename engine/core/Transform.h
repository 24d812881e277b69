// Position, rotation and scale of an object in its parent's space, and the hierarchy. The world
// pose is cached: a write or a re-parenting marks the transform and everything below it stale, and
// the next read recomputes it from the nearest fresh ancestor.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"

namespace qm {

class Transform final : public Component {
  QM_COMPONENT(Transform)
 public:
  Transform* parent() const { return parent_; }
  Transform* root();
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_[i]; }
  Transform* Find(const std::string& childName) const;  // direct child by name
  void SetParent(Transform* p, bool worldPositionStays = true);
  bool IsChildOf(const Transform* t) const;

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalPosition(Vector3 p) { localPosition_ = p, Touched(); }
  void SetLocalRotation(Quaternion q) { localRotation_ = q.normalized(), Touched(); }
  void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e), Touched(); }
  void SetLocalScale(Vector3 s) { localScale_ = s, Touched(); }

  Vector3 position() const { return World().position; }
  Quaternion rotation() const { return World().rotation; }
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  Vector3 lossyScale() const { return World().scale; }
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q) { SetPosition(p), SetRotation(q); }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const { return rotation() * Vector3::Scale(lossyScale(), v); }
  void Translate(Vector3 d) { SetPosition(position() + d); }
  void Rotate(Vector3 euler) { SetLocalRotation(localRotation_ * Quaternion::Euler(euler)); }
  void LookAt(Vector3 target, Vector3 worldUp = Vector3::up());

  // Bumped whenever the pose of this transform is written, so physics can tell a teleport.
  unsigned poseVersion() const { return poseVersion_; }
  void Reflect(Reflector& r) override;

 private:
  friend class GameObject;
  friend class Runtime;
  struct WorldPose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
  };
  const WorldPose& World() const {
    if (worldStale_) Refresh();
    return world_;
  }
  void Refresh() const;
  // A stale transform has only stale transforms below it, so marking stops at the first one.
  void MarkStale();
  void Touched() {
    ++poseVersion_;
    MarkStale();
  }
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  unsigned poseVersion_ = 0;
  mutable WorldPose world_;
  mutable bool worldStale_ = true;
};

}  // namespace qm
