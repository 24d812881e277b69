// Capsule collider settings.
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Log.h"

namespace qm {

// Keeps the capsule's settings behind setters that refuse bad input, store good input and then
// report the change, so whatever rebuilds the shape reads the new value.
void CapsuleCollider::SetCenter(Vector3 c) {
  if (!Usable(c, "center", false)) return;
  center_ = c;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
  if (!Usable(r, "radius")) return;
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
  if (!Usable(h, "height")) return;
  height_ = h;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  // An axis outside the range is refused, not clamped: 3 logs an error and leaves the direction
  // and shape alone.
  if (axis < 0 || axis > 2) {
    Debug::LogError("CapsuleCollider direction must be 0 (x), 1 (y) or 2 (z), not " + std::to_string(axis));
    return;
  }
  direction_ = axis;
  ShapeChanged();
}

void CapsuleCollider::Reflect(Reflector& r) {
  QM_PROPERTIES(r, (center, SetCenter), (radius, SetRadius), (height, SetHeight), (direction, SetDirection));
}

}  // namespace qm
