/*
 * Yaw and pitch are the state, and Place derives the camera's position from them. Orbit changes
 * only the angles and LateUpdate moves the camera, while ResetView moves it at once. A drag stops
 * the idle spin until ResetView.
 */
#include "engine/packages/OrbitCamera.h"

#include "engine/core/Time.h"

namespace qm {

void OrbitCamera::Awake() {
  Yaw = StartYaw;
  Pitch = StartPitch;
}

void OrbitCamera::ResetView() {
  Yaw = StartYaw;
  Pitch = StartPitch;
  dragged_ = false;
  ++Resets;
  Place();
}

void OrbitCamera::Orbit(float yawDegrees, float pitchDegrees) {
  // Yaw wraps, so 350 plus 20 gives 10; pitch stops at its limits.
  Yaw = Mathf::Repeat(Yaw + yawDegrees, 360.0f);
  Pitch = Mathf::Clamp(Pitch + pitchDegrees, MinPitch, MaxPitch);
  dragged_ = true;
}

void OrbitCamera::LateUpdate() {
  if (!dragged_) Yaw = Mathf::Repeat(Yaw + IdleSpin * Time::deltaTime(), 360.0f);
  Place();
}

void OrbitCamera::Place() {
  const Transform* target = Target.get();
  if (!target) return;
  const Vector3 at = target->position();
  transform()->SetPosition(at - Quaternion::Euler(Pitch, Yaw, 0) * Vector3::forward() * Distance);
  transform()->LookAt(at);
}

void OrbitCamera::Reflect(Reflector& r) {
  QM_FIELDS(r, Target, Distance, StartYaw, StartPitch, MinPitch, MaxPitch, IdleSpin, Yaw, Pitch);
  QM_READONLY(r, Resets);
  QM_METHODS(r, ResetView, Orbit);
}

}  // namespace qm
