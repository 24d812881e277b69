// Box collider settings.
#include "engine/physics/BoxCollider.h"

namespace qm {

// Checks a new centre or size before storing it and then announces the change, so a refused value
// leaves the box as it was.
void BoxCollider::SetCenter(Vector3 c) {
  if (!Usable(c, "center", false)) return;
  center_ = c;
  ShapeChanged();
}

void BoxCollider::SetSize(Vector3 s) {
  if (!Usable(s, "size", true)) return;
  size_ = s;
  ShapeChanged();
}

void BoxCollider::Reflect(Reflector& r) { QM_PROPERTIES(r, (center, SetCenter), (size, SetSize)); }

}  // namespace qm
