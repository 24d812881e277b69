// Box collider settings.
#include "engine/physics/BoxCollider.h"

namespace qm {

void BoxCollider::SetCenter(Vector3 c) {
  center_ = c;
  ShapeChanged();
}

void BoxCollider::SetSize(Vector3 s) {
  size_ = s;
  ShapeChanged();
}

void BoxCollider::Reflect(Reflector& r) {
  Collider::Reflect(r);
  r.ReadOnly("center", center_);
  r.ReadOnly("size", size_);
}

}  // namespace qm
