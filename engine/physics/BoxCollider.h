// A box collider: `size` in the object's local units, centred at `center`.
#pragma once
#include "engine/physics/Collider.h"

namespace qm {

class BoxCollider final : public Collider {
  QM_COMPONENT(BoxCollider)
 public:
  Vector3 center() const { return center_; }
  Vector3 size() const { return size_; }
  void SetCenter(Vector3 c);
  void SetSize(Vector3 s);
  ColliderShape shapeKind() const override { return ColliderShape::Box; }
  void Reflect(Reflector& r) override;

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::one();
};

}  // namespace qm
