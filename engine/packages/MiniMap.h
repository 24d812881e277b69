// The mini-map package: a map of the city around its target, drawn on the canvas of its own object.
// The game shows and hides it by switching that canvas; the map keeps tracking its target while
// hidden, so it is up to date the moment it shows again.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace qm {

class MiniMap final : public Component {
  QM_COMPONENT(MiniMap)
 public:
  Ref<Transform> Target;
  float ZoomLevel = 60;   // metres of the city across the map
  Vector2 MapCentre;      // the target's ground position (x, z)
  float MapRotation = 0;  // the target's heading, which the map turns against

  bool IsShown() const;
  void LateUpdate() override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
