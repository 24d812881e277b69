/*
 * Steers the body towards the current route point by setting its horizontal velocity, and turns
 * round at the route's ends. Once the walker is dead, FixedUpdate leaves the body alone.
 */
#include "engine/packages/PedestrianWalker.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/packages/Health.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

void PedestrianWalker::Awake() {
  body_ = GetComponent<Rigidbody>();
  health_ = GetComponent<Health>();
  if (!body_) Debug::LogWarning("PedestrianWalker on " + gameObject()->name + " has no Rigidbody; it stands still");
}

// Reads body_ unchecked, so callers must test it first, as FixedUpdate does.
bool PedestrianWalker::Dead() const { return (health_ && health_->IsDead()) || body_->isKinematic(); }

void PedestrianWalker::FixedUpdate() {
  if (!body_ || Route.empty() || Dead()) return;
  // NextPoint can be set from outside, so it is brought into the route before indexing.
  NextPoint = std::clamp(NextPoint, 0, static_cast<int>(Route.size()) - 1);
  Vector3 to = Route[static_cast<size_t>(NextPoint)] - body_->position();
  to.y = 0;
  if (to.magnitude() < ArriveDistance) {
    Advance();
    return;
  }
  const Vector3 heading = to.normalized();
  const Vector3 v = body_->velocity();
  // Keeping v.y leaves falling to the physics.
  body_->SetVelocity({heading.x * WalkSpeed, v.y, heading.z * WalkSpeed});
  const Quaternion facing = Quaternion::LookRotation(heading);
  if (Quaternion::Angle(body_->rotation(), facing) > 1) body_->MoveRotation(facing);
}

// Ping-pong along the route.
void PedestrianWalker::Advance() {
  const int last = static_cast<int>(Route.size()) - 1;
  if (last == 0) return;
  // On three points, at NextPoint 2 with step_ 1, the step becomes -1 and the next point is 1.
  if (NextPoint + step_ < 0 || NextPoint + step_ > last) step_ = -step_;
  NextPoint += step_;
}

void PedestrianWalker::Reflect(Reflector& r) {
  QM_FIELDS(r, Route, WalkSpeed, ArriveDistance, NextPoint);
}

}  // namespace qm
