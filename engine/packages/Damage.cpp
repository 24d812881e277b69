/*
 * Passes damage to whatever on the target or above it can take it; Health is tried first, so an
 * object with both kinds of component is hit once.
 */
#include "engine/packages/Damage.h"

#include "engine/core/GameObject.h"
#include "engine/packages/Health.h"

namespace qm {

bool Damage::ApplyDamage(GameObject* target) { return DealDamage(target, DamageAmount); }

bool Damage::DealDamage(GameObject* target, float amount) {
  if (!target) return false;
  if (auto* health = target->GetComponentInParent<Health>()) {
    health->TakeDamage(amount);
    // True even if Health ignores the amount, as it does once dead.
    return true;
  }
  if (auto* receiver = target->GetComponentInParent<DamageReceiver>()) {
    receiver->ReceiveDamage(amount);
    return true;
  }
  return false;
}

void Damage::Reflect(Reflector& r) {
  QM_FIELDS(r, DamageAmount);
  QM_METHODS(r, ApplyDamage);
}

}  // namespace qm
