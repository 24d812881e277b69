// Rigidbody: settings live on the component, motion in Bullet while the body is in the world;
// forces are gathered here and applied by the world at the next step.
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace qm {

using namespace physics_detail;

namespace {

// Guards and stores a body's settings, and passes its motion and forces on to the physics record
// rec_. Getters for motion read the Bullet body when there is one and fall back to the component's
// own values or the transform. Forces and torques add up in rec_, one sum per ForceMode, and are
// dropped when there is no record or the body is kinematic. Vectors that are not finite are
// refused before they can reach the simulation. Getters that depend on the mass data flush the
// world first, so the order of a change and a read matters.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

[[gnu::noinline, gnu::cold]] void LogNotFinite(const char* what, const Rigidbody& rb) {
  Debug::LogError(std::string(what) + " on '" + rb.gameObject()->name + "' ignored: not a finite vector");
}

// Inline, with the message out of line: forces are checked several times per car and tick.
inline bool CheckFinite(Vector3 v, const char* what, const Rigidbody& rb) {
  if (Finite(v)) [[likely]] return true;
  LogNotFinite(what, rb);
  return false;
}

// Without a world there is nothing to flush, and callers go on with the values they have.
void Flush() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().Flush();
}

// The point of the body's solid colliders nearest to p (p itself when it lies inside one), or
// `fallback` when the body has no solid collider with a volume.
Vector3 NearestPoint(const BodyRec& b, Vector3 p, Vector3 fallback) {
  // The search runs in Bullet's space. Mirroring z leaves distances unchanged, so only the result
  // has to be converted back.
  const btVector3 target = ToBt(p);
  bool found = false;
  btScalar best = 0;
  btVector3 nearest(0, 0, 0);
  for (const ColliderRec* s : b.solids) {
    btVector3 q;
    // Colliders with no child index, or for which no closest point can be found, do not take part.
    if (s->childIndex < 0 || !ClosestPointBt(*s, target, q)) continue;
    const btScalar d = q.distance2(target);
    if (!found || d < best) found = true, best = d, nearest = q;
  }
  return found ? FromBt(nearest) : fallback;
}

}  // namespace

Rigidbody::~Rigidbody() = default;

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Add(this);
}

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Remove(this);
}

// ---------------------------------------------------------------- state

Vector3 Rigidbody::velocity() const {
  // Bullet changes the velocity as it steps, so velocity_ is only what was last set and serves
  // while there is no body.
  return rec_ && rec_->body ? FromBt(rec_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
  if (!CheckFinite(v, "velocity", *this)) return;
  // Stored even when the body is kinematic or absent; only the write to Bullet is skipped then.
  velocity_ = v;
  if (!rec_ || !rec_->body || isKinematic_) return;
  rec_->body->setLinearVelocity(ToBt(v));
  // Setting a zero velocity does not wake a sleeping body.
  if (v.sqrMagnitude() > 0) rec_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
  // Angular velocity is an axial vector, which mirrors with other signs than a direction does,
  // hence its own conversion.
  return rec_ && rec_->body ? AxialFromBt(rec_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  if (!CheckFinite(w, "angularVelocity", *this)) return;
  angularVelocity_ = w;
  if (!rec_ || !rec_->body || isKinematic_) return;
  rec_->body->setAngularVelocity(AxialToBt(w));
  if (w.sqrMagnitude() > 0) rec_->body->activate(true);
}

// While the body is in the world, its pose comes from the record and not from the transform, so
// the two may differ.
Vector3 Rigidbody::position() const { return rec_ && rec_->inWorld ? rec_->pos : transform()->position(); }
Quaternion Rigidbody::rotation() const { return rec_ && rec_->inWorld ? rec_->rot : transform()->rotation(); }

// ---------------------------------------------------------------- settings

void Rigidbody::SetMass(float m) {
  // Written as !(m > 0) so that NaN is refused along with zero and negative values; isfinite then
  // refuses infinity.
  if (!(m > 0) || !std::isfinite(m)) {
    Debug::LogError("Rigidbody mass on '" + gameObject()->name + "' must be a positive number; kept " + std::to_string(mass_));
    return;
  }
  mass_ = m;
}

// A negative drag becomes 0, while NaN or infinity leaves the old value.
void Rigidbody::SetDrag(float d) { drag_ = std::isfinite(d) ? std::max(0.0f, d) : drag_; }
void Rigidbody::SetAngularDrag(float d) { angularDrag_ = std::isfinite(d) ? std::max(0.0f, d) : angularDrag_; }
void Rigidbody::SetIsKinematic(bool on) { isKinematic_ = on; }
void Rigidbody::SetConstraints(RigidbodyConstraints c) { constraints_ = c; }

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode m) {
  if (collisionDetectionMode_ == m) return;
  collisionDetectionMode_ = m;
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && rec_) w->BodyChanged(this);
}

