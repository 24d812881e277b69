// A rigid body: the object moves under forces, gravity and contacts, with the colliders at and below
// its object as its shape. A kinematic body is moved by its transform (or MovePosition) and pushes
// dynamic bodies without being pushed back.
//
// Drag follows the usual engine model: each step v *= 1 / (1 + drag * dt) (the same for angular
// drag). Forces added during a frame act at the next physics step; velocities set directly act at
// once. Reading velocity right after AddForce shows the old value until that step has run.
// A kinematic body's velocity is how far its transform (or MovePosition) took it in the last step;
// a jump of more than 5 m in one step counts as a placement, with no velocity. Writing the
// transform of a dynamic body places it there keeping its velocity; Teleported (scenario
// teleports) also stops it.
#pragma once
#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace qm {

class PhysicsWorld;
namespace physics_detail {
struct BodyRec;
struct Impl;
}

class Rigidbody final : public Component {
  QM_COMPONENT(Rigidbody)
 public:
  ~Rigidbody() override;

  // ---- state
  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;  // radians per second about world axes (left-handed: clockwise looking along the axis)
  void SetAngularVelocity(Vector3 w);
  Vector3 position() const;   // the body's pose of the last step (its transform's before it is simulated)
  Quaternion rotation() const;

  // ---- settings
  float mass() const { return mass_; }
  void SetMass(float m);
  float drag() const { return drag_; }
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool on);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on) { useGravity_ = on; }
  // Off: the body's colliders take part in no contact or trigger (queries still see them).
  bool detectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool on) { detectCollisions_ = on; }
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints c);
  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation i) { interpolation_ = i; }
  CollisionDetectionMode collisionDetectionMode() const { return collisionDetectionMode_; }
  void SetCollisionDetectionMode(CollisionDetectionMode m);
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float w) { maxAngularVelocity_ = w; }

  // Centre of mass in the body's local space. Computed from the colliders (volume-weighted)
  // until set; ResetCenterOfMass goes back to the computed one.
  Vector3 centerOfMass() const;
  void SetCenterOfMass(Vector3 local);
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  Vector3 inertiaTensor() const;  // principal moments about the centre of mass

  // ---- motion
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);  // in the body's own axes
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);  // about the body's own axes
  void AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode = ForceMode::Force);
  // A push of `explosionForce` at the centre of mass, falling off linearly from full strength at
  // distance 0 to nothing at `explosionRadius` (radius 0: no falloff). The distance is measured to
  // the nearest point of the body's solid colliders (to the centre of mass when it has none);
  // bodies beyond the radius are untouched. The push points from a point `upwardsModifier` below
  // the explosion, which lifts what it pushes, towards that nearest point, or towards the centre of
  // mass when the explosion is inside the body or on its surface.
  void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
  // Kinematic bodies move there at the next step with the velocity that takes; dynamic bodies are
  // placed there at the next step keeping their velocity.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);
  Vector3 GetPointVelocity(Vector3 worldPoint) const;
  Vector3 GetRelativePointVelocity(Vector3 localPoint) const;

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;
  void Reflect(Reflector& r) override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::Impl;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool isKinematic_ = false;
  bool useGravity_ = true;
  bool detectCollisions_ = true;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;
  float maxAngularVelocity_ = 50.0f;
  bool customCenterOfMass_ = false;
  Vector3 centerOfMass_;
  // Held while the body is not in the world, handed over when it is added.
  Vector3 velocity_;
  Vector3 angularVelocity_;
  physics_detail::BodyRec* rec_ = nullptr;
};

}  // namespace qm
