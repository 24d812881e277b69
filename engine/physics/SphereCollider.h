// A sphere collider of `radius` around `center` (scaled by the largest axis of the object's scale).
#pragma once
#include "engine/physics/Collider.h"

namespace qm {

class SphereCollider final : public Collider {
  QM_COMPONENT(SphereCollider)
 public:
  Vector3 center() const { return center_; }
  float radius() const { return radius_; }
  void SetCenter(Vector3 c);
  void SetRadius(float r);
  ColliderShape shapeKind() const override { return ColliderShape::Sphere; }
  void Reflect(Reflector& r) override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

}  // namespace qm