Vector3 Rigidbody::centerOfMass() const {
  if (rec_) Flush();
  return centerOfMass_;
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
  if (!CheckFinite(local, "centerOfMass", *this)) return;
  centerOfMass_ = local;
  // Marks the centre as chosen by the caller; ResetCenterOfMass clears the mark.
  customCenterOfMass_ = true;
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && rec_) w->BodyChanged(this);
}

void Rigidbody::ResetCenterOfMass() {
  // Clears only the mark: centerOfMass_ keeps its value here, and the getter flushes before
  // reading it.
  customCenterOfMass_ = false;
  if (PhysicsWorld* w = PhysicsWorld::Current(); w && rec_) w->BodyChanged(this);
}

Vector3 Rigidbody::worldCenterOfMass() const {
  if (rec_) Flush();
  if (rec_ && rec_->inWorld) return FromBt(rec_->body->getCenterOfMassPosition());
  // Outside the world the transform's position and rotation are used, without its scale. At (0, 1,
  // 0), unrotated, a local centre of (0, -0.5, 0) gives (0, 0.5, 0).
  return transform()->position() + transform()->rotation() * centerOfMass_;
}

Vector3 Rigidbody::inertiaTensor() const {
  if (rec_) Flush();
  if (rec_ && rec_->body && !isKinematic_) {
    const btVector3 i = rec_->body->getLocalInertia();
    // Moments about the axes do not change sign when z is mirrored, so they are copied without
    // conversion.
    return {i.x(), i.y(), i.z()};
  }
  // The inertia of a solid cube with sides of length 1, m * (1 + 1) / 12: a mass of 6 gives 1 on
  // each axis.
  return Vector3::one() * (mass_ / 6.0f);
}

