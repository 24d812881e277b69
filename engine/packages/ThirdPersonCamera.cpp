/*
 * Each LateUpdate with a target places the camera from the target's pose, jumping there the first
 * time and easing afterwards.
 */
#include "engine/packages/ThirdPersonCamera.h"

#include "engine/core/Time.h"

namespace qm {

void ThirdPersonCamera::LateUpdate() {
  const Transform* target = Target.get();
  if (!target) return;
  const Vector3 at = target->position();
  const Vector3 wanted = at - target->forward() * Distance + Vector3::up() * Height;
  // At 60 frames per second the default damping of 6 covers a tenth of the remaining way per
  // frame.
  const Vector3 pos = placed_ ? Vector3::Lerp(transform()->position(), wanted, Damping * Time::deltaTime()) : wanted;
  placed_ = true;
  transform()->SetPosition(pos);
  transform()->LookAt(at + Vector3::up() * LookHeight);
}

void ThirdPersonCamera::Reflect(Reflector& r) {
  QM_FIELDS(r, Target, Distance, Height, LookHeight, Damping);
}

}  // namespace qm
