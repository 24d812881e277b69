/*
 * Eases only yaw and height towards the target's, then rebuilds the position from them, so the
 * horizontal distance doesn't lag and the target's pitch and roll don't swing the camera.
 */
#include "engine/packages/VehicleCamera.h"

#include "engine/core/Time.h"

namespace qm {

void VehicleCamera::SetTarget(Transform* target) {
  Target = target;
  followed_ = nullptr;
}

void VehicleCamera::LateUpdate() { Follow(Time::deltaTime()); }

void VehicleCamera::Follow(float dt) {
  Transform* target = Target.get();
  if (!target) return;
  Transform* self = transform();
  const Vector3 at = target->position();
  const float wantedYaw = target->eulerAngles().y, wantedHeight = at.y + Height;
  float yaw = wantedYaw, height = wantedHeight;
  // A target not followed yet skips the easing. With RotationDamping 3 and dt 0.02, a frame closes
  // 6% of the angle left.
  if (followed_ == target) {
    yaw = Mathf::LerpAngle(self->eulerAngles().y, wantedYaw, RotationDamping * dt);
    height = Mathf::Lerp(self->position().y, wantedHeight, HeightDamping * dt);
  }
  followed_ = target;
  Vector3 pos = at - Quaternion::Euler(0, yaw, 0) * Vector3::forward() * Distance;
  pos.y = height;
  self->SetPosition(pos);
  self->LookAt(at);
}

void VehicleCamera::Reflect(Reflector& r) {
  QM_FIELDS(r, Target, Distance, Height, HeightDamping, RotationDamping);
  QM_METHODS(r, SetTarget);
}

}  // namespace qm
