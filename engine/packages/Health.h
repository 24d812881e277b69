// The third-person shooter package's health component: the hit points of a character (the avatar,
// an enemy, a pedestrian). Damage lowers them; when they run out the character is dead and the
// death event is raised, once; restoring fills them up and brings the character back.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

namespace qm {

class Health final : public Component {
  QM_COMPONENT(Health)
 public:
  float MaxHealth = 100;
  float CurrentHealth = 100;
  SceneEvent<> OnDeath;             // raised when the hit points run out
  SceneEvent<float> OnDamaged;      // raised with the damage of every blow that counted

  bool IsDead() const { return dead_; }
  // Lowers the hit points; ignored while dead and for amounts that are not positive numbers.
  void TakeDamage(float amount);
  void RestoreFullHealth();

  void Awake() override;
  void Reflect(Reflector& r) override;

 private:
  bool dead_ = false;
};

// A thing without hit points that still reacts to blows and shots (a traffic car): its event is
// raised with the damage, and the scene binds it to whatever handles the hit.
class DamageReceiver final : public Component {
  QM_COMPONENT(DamageReceiver)
 public:
  SceneEvent<float> OnDamage;
  void ReceiveDamage(float amount);
  void Reflect(Reflector& r) override;
};

}  // namespace qm
