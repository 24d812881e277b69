/*
 * Moves its own transform a fraction of the way to the target in each fixed step, and stays put
 * while no target is set.
 */
#include "game/FollowTargetCamera.h"

#include "engine/core/Time.h"

namespace qm {

void FollowTargetCamera::FixedUpdate() {
  const Transform* target = Target.get();
  if (!target) return;
  const float h = Time::deltaTime();
  Vector3 d = target->forward();
  d.y = 0;
  if (d.magnitude() > 0) d = d.normalized();
  Transform* self = transform();
  const Vector3 pos = self->position();
  // A force of 5 and a 0.02 s step close 0.1 of the gap; the clamp prevents overshooting on long
  // steps.
  self->SetPosition(pos + (target->position() - pos) * Mathf::Clamp(PositionFolowForce * h, 0.0f, 1.0f));
  self->SetRotation(Quaternion::Slerp(self->rotation(), Quaternion::LookRotation(d, Vector3::up()),
                                      Mathf::Clamp(RotationFolowForce * h, 0.0f, 1.0f)));
}

void FollowTargetCamera::Reflect(Reflector& r) {
  QM_FIELDS(r, Target, PositionFolowForce, RotationFolowForce);
  QM_METHODS(r, AssignTarget);
}

}  // namespace qm
