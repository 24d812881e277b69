// Capsule collider settings.
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Log.h"

namespace qm {

void CapsuleCollider::SetCenter(Vector3 c) {
  center_ = c;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
  height_ = h;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Debug::LogError("CapsuleCollider direction must be 0 (x), 1 (y) or 2 (z), not " + std::to_string(axis));
    return;
  }
  direction_ = axis;
  ShapeChanged();
}

void CapsuleCollider::Reflect(Reflector& r) {
  Collider::Reflect(r);
  r.ReadOnly("center", center_);
  r.ReadOnly("radius", radius_);
  r.ReadOnly("height", height_);
  r.ReadOnly("direction", direction_);
}

}  // namespace qm
