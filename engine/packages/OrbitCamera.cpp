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
  r.Field("Target", Target);
  r.Field("Distance", Distance);
  r.Field("StartYaw", StartYaw);
  r.Field("StartPitch", StartPitch);
  r.Field("MinPitch", MinPitch);
  r.Field("MaxPitch", MaxPitch);
  r.Field("IdleSpin", IdleSpin);
  r.Field("Yaw", Yaw);
  r.Field("Pitch", Pitch);
  r.ReadOnly("Resets", Resets);
  r.Method("ResetView", this, &OrbitCamera::ResetView);
  r.Method("Orbit", this, &OrbitCamera::Orbit);
}

}  // namespace qm
