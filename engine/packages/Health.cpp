/*
 * Keeps the hit points and the dead flag in step, and raises the events through which the scene
 * reacts to blows and death.
 */
#include "engine/packages/Health.h"

#include <cmath>

namespace qm {

void Health::Awake() {
  CurrentHealth = MaxHealth;
  // A character without hit points starts out dead, and OnDeath is not raised for it.
  dead_ = MaxHealth <= 0;
}

void Health::TakeDamage(float amount) {
  // Written as a negated comparison so that NaN is refused too.
  if (dead_ || !(amount > 0) || !std::isfinite(amount)) return;
  CurrentHealth = std::max(0.0f, CurrentHealth - amount);
  OnDamaged.Invoke(amount);
  // An OnDamaged listener may itself deal the fatal blow; checking dead_ again keeps OnDeath from
  // being raised twice.
  if (CurrentHealth > 0 || dead_) return;
  dead_ = true;
  OnDeath.Invoke();
}

void Health::RestoreFullHealth() {
  CurrentHealth = MaxHealth;
  dead_ = false;
}

void Health::Reflect(Reflector& r) {
  QM_FIELDS(r, MaxHealth, CurrentHealth);
  QM_READONLY(r, IsDead);
  r.Field("OnDeath", OnDeath.Listeners);
  r.Field("OnDamaged", OnDamaged.Listeners);
  QM_METHODS(r, TakeDamage, RestoreFullHealth);
}

void DamageReceiver::ReceiveDamage(float amount) {
  if (amount > 0 && std::isfinite(amount)) OnDamage.Invoke(amount);
}

void DamageReceiver::Reflect(Reflector& r) {
  r.Field("OnDamage", OnDamage.Listeners);
  QM_METHODS(r, ReceiveDamage);
}

}  // namespace qm