// ---------------------------------------------------------------- forces

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (!CheckFinite(force, "AddForce", *this) || !rec_ || isKinematic_) return;
  // Each mode has its own sum, so calls with different modes can be mixed between steps.
  switch (mode) {
    case ForceMode::Force: rec_->force += force; break;
    case ForceMode::Acceleration: rec_->accel += force; break;
    case ForceMode::Impulse: rec_->linImpulse += force; break;
    case ForceMode::VelocityChange: rec_->velChange += force; break;
  }
  // A zero force does not wake the body, so calling this every tick with no input lets it stay
  // asleep.
  if (force.sqrMagnitude() > 0) WakeUp();
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (!CheckFinite(torque, "AddTorque", *this) || !rec_ || isKinematic_) return;
  switch (mode) {
    case ForceMode::Force: rec_->torque += torque; break;
    case ForceMode::Acceleration: rec_->angAccel += torque; break;
    case ForceMode::Impulse: rec_->angImpulse += torque; break;
    case ForceMode::VelocityChange: rec_->angVelChange += torque; break;
  }
  if (torque.sqrMagnitude() > 0) WakeUp();
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode) {
  if (!CheckFinite(force, "AddForceAtPosition", *this) || !CheckFinite(worldPosition, "AddForceAtPosition", *this))
    return;
  if (!rec_ || isKinematic_) return;
  AddForce(force, mode);
  // The lever arm runs from the centre of mass. A force of (0, 0, 10) applied 2 m along +x from it
  // adds a torque of (0, -20, 0); one applied at the centre adds none.
  AddTorque(Vector3::Cross(worldPosition - worldCenterOfMass(), force), mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
  if (!std::isfinite(explosionForce) || !std::isfinite(explosionRadius) || !std::isfinite(upwardsModifier) ||
      !CheckFinite(explosionPosition, "AddExplosionForce", *this))
    return;
  if (!rec_ || isKinematic_) return;
  const Vector3 centre = worldCenterOfMass();
  const Vector3 nearest = rec_->inWorld ? NearestPoint(*rec_, explosionPosition, centre) : centre;
  const float distance = Vector3::Distance(nearest, explosionPosition);
  float falloff = 1.0f;
  // A radius of zero or less means no limit and no falloff. With radius 10 and distance 4 the
  // factor is 0.6, so a force of 500 becomes 300.
  if (explosionRadius > 0) {
    if (distance > explosionRadius) return;
    falloff = 1.0f - distance / explosionRadius;
  }
  // From inside the body (or its surface, where a hit lands) the nearest point gives no direction:
  // the push goes through the centre of mass.
  constexpr float kInside = 1e-3f;
  // Lowering the apparent source tilts the push upwards; distance and falloff still use the real
  // position.
  const Vector3 from = explosionPosition - Vector3::up() * upwardsModifier;
  Vector3 dir = ((distance > kInside ? nearest : centre) - from).normalized();
  // With the source exactly at the target point there is no direction to normalize, so the push
  // goes straight up.
  if (dir.sqrMagnitude() == 0) dir = Vector3::up();
  // Applied without a torque, so an explosion by itself does not spin the body.
  AddForce(dir * (explosionForce * falloff), mode);
}

void Rigidbody::MovePosition(Vector3 p) {
  if (!CheckFinite(p, "MovePosition", *this)) return;
  // Without a record the transform moves at once. Otherwise the target is only noted, and a later
  // call replaces an earlier one.
  if (!rec_) {
    transform()->SetPosition(p);
    return;
  }
  rec_->hasMovePos = true;
  rec_->movePos = p;
}

void Rigidbody::MoveRotation(Quaternion q) {
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) return;
  if (!rec_) {
    transform()->SetRotation(q);
    return;
  }
  rec_->hasMoveRot = true;
  // Normalized because callers may pass a quaternion that is not of unit length.
  rec_->moveRot = q.normalized();
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
  // Adds the spin's share, w x r. Moving at (0, 0, 10) and turning at (0, 2, 0), a point 1 m along
  // +x from the centre of mass moves at (0, 0, 8).
  return velocity() + Vector3::Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

Vector3 Rigidbody::GetRelativePointVelocity(Vector3 localPoint) const {
  return GetPointVelocity(transform()->TransformPoint(localPoint));
}

void Rigidbody::Sleep() {
  if (!rec_ || !rec_->body || isKinematic_) return;
  // The velocities are cleared first, or the body would resume its old motion when woken.
  rec_->body->setLinearVelocity(btVector3(0, 0, 0));
  rec_->body->setAngularVelocity(btVector3(0, 0, 0));
  rec_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (!rec_ || !rec_->body || isKinematic_) return;
  rec_->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
  // A kinematic body is never reported as sleeping, in line with Sleep and WakeUp, which ignore
  // it.
  return rec_ && rec_->body && !isKinematic_ && rec_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Reflect(Reflector& r) {
  // Every write goes through the setter: it refuses what is not a number and tells the world.
  QM_PROPERTIES(r, (velocity, SetVelocity), (angularVelocity, SetAngularVelocity), (mass, SetMass), (drag, SetDrag),
                (angularDrag, SetAngularDrag), (isKinematic, SetIsKinematic), (useGravity, SetUseGravity),
                (detectCollisions, SetDetectCollisions), (constraints, SetConstraints),
                (interpolation, SetInterpolation), (collisionDetectionMode, SetCollisionDetectionMode),
                (centerOfMass, SetCenterOfMass), (maxAngularVelocity, SetMaxAngularVelocity));
  // Sleep is read from Bullet's activation state and has no setter, so it is exposed for reading
  // only.
  QM_READONLY_NAMED(r, "isSleeping", IsSleeping);
}

}  // namespace qm
