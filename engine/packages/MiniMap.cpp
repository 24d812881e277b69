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
  MapCentre = {p.x, p.z};
  MapRotation = t->eulerAngles().y;
}

void MiniMap::Reflect(Reflector& r) {
  bool shown = IsShown();
  r.Field("Target", Target);
  r.Field("ZoomLevel", ZoomLevel);
  r.Field("MapCentre", MapCentre);
  r.Field("MapRotation", MapRotation);
  r.ReadOnly("IsShown", shown);
}

}  // namespace qm
