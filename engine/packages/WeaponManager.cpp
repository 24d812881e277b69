/*
 * Turns a held trigger into rays and damage. Update first passes any change of trigger or weapon
 * to the weapon's listeners, then calls Fire, where the weapon's own interval decides whether a
 * shot goes. Fire sends each ray through Shoot and doesn't invoke OnFiring itself.
 */
#include "engine/packages/WeaponManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/packages/Damage.h"
#include "engine/packages/Health.h"
#include "engine/packages/Weapon.h"
#include "engine/physics/Collider.h"

namespace qm {

namespace {
constexpr float kMeleeReach = 1.6f;

bool TakesDamage(const Collider* c) {
  GameObject* go = c ? c->gameObject() : nullptr;
  return go && (go->GetComponentInParent<Health>() || go->GetComponentInParent<DamageReceiver>());
}

// Uses a random point in a circle of the given degrees as pitch and yaw in the aim's own frame, so
// the spread turns with the shooter.
Vector3 Scatter(Vector3 aim, float degrees) {
  if (degrees <= 0) return aim;
  Vector2 d = Random::insideUnitCircle() * degrees;
  Quaternion turn = Quaternion::LookRotation(aim) * Quaternion::Euler(d.y, d.x, 0);
  return turn * Vector3::forward();
}
}  // namespace

void WeaponManager::EquipRightHand(GameObject* weapon) {
  if (!weapon) return;
  // With no hand set, the weapon still becomes the current one but stays where it is.
  if (Transform* hand = RightHand.get()) {
    weapon->transform()->SetParent(hand, false);
    weapon->transform()->SetLocalPosition(Vector3::zero());
    weapon->transform()->SetLocalRotation(Quaternion::identity());
  }
  CurrentWeapon = weapon;
}

void WeaponManager::Update() {
  const bool wanted = FireHeld || Input::GetKey(KeyCode::Mouse0);
  TellFiring(wanted);
  if (wanted) Fire();
}

// The held weapon hears when the trigger is pulled and let go (a weapon put away while firing is
// let go of first).
void WeaponManager::TellFiring(bool wanted) {
  GameObject* held = CurrentWeapon.get();
  // The weapon is compared too, so a swap with the trigger held gets through: the old weapon hears
  // false, the new one true.
  if (wanted == firing_ && held == firingWith_.get()) return;
  if (firing_)
    if (GameObject* before = firingWith_.get())
      if (auto* w = before->GetComponent<Weapon>()) w->OnFiring.Invoke(false);
  firing_ = wanted;
  firingWith_ = held;
  if (wanted && held)
    if (auto* w = held->GetComponent<Weapon>()) w->OnFiring.Invoke(true);
}

bool WeaponManager::Fire() {
  GameObject* held = CurrentWeapon.get();
  if (!held || !held->activeInHierarchy() || !gameObject()->activeInHierarchy()) return false;
  auto* weapon = held->GetComponent<Weapon>();
  if (!weapon || !weapon->TryTrigger(Time::time())) return false;
  if (auto* me = GetComponent<Health>(); me && me->IsDead()) return false;
  const auto* damage = held->GetComponent<Damage>();
  const Vector3 origin = transform()->position() + Vector3::up() * AimHeight;
  const Vector3 aim = transform()->forward();
  ++ShotsFired;
  if (auto* audio = held->GetComponent<AudioSource>(); audio && weapon->ShotSound) audio->PlayOneShot(weapon->ShotSound);
  const int rays = std::max(1, weapon->RaysPerShot);
  // The first ray keeps the exact aim and the others scatter. Each carries the full damage: 8
  // pellets at 10 deal up to 80.
  for (int i = 0; i < rays; ++i)
    Shoot(*weapon, origin, i == 0 ? aim : Scatter(aim, weapon->SpreadAngle), damage ? damage->DamageAmount : 0.0f);
  return true;
}

void WeaponManager::Shoot(Weapon& weapon, Vector3 origin, Vector3 aim, float damage) {
  const float reach = weapon.Range > 0 ? weapon.Range : kMeleeReach;
  RaycastHit hit;
  bool struck = Physics::Raycast(origin, aim, hit, reach, weapon.HitMask, QueryTriggerInteraction::Ignore);
  // The wider sphere is tried only when the thin ray finds nothing that takes damage. Its hit must
  // not lie more than the radius beyond what the ray struck, so the assist doesn't reach far
  // behind a wall: with a wall at 10 and radius 0.3, a target at 10.2 counts and one at 11
  // doesn't.
  if (!struck || !TakesDamage(hit.collider)) {
    RaycastHit assisted;
    if (Physics::SphereCast(origin, AimAssistRadius, aim, assisted, reach, weapon.HitMask, QueryTriggerInteraction::Ignore) &&
        TakesDamage(assisted.collider) && (!struck || assisted.distance <= hit.distance + AimAssistRadius))
      hit = assisted, struck = true;
  }
  if (!struck) return;
  LastHit = hit.collider->gameObject();
  Damage::DealDamage(hit.collider->gameObject(), damage);
}

void WeaponManager::Reflect(Reflector& r) {
  QM_FIELDS(r, RightHand, CurrentWeapon, AimHeight, AimAssistRadius, FireHeld);
  QM_READONLY(r, ShotsFired);
  QM_FIELDS(r, LastHit);
  QM_METHODS(r, EquipRightHand, Fire, HoldFire);
}

}  // namespace qm
