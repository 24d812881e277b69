// A capsule collider: a cylinder with hemispherical ends along local axis `direction` (0 = x, 1 = y,
// 2 = z). `height` is the whole length, ends included; it is never less than 2 * radius.
#pragma once
#include "engine/physics/Collider.h"

namespace qm {

class CapsuleCollider final : public Collider {
  QM_COMPONENT(CapsuleCollider)
 public:
  Vector3 center() const { return center_; }
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }
  void SetCenter(Vector3 c);
  void SetRadius(float r);
  void SetHeight(float h);
  void SetDirection(int axis);
  ColliderShape shapeKind() const override { return ColliderShape::Capsule; }
  void Reflect(Reflector& r) override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace qm
