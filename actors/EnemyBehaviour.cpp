/*
 * Runs one enemy as a small state machine held in flags. StopWalking gates Update: a guard starts
 * with it set until StartMovement clears it, and ShootingStep sets it again for the length of a
 * firing stop. Arrival at a waypoint picks the next one and starts that cycle; the shot comes in
 * separately through ShootBullet, which casts the ray, applies damage and may set StopShooting.
 * Dead and StopShooting block new cycles.
 */
#include "actors/EnemyBehaviour.h"

#include "actors/BulletHitEffects.h"
#include "engine/core/Log.h"
#include "engine/packages/Health.h"
#include "engine/physics/Physics.h"
#include "game/MyGameManager.h"

namespace qm {

namespace {
constexpr float kStartForward = 0.7f;  // the walk animation's blend when movement starts
constexpr float kWalkOnForward = 0.5f;  // ...and when walking on after a shot

// Returns the first trigger box in component order and passes over solid ones; with null,
// OnTriggerEnter has nothing to switch off.
BoxCollider* DetectionBox(GameObject* go) {
  for (auto& c : go->components())
    if (auto* box = dynamic_cast<BoxCollider*>(c.get()); box && box->isTrigger()) return box;
  return nullptr;
}
}  // namespace

// ---------------------------------------------------------------- start-up

void EnemyBehaviour::Start() {
  anim = GetComponent<Animator>();
  if (anim) anim->SetBool("EquipPistol", true);
  Dead = false;
  GameObject* spawner = BulletSpawner.get();
  Flash = spawner && spawner->transform()->childCount() > 0 ? spawner->transform()->GetChild(0)->gameObject() : nullptr;
  MyGameManager* gm = MyGameManager::Instance;
  BulletHitEffect = gm ? gm->BulletHitEffect : nullptr;
  damage = GetComponent<Damage>();
  if (WayPoints.empty())
    Debug::LogError("EnemyBehaviour on " + gameObject()->name + " has no waypoints; it stays where it stands");
  // Set first because WayPointPosition falls back to this value: with no usable waypoint the
  // enemy's goal is its own position.
  PostionForAi = transform()->position();
  PostionForAi = WayPointPosition(CurrentWayPoint);
  source = GetComponent<AudioSource>();
  Player = gm ? gm->MyGangsta : nullptr;
  body_ = GetComponent<CapsuleCollider>();
  detection_ = DetectionBox(gameObject());
  playerMask_ = LayerMask::GetMask({"Player"});
  StopWalking = !IsThisCop;
  if (IsThisCop) StartMovement();
}

// A waypoint gone (or a route never set) leaves the point being walked to where it was.
Vector3 EnemyBehaviour::WayPointPosition(int i) const {
  if (i >= 0 && i < static_cast<int>(WayPoints.size()))
    if (GameObject* p = WayPoints[static_cast<size_t>(i)].get()) return p->transform()->position();
  return PostionForAi;
}

// ---------------------------------------------------------------- movement

void EnemyBehaviour::Update() {
  if (StopWalking) return;
  if (!IsThisCop && !Dead) {
    MoveToPosition();
    if (StopWalking) return;
  }
  if (IsThisCop && !Dead) MoveTowardPlayer();
}

void EnemyBehaviour::StartMovement() {
  // Later detections or calls change nothing, so the walk and the laser are started one time.
  if (Once) return;
  Once = true;
  StopWalking = false;
  SetForward(kStartForward);
  if (GameObject* laser = Laser.get()) laser->SetActive(true);
}

void EnemyBehaviour::MoveToPosition() {
  Transform* t = transform();
  t->SetPosition(Vector3::MoveTowards(t->position(), PostionForAi, Time::deltaTime() * kWalkSpeed));
  // The step goes to the stored PostionForAi, but arrival is measured to where the waypoint is
  // now.
  const float d = Vector3::Distance(t->position(), WayPointPosition(CurrentWayPoint));
  if (d < kArrivalDistance && !callonce) {
    // The route advances before the cycle starts, so that ShootingStep at its end turns to the new
    // waypoint or sees lastPoint.
    Next_Position();
    StartSingleShot();
  }
}

void EnemyBehaviour::Next_Position() {
  // With three waypoints, arrivals at 0 and 1 lead to 1 and 2, and the arrival at 2 sets
  // lastPoint. The cast matters for an empty list: 0 < -1 is false, whereas an unsigned size minus
  // 1 would wrap.
  if (CurrentWayPoint < static_cast<int>(WayPoints.size()) - 1) {
    ++CurrentWayPoint;
    PostionForAi = WayPointPosition(CurrentWayPoint);
  } else {
    lastPoint = true;
  }
  callonce = true;
  Invoke(&EnemyBehaviour::BoolFalse, kArrivalLatch);
}

void EnemyBehaviour::MoveTowardPlayer() {
  if (Dead || StopShooting) {
    SetForward(0);
    return;
  }
  GameObject* player = Player.get();
  if (!player) return;
  Transform* t = transform();
  const Vector3 target = player->transform()->position();
  t->SetPosition(Vector3::MoveTowards(t->position(), target, Time::deltaTime() * 2 * kWalkSpeed));
  // The chaser keeps walking during the delay; removing_ stops the following frames from
  // scheduling the removal again.
  if (!removing_ && Vector3::Distance(t->position(), target) < kCatchDistance) {
    removing_ = true;
    Destroy(gameObject(), kRemoveDelay);
  }
}

// ---------------------------------------------------------------- shooting

void EnemyBehaviour::StartSingleShot() {
  // The last-waypoint loop in ShootingStep comes back through this test, so death or a killed
  // player ends it here.
  if (!Dead && !StopShooting) StartCoroutine(ShootingStep());
}

// Once started, a cycle runs to its end whatever happens to the enemy meanwhile.
Task EnemyBehaviour::ShootingStep() {
  // Timeline in seconds: 0 stop and aim, 1.0 trigger, 1.2 aim off, 1.7 walk on or start again.
  StopWalking = true;
  SetForward(0);
  SetAim(true);
  if (GameObject* player = Player.get()) Face(player->transform()->position());
  co_await WaitForSeconds(kAimTime);
  if (Animator* a = anim.get()) a->SetTrigger("Shoot");
  co_await WaitForSeconds(kShootTime);
  SetAim(false);
  co_await WaitForSeconds(kRecoverTime);
  if (!IsThisCop) {
    if (lastPoint) {
      // StopWalking stays true on this path, so a guard at its last point remains in place.
      StartSingleShot();
      co_return;
    }
    Face(WayPointPosition(CurrentWayPoint));
  }
  StopWalking = false;
  SetForward(kWalkOnForward);
}

void EnemyBehaviour::ShootBullet() {
  if (AudioSource* s = source.get()) s->PlayOneShot(GunShot, kGunShotVolume);
  if (GameObject* flash = Flash.get()) {
    flash->SetActive(true);
    Invoke(&EnemyBehaviour::FlashOff, kFlashTime);
  }
  Raycasting();
}

void EnemyBehaviour::FlashOff() {
  CancelInvoke(&EnemyBehaviour::FlashOff);
  if (GameObject* flash = Flash.get()) flash->SetActive(false);
}

void EnemyBehaviour::Raycasting() {
  const Vector3 origin = transform()->position() + Vector3::up() * kMuzzleHeight;
  RaycastHit hit;
  // The mask keeps the ray to the Player layer, so colliders on other layers neither stop it nor
  // take the hit; trigger volumes are ignored too.
  if (!Physics::Raycast(origin, transform()->forward(), hit, kShotRange, playerMask_, QueryTriggerInteraction::Ignore))
    return;
  GameObject* target = hit.collider->gameObject();
  if (BulletHitEffect)
    Runtime::Current()->GetModule<BulletHitEffects>().Place(
        *BulletHitEffect, hit.point, Quaternion::FromToRotation(Vector3::up(), hit.normal), target->transform());
  if (Damage* d = damage.get()) d->ApplyDamage(target);
  // Tested after the damage so that the killing shot itself is noticed.
  if (target == Player.get() && PlayerIsDead()) StopShooting = true;
}

bool EnemyBehaviour::PlayerIsDead() const {
  GameObject* player = Player.get();
  const Health* health = player ? player->GetComponent<Health>() : nullptr;
  return health && health->IsDead();
}

// An enemy turns about the vertical only: it stays upright whatever the height of what it faces.
void EnemyBehaviour::Face(Vector3 target) {
  Vector3 flat = target - transform()->position();
  flat.y = 0;
  // A target straight above or below leaves no horizontal direction to look along; then the
  // present rotation is kept.
  if (flat.sqrMagnitude() > 1e-8f) transform()->SetRotation(Quaternion::LookRotation(flat));
}

// ---------------------------------------------------------------- detection and death

void EnemyBehaviour::OnTriggerEnter(Collider* other) {
  GameObject* go = other ? other->gameObject() : nullptr;
  if (!go || (!go->CompareTag("PlayerCar") && !go->CompareTag("Player"))) return;
  // One detection is enough, so the box is switched off even if the enemy is already dead.
  if (BoxCollider* box = detection_.get()) box->SetEnabled(false);
  if (!Dead) StartMovement();
}

void EnemyBehaviour::EnemyIsDead() {
  // Makes the kill count once, however often the death is reported.
  if (Dead) return;
  if (Animator* a = anim.get()) a->SetBool("Dead", true);
  Dead = true;
  if (CapsuleCollider* capsule = body_.get()) {
    capsule->SetHeight(0.5f);
    capsule->SetRadius(0.2f);
    capsule->SetCenter({0, 0.2f, 0});
  }
  if (MyGameManager* gm = MyGameManager::Instance) gm->EnemyKilledFn();
  if (IsThisCop) Destroy(gameObject(), kRemoveDelay);
}

void EnemyBehaviour::SetForward(float v) {
  if (Animator* a = anim.get()) a->SetFloat("Forward", v);
}

void EnemyBehaviour::SetAim(bool on) {
  if (Animator* a = anim.get()) a->SetBool("Aim", on);
}

// ---------------------------------------------------------------- inspection

void EnemyBehaviour::Reflect(Reflector& r) {
  QM_FIELDS(r, IsThisCop, Laser, WayPoints, GunShot, BulletSpawner);
  QM_READONLY(r, anim, damage);
  QM_FIELDS(r, Flash, BulletHitEffect, CurrentWayPoint, callonce, StopWalking, PostionForAi, Dead, Once, lastPoint,
            StopShooting);
  QM_READONLY(r, source);
  QM_FIELDS(r, Player);
  QM_METHODS(r, StartMovement, StartSingleShot, ShootBullet, EnemyIsDead, FlashOff, BoolFalse, MoveToPosition,
             Next_Position, MoveTowardPlayer, Raycasting);
  // The coroutine returns a Task, so inspection calls a wrapper that starts it.
  r.Method("ShootingStep", this, &EnemyBehaviour::StartShootingStep);
}

}  // namespace qm
