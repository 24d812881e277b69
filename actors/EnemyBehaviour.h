// A mission enemy. A guard stands with its pistol drawn until the player (on foot or in a vehicle)
// enters its detection box, then walks its route, stopping at each waypoint to turn, aim and fire,
// and keeps firing at the last one. A chaser walks straight at the player from the start, twice as
// fast, and is gone 2 s after it first comes within 10 units. Shots are a ray on the "Player"
// layer that deals the enemy's damage; the enemy's health calls EnemyIsDead, which counts the kill
// with the game manager.
//
// The shot itself (ShootBullet) is the shoot animation's event: the "Shoot" trigger starts the
// clip, whose firing moment lies between the trigger and the end of aiming.
#pragma once
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/packages/Damage.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"

namespace qm {

class EnemyBehaviour final : public Component {
  QM_COMPONENT(EnemyBehaviour)
 public:
  static constexpr float kWalkSpeed = 1;         // units per second; a chaser runs at twice this
  static constexpr float kArrivalDistance = 1;
  static constexpr float kArrivalLatch = 1;      // seconds before another arrival counts
  static constexpr float kCatchDistance = 10;    // a chaser this close is removed...
  static constexpr float kRemoveDelay = 2;       // ...this many seconds later (a dead chaser too)
  static constexpr float kAimTime = 1;           // the shooting cycle: aim, shoot, lower the gun
  static constexpr float kShootTime = 0.2f;
  static constexpr float kRecoverTime = 0.5f;
  static constexpr float kFlashTime = 0.1f;
  static constexpr float kGunShotVolume = 0.8f;
  static constexpr float kMuzzleHeight = 1.5f;
  static constexpr float kShotRange = 100;

  // ---- set by the mission template
  bool IsThisCop = false;  // a chaser
  Ref<GameObject> Laser;
  std::vector<Ref<GameObject>> WayPoints;
  const AudioClip* GunShot = nullptr;
  Ref<GameObject> BulletSpawner;  // the pistol's muzzle; its first child is the muzzle flash

  // ---- entry points
  void StartMovement();
  void StartSingleShot();
  void ShootBullet();
  void EnemyIsDead();
  void FlashOff();
  void BoolFalse() { callonce = false; }

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override;
  void Reflect(Reflector& r) override;

 private:
  void MoveToPosition();
  void Next_Position();
  void MoveTowardPlayer();
  Task ShootingStep();
  void StartShootingStep() { StartCoroutine(ShootingStep()); }
  void Raycasting();
  void Face(Vector3 target);
  Vector3 WayPointPosition(int i) const;
  void SetForward(float v);
  void SetAim(bool on);
  bool PlayerIsDead() const;

  Ref<Animator> anim;
  Ref<Damage> damage;
  Ref<GameObject> Flash;
  const ObjectTemplate* BulletHitEffect = nullptr;
  int CurrentWayPoint = 0;
  bool callonce = false;
  bool StopWalking = false;
  Vector3 PostionForAi;
  bool Dead = false;
  bool Once = false;
  bool lastPoint = false;
  bool StopShooting = false;
  Ref<AudioSource> source;
  Ref<GameObject> Player;

  Ref<CapsuleCollider> body_;
  Ref<BoxCollider> detection_;
  int playerMask_ = 0;
  bool removing_ = false;  // the removal is scheduled; later requests change nothing
};

}  // namespace qm
