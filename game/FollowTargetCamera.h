// The helicopter's chase camera: every physics step it closes in on its target's position and turns
// towards the target's level heading, each at its own rate per second.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace qm {

class FollowTargetCamera final : public Component {
  QM_COMPONENT(FollowTargetCamera)
 public:
  Ref<Transform> Target;
  float PositionFolowForce = 5;
  float RotationFolowForce = 5;

  void AssignTarget(Transform* target) { Target = target; }
  void FixedUpdate() override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
