/*
 * Fires the gun and the missiles as a ray from the muzzle plus a coroutine that pushes the hit
 * body later. Both fire methods refuse while their reload timer is above zero, find their muzzle,
 * start a flight if the ray hits, then take one round off the count and restart the timer. Update
 * runs the timers down. Missiles switch pods after each launch and add a blast around the hit
 * point.
 */
#include "helicopter/HeliWeapons.h"

#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

namespace {
// With a hit 100 units away, a bullet pushes after 1.2 s and a missile after 1.8 s.
constexpr float kBulletSecondsPerUnit = 0.012f;  // 83.3 units per second
constexpr float kRocketSecondsPerUnit = 0.018f;  // 55.6 units per second
constexpr float kBulletPush = 300;
constexpr float kRocketPush = 600;
constexpr float kBlastRadius = 10;
constexpr float kBlastForce = 300;
constexpr float kBlastLift = 3;

// The rigid body on the object itself (a collider on a child of a body pushes nothing directly).
Rigidbody* OwnBody(GameObject* go) { return go ? go->GetComponent<Rigidbody>() : nullptr; }
}  // namespace

void HeliWeapons::Awake() { _heli = gameObject()->parentObject(); }

void HeliWeapons::Update() {
  const float dt = Time::deltaTime();
  if (_curBulletReload > 0) _curBulletReload -= dt;
  if (_curRocketReload > 0) _curRocketReload -= dt;
}

// An index past the end of the list gives null, so the fire methods need a single check for a
// missing muzzle.
GameObject* HeliWeapons::Pivot(size_t i) const { return i < WeaponsPivot.size() ? WeaponsPivot[i].get() : nullptr; }

// Read when a flight ends, so the push follows the helicopter's heading at impact and not at the
// moment of firing.
Vector3 HeliWeapons::HeliForward() const {
  return _heli ? _heli->transform()->forward() : transform()->forward();
}

// The shot's sound at a random pitch and one particle from the muzzle.
void HeliWeapons::Shot(GameObject* muzzle, float minPitch, float maxPitch) {
  if (auto* source = muzzle->GetComponent<AudioSource>()) {
    source->pitch = Random::Range(minPitch, maxPitch);
    source->Play();
  }
  if (auto* particles = muzzle->GetComponent<ParticleSystem>()) particles->Emit(1);
}

// Without a muzzle it returns before the count and the timer change. A ray that hits nothing still
// costs a round and the reload.
void HeliWeapons::FireBullet() {
  if (_curBulletReload > 0) return;
  GameObject* muzzle = Pivot(0);
  if (!muzzle) {
    Debug::LogWarning("HeliWeapons: there is no gun muzzle (WeaponsPivot[0])");
    return;
  }
  const Vector3 from = muzzle->transform()->position();
  RaycastHit hit;
  if (Physics::Raycast(from, muzzle->transform()->forward(), hit)) {
    const float d = Vector3::Distance(from, hit.point);
    StartCoroutine(BulletFlight(hit.point, hit.collider->gameObject(), d * kBulletSecondsPerUnit));
  }
  Shot(muzzle, 0.8f, 1.2f);
  Bullets = Bullets - 1;
  _curBulletReload = BulletReloadTime;
}

void HeliWeapons::FireMissile() {
  if (_curRocketReload > 0) return;
  // The side flips after the pod check, so a missing pod leaves side, count and timer as they
  // were.
  GameObject* pod = Pivot(_rightRocketSide ? 1 : 2);
  if (!pod) {
    Debug::LogWarning("HeliWeapons: there is no missile pod (WeaponsPivot[" + std::to_string(_rightRocketSide ? 1 : 2) +
                      "])");
    return;
  }
  Shot(pod, 0.9f, 1.1f);
  _rightRocketSide = !_rightRocketSide;  // the first missile leaves from the left pod
  const Vector3 from = pod->transform()->position();
  RaycastHit hit;
  if (Physics::Raycast(from, pod->transform()->forward(), hit)) {
    const float d = Vector3::Distance(from, hit.point);
    StartCoroutine(RocketFlight(hit.point, hit.collider->gameObject(), d * kRocketSecondsPerUnit));
  }
  Rockets = Rockets - 1;
  _curRocketReload = RocketReloadTime;
}

// The target is read again after the wait, and OwnBody accepts null, so a flight whose target is
// gone by then pushes nothing.
Task HeliWeapons::BulletFlight(Vector3 /*point*/, Ref<GameObject> target, float time) {
  co_await WaitForSeconds{time};
  if (Rigidbody* body = OwnBody(target.get())) body->AddForce(HeliForward() * kBulletPush);
}

// The directly hit body is pushed, and every body with a collider within the blast is pushed once
// per such collider (so the hit body twice).
Task HeliWeapons::RocketFlight(Vector3 point, Ref<GameObject> target, float time) {
  co_await WaitForSeconds{time};
  if (Rigidbody* body = OwnBody(target.get())) body->AddForce(HeliForward() * kRocketPush);
  // Only the first n entries belong to this query; later ones may be left from an earlier blast.
  const int n = Physics::OverlapSphereNonAlloc(point, kBlastRadius, blast_);
  if (n == static_cast<int>(blast_.size()))
    Debug::LogWarning("HeliWeapons: more colliders in the blast than it can push; the farthest may be missed");
  for (int i = 0; i < n; ++i)
    if (Rigidbody* body = OwnBody(blast_[static_cast<size_t>(i)]->gameObject()))
      body->AddExplosionForce(kBlastForce, point, kBlastRadius, kBlastLift);
}

void HeliWeapons::Reflect(Reflector& r) {
  QM_FIELDS(r, WeaponsPivot, Rockets, Bullets, RocketReloadTime, _curRocketReload, BulletReloadTime,
             _curBulletReload, _rightRocketSide);
  QM_READONLY(r, _heli);
  QM_METHODS(r, FireBullet, FireMissile);
  // The flights are coroutines, so their names are bound to the wrappers that pass them to
  // StartCoroutine.
  r.Method("BulletFlight", this, &HeliWeapons::StartBulletFlight);
  r.Method("RocketFlight", this, &HeliWeapons::StartRocketFlight);
}

}  // namespace qm
