// The third-person shooter package's weapon manager on the avatar: holds the weapon object in the
// right hand and fires it along the avatar's aim, dealing the weapon's damage to what each ray
// hits. A light aim assist lets a shot that would just miss a target take it (phone players aim
// with a thumb). Firing follows the on-screen fire control or the left mouse button.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace qm {

class Weapon;

class WeaponManager final : public Component {
  QM_COMPONENT(WeaponManager)
 public:
  Ref<Transform> RightHand;
  Ref<GameObject> CurrentWeapon;
  float AimHeight = 1.4f;        // shots leave at chest height above the avatar's feet
  float AimAssistRadius = 0.5f;
  bool FireHeld = false;         // the on-screen fire control is held
  int ShotsFired = 0;
  Ref<GameObject> LastHit;       // what the last ray that hit something hit

  // Puts `weapon` in the right hand (at the hand's origin) as the weapon fired from now on.
  void EquipRightHand(GameObject* weapon);
  // One shot now, if a weapon is held and ready; true when it fired.
  bool Fire();
  void HoldFire(bool down) { FireHeld = down; }

  void Update() override;
  void Reflect(Reflector& r) override;

 private:
  void Shoot(Weapon& weapon, Vector3 origin, Vector3 aim, float damage);
  void TellFiring(bool wanted);
  bool firing_ = false;          // the trigger is pulled...
  Ref<GameObject> firingWith_;   // ...with this weapon in hand
};

}  // namespace qm
