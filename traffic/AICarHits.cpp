// Hits on a traffic car and its hand-over from the rails to physics: the collision handler with its
// impact gate, sparks, sounds and damage, weapon hits, and leaving the rails by the hit response.
#include "engine/core/Log.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/Collision.h"
#include "traffic/AICarHandler.h"

namespace qm {

namespace {
// TimeSinceLastImpact must reach this before another collision counts, which keeps one crash with
// several contacts from being charged repeatedly.
constexpr float kImpactGate = 0.1f;
constexpr float kSparkSpeed = 10;
constexpr float kBigHitSpeed = 30;
}  // namespace

void AICarHandler::OnCollisionEnter(const Collision& collision) { HandleCollision(&collision); }

// A null collision is allowed: it skips sparks, sound and damage but still restarts the impact
// timer and takes the car off the rails. Setup also zeroes that timer, so contacts right after
// spawning are ignored.
void AICarHandler::HandleCollision(const Collision* collision) {
  if (IsDestroyed || TimeSinceLastImpact < kImpactGate) return;
  TimeSinceLastImpact = 0;
  bool playerHit = false;
  TrafficLaneManager* m = Manager();
  if (collision && m) {
    float speed = collision->relativeVelocity.magnitude();
    Vector3 point = collision->contactCount > 0 ? collision->GetContact(0).point : transform()->position();
    if (speed >= kSparkSpeed) m->PlaySpark(point);
    // The divisor sets how fast the value grows: a hit at 36 gives 0.9, and from 80 upwards it
    // stays at 2.0. For small hits, 7.5 gives 0.5.
    if (speed >= kBigHitSpeed) m->PlayHitSound(m->BigHitClip, Mathf::Clamp(speed / 40, 0.3f, 2.0f), point);
    else m->PlayHitSound(m->SmallHitClip, Mathf::Clamp(speed / 15, 0.3f, 1.0f), point);
    if (collision->gameObject && m->PlayerLayerMask.Contains(collision->gameObject->layer)) {
      // Only hits by objects on a player layer cost health: a speed of 25 takes 0.25 from a full
      // health of 1.
      VehicleHealth -= speed / 100;
      UpdateVehicleStatus();
      playerHit = true;
    }
  }
  if (OnRails()) DetachVehicleFromRails();
  if (playerHit) RestorePlayerVelocity();
}

// Damage is in percent of full health, so 25 takes 0.25. The impact timer plays no part here, so
// shots in quick succession all count.
void AICarHandler::OnWeaponAttack(float Damage) {
  if (IsDestroyed) return;
  VehicleHealth -= Damage / 100;
  UpdateVehicleStatus();
  DetachVehicleFromRails();
}

void AICarHandler::DetachVehicleFromRails() {
  if (IsDestroyed || !SelfVehicleData || !SelfRigidbody) return;
  switch (HitResponse()) {
    // The car stays on its rails, though the callers have already taken off any health.
    case qm::ActionWhenHit::NothingIgnoreCollisions: break;
    case qm::ActionWhenHit::StopBecomePhysical:
      SetWheelCollidersActive(true);
      SelfVehicleData->IsOnRoad = false;
      SetHazardsActive(true);
      SelfRigidbody->SetIsKinematic(false);
      SelfRigidbody->SetUseGravity(true);
      SelfRigidbody->SetInterpolation(RigidbodyInterpolation::None);
      break;
    case qm::ActionWhenHit::SmartAIDynamicallyRejoin:
      SetWheelCollidersActive(true);
      // Clearing this makes OnRails false and lets each finished route build start the next;
      // setting it again ends that chain.
      SelfVehicleData->IsOnRoad = false;
      SelfRigidbody->SetIsKinematic(false);
      SelfRigidbody->SetUseGravity(true);
      InitialRejoinPathDelay();
      break;
    default:
      Debug::LogError(name() + ": action when hit does is not setup on how to handle a collision!");
      break;
  }
}

void AICarHandler::RestorePlayerVelocity() {
  Debug::Log("Developer notice! Call RestorePlayerVelocity in your vehicle script here!");
}

void AICarHandler::RestoreAIVelocity() {
  if (!SelfRigidbody) return;
  SelfRigidbody->SetVelocity(LastVelocity);
  SelfRigidbody->SetAngularVelocity(LastAngularVelocity);
}

void AICarHandler::DebugBringOffRoad() { HandleCollision(nullptr); }

}  // namespace qm
