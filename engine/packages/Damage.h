// The third-person shooter package's damage component: what one blow or shot of its owner does (a
// weapon, an enemy's pistol). Dealing it finds the health, or the damage receiver, of what was hit
// on that object or above it.
#pragma once
#include "engine/core/Component.h"

namespace qm {

class Damage final : public Component {
  QM_COMPONENT(Damage)
 public:
  float DamageAmount = 10;

  // Deals DamageAmount to `target`; false when nothing there takes damage.
  bool ApplyDamage(GameObject* target);
  // The same for any amount, from any source.
  static bool DealDamage(GameObject* target, float amount);

  void Reflect(Reflector& r) override;
};

}  // namespace qm
