// The helicopter's machine gun and its two missile pods. A shot aims by an instant ray test and
// acts later: the sound and the muzzle particle come at once, and after a travel time that grows
// with the distance the hit body is pushed (missiles also push every body within 10 units of the
// hit point). The weapons deal no damage of their own; only bodies that physics moves are pushed.
#pragma once
#include <array>
#include <vector>

#include "engine/core/Component.h"

namespace qm {

class Collider;

class HeliWeapons final : public Component {
  QM_COMPONENT(HeliWeapons)
 public:
  // Muzzles: 0 the gun, 1 the right pod, 2 the left pod; each with its shot's audio source and
  // particle emitter, its forward axis along the line of fire.
  std::vector<Ref<GameObject>> WeaponsPivot;
  int Rockets = 0;
  int Bullets = 0;
  float RocketReloadTime = 0;
  float BulletReloadTime = 0;

  void FireBullet();
  void FireMissile();
  // The flights of a shot started by name (a scenario's call).
  void StartBulletFlight(Vector3 point, GameObject* target, float time) {
    StartCoroutine(BulletFlight(point, target, time));
  }
  void StartRocketFlight(Vector3 point, GameObject* target, float time) {
    StartCoroutine(RocketFlight(point, target, time));
  }

  void Awake() override;
  void Update() override;
  void Reflect(Reflector& r) override;

 private:
  Task BulletFlight(Vector3 point, Ref<GameObject> target, float time);
  Task RocketFlight(Vector3 point, Ref<GameObject> target, float time);
  GameObject* Pivot(size_t i) const;
  static void Shot(GameObject* muzzle, float minPitch, float maxPitch);
  Vector3 HeliForward() const;

  float _curRocketReload = 0;
  float _curBulletReload = 0;
  bool _rightRocketSide = false;
  Ref<GameObject> _heli;
  std::array<Collider*, 256> blast_{};  // the missile's area query, kept from shot to shot
};

}  // namespace qm
