// The third-person shooter package's camera: follows the avatar from behind and above, easing
// after it, and looks at its shoulders.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace qm {

class ThirdPersonCamera final : public Component {
  QM_COMPONENT(ThirdPersonCamera)
 public:
  Ref<Transform> Target;
  float Distance = 4;
  float Height = 2.2f;
  float LookHeight = 1.5f;
  float Damping = 6;

  void LateUpdate() override;
  void Reflect(Reflector& r) override;

 private:
  bool placed_ = false;
};

}  // namespace qm
