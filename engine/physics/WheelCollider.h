// A wheel on a vehicle body: a suspension ray from the wheel's mount point along the body's down
// axis, a spring and damper pushing the body up, and tyre friction along the wheel's rolling and
// sideways directions driven by motor and brake torque. Put it on a child object of the vehicle's
// Rigidbody; the wheel's rolling direction is that object's forward, turned by steerAngle.
//
// Tuning fields and inputs are plain public fields, read every physics step.
#pragma once
#include "engine/physics/Collider.h"

namespace qm {

struct JointSpring {
  float spring = 35000.0f;        // newtons per metre of compression
  float damper = 4500.0f;         // newtons per metre per second
  float targetPosition = 0.5f;    // rest point along the travel: 0 fully compressed, 1 fully extended
  void Reflect(Reflector& r);
};

// Tyre force (as a multiple of the wheel's load) over slip: rises to the extremum, falls to the
// asymptote and stays there. Stiffness scales the whole curve.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;
  float Evaluate(float slip) const;  // for |slip|, stiffness included
  void Reflect(Reflector& r);
};

struct WheelHit {
  Vector3 point;
  Vector3 normal;
  Vector3 forwardDir;
  Vector3 sidewaysDir;
  float force = 0;          // suspension force pushing the body, newtons
  float forwardSlip = 0;    // positive when the tyre turns faster than the ground passes (driving)
  float sidewaysSlip = 0;   // positive when the contact slides towards the wheel's right
  Collider* collider = nullptr;
};

class WheelCollider final : public Collider {
  QM_COMPONENT(WheelCollider)
 public:
  WheelCollider();

  // ---- tuning
  Vector3 center;                     // top of the travel: the wheel's centre when fully compressed (object space)
  float radius = 0.5f;
  float suspensionDistance = 0.3f;    // travel of the suspension, metres
  JointSpring suspensionSpring;
  float mass = 20.0f;                 // of the wheel, for its spin
  float wheelDampingRate = 0.25f;     // spin damping, newton metres per radian per second
  float forceAppPointDistance = 0.0f; // forces act this far above the tyre's contact point
  WheelFrictionCurve forwardFriction;
  WheelFrictionCurve sidewaysFriction;

  // ---- inputs
  float motorTorque = 0;  // newton metres; positive drives forwards
  float brakeTorque = 0;  // newton metres, never negative
  float steerAngle = 0;   // degrees about the body's up axis; positive steers right

  // ---- results of the last step
  bool isGrounded() const { return grounded_; }
  float rpm() const { return rpm_; }
  float sprungMass() const { return sprungMass_; }
  // The contact of the last step; false (and `hit` untouched) when the wheel is in the air.
  bool GetGroundHit(WheelHit& hit) const;
  // Where the visible wheel sits: its centre after the suspension and its rotation (steer and spin).
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;

  ColliderShape shapeKind() const override { return ColliderShape::Wheel; }
  void Reflect(Reflector& r) override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::Impl;
  bool grounded_ = false;
  WheelHit hit_;
  float rpm_ = 0;
  float angularVelocity_ = 0;  // spin, radians per second
  float spinAngle_ = 0;        // degrees
  float travel_ = 0;           // how far below the top of its travel the wheel centre sits
  float sprungMass_ = 0;
};

}  // namespace qm
