/*
 * Shrinks the capsule and makes the rigidbody kinematic when Died is called; a missing one of the
 * two is reported but does not stop the other from being changed.
 */
#include "actors/WalkingPeopleHealth.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

void WalkingPeopleHealth::Died() {
  auto* body = GetComponent<CapsuleCollider>();
  auto* rb = GetComponent<Rigidbody>();
  if (!body || !rb) Debug::LogWarning("WalkingPeopleHealth on " + gameObject()->name + " misses its capsule or its body");
  if (body) {
    body->SetRadius(kDeadSize);
    body->SetHeight(kDeadSize);
  }
  if (rb) rb->SetIsKinematic(true);
}

void WalkingPeopleHealth::Reflect(Reflector& r) {
  QM_METHODS(r, Died, GetDamages);
}

}  // namespace qm
