// The car-physics package's vehicle camera: follows its target from behind at a distance and a
// height, catching up with the target's height at the height damping rate and with its heading at
// the rotation damping rate, and looks at it. A new target is taken up at once.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace qm {

class VehicleCamera final : public Component {
  QM_COMPONENT(VehicleCamera)
 public:
  Ref<Transform> Target;
  float Distance = 6;
  float Height = 2;
  float HeightDamping = 2;
  float RotationDamping = 3;

  void SetTarget(Transform* target);
  void LateUpdate() override;
  void Reflect(Reflector& r) override;

 private:
  void Follow(float dt);
  Transform* followed_ = nullptr;  // the target the camera has caught up with
};

}  // namespace qm
