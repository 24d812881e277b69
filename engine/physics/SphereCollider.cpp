// Sphere collider settings.
#include "engine/physics/SphereCollider.h"

namespace qm {

void SphereCollider::SetCenter(Vector3 c) {
  // A refused value returns here, keeping the old centre and skipping ShapeChanged.
  if (!Usable(c, "center", false)) return;
  center_ = c;
  ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
  if (!Usable(r, "radius")) return;
  radius_ = r;
  ShapeChanged();
}

// Naming the setters gives reflected writes the same checks.
void SphereCollider::Reflect(Reflector& r) { QM_PROPERTIES(r, (center, SetCenter), (radius, SetRadius)); }

}  // namespace qm
