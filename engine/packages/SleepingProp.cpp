#include "engine/packages/SleepingProp.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"

namespace qm {

void SleepingProp::Awake() {
  body_ = GetComponent<Rigidbody>();
  if (!body_) {
    Debug::LogWarning("SleepingProp on " + gameObject()->name + " has no Rigidbody; it stays where it is");
    return;
  }
  Freeze();
}

void SleepingProp::Freeze() {
  if (!body_) return;
  body_->SetVelocity({});
  body_->SetAngularVelocity({});
  body_->SetIsKinematic(true);
  body_->Sleep();
  frozen_ = true;
}

void SleepingProp::Unfreeze() {
  if (!body_ || !frozen_) return;
  frozen_ = false;
  body_->SetIsKinematic(false);
  body_->WakeUp();
}

// The hitter was stopped by a prop that could not move; the prop now takes the momentum an
// inelastic hit would have given it (all of it from a kinematic hitter, which nothing slows).
void SleepingProp::OnCollisionEnter(const Collision& c) {
  if (!frozen_ || !c.rigidbody) return;
  const Vector3 v = c.relativeVelocity;
  if (v.magnitude() <= WakeSpeed) return;
  Unfreeze();
  const float own = body_->mass();
  const float share = c.rigidbody->isKinematic() ? 1.0f : c.rigidbody->mass() / (c.rigidbody->mass() + own);
  body_->SetVelocity(v * share);
}

void SleepingProp::SetRenderersEnabled(bool on) {
  std::vector<Renderer*> renderers;
  gameObject()->GetComponentsInChildren(renderers, true);
  for (Renderer* r : renderers) r->SetEnabled(on);
}

void SleepingProp::Reflect(Reflector& r) {
  QM_FIELDS(r, WakeSpeed);
  QM_READONLY(r, IsFrozen);
  QM_METHODS(r, Show, Hide, Unfreeze, Freeze);
}

}  // namespace qm
