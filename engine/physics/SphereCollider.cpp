// Sphere collider settings.
#include "engine/physics/SphereCollider.h"

namespace qm {

void SphereCollider::SetCenter(Vector3 c) {
  center_ = c;
  ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

void SphereCollider::Reflect(Reflector& r) {
  Collider::Reflect(r);
  r.ReadOnly("center", center_);
  r.ReadOnly("radius", radius_);
}

}  // namespace qm
