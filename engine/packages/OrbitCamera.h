// The store's orbit camera: circles its target at a distance, turned by the player's drags and
// slowly on its own, looking at it. Reset puts it back on its starting view.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace qm {

class OrbitCamera final : public Component {
  QM_COMPONENT(OrbitCamera)
 public:
  Ref<Transform> Target;
  float Distance = 2.5f;
  float StartYaw = 0;
  float StartPitch = 12;
  float MinPitch = -10;
  float MaxPitch = 60;
  float IdleSpin = 12;   // degrees per second while nobody drags
  float Yaw = 0;
  float Pitch = 12;
  int Resets = 0;        // how often the view was put back

  void ResetView();
  // A drag across the screen turns the view by these degrees.
  void Orbit(float yawDegrees, float pitchDegrees);

  void Awake() override;
  void LateUpdate() override;
  void Reflect(Reflector& r) override;

 private:
  void Place();
  bool dragged_ = false;
};

}  // namespace qm
