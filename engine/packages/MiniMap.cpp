/*
 * Copies the target's ground position and heading into the map's fields in LateUpdate; without a
 * target the last values stay.
 */
#include "engine/packages/MiniMap.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

namespace qm {

bool MiniMap::IsShown() const {
  const Canvas* canvas = GetComponent<Canvas>();
  return canvas && canvas->enabled() && gameObject()->activeInHierarchy();
}

void MiniMap::LateUpdate() {
  const Transform* t = Target.get();
  if (!t) return;
  const Vector3 p = t->position();
  // World z becomes the second map component; height is dropped.
  MapCentre = {p.x, p.z};
  MapRotation = t->eulerAngles().y;
}

void MiniMap::Reflect(Reflector& r) {
  QM_FIELDS(r, Target, ZoomLevel, MapCentre, MapRotation);
  QM_READONLY(r, IsShown);
}

}  // namespace qm
