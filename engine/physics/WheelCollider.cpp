// Wheel colliders and the wheel model the world runs each step for every wheeled body.
//
// Per wheel: a ray from the top of the suspension travel finds the ground; the spring (carrying
// the wheel's share of the body's weight at the rest point), the damper and a bump stop give the
// load N, applied as an impulse along the suspension axis. Then, wheel by wheel on the updated
// body velocity, tyre impulses: sideways, the impulse that would stop the contact sliding, capped
// by the sideways curve at the current slip angle; along the rolling direction, motor torque and
// brake torque (which never pushes the car backwards) capped by the forward curve's extremum,
// falling towards the asymptote as the demand exceeds the grip. Both are limited together by a
// friction ellipse. Capping a velocity-stopping impulse keeps the model stable at any speed.
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

using namespace physics_detail;

// ---------------------------------------------------------------- settings

void JointSpring::Reflect(Reflector& r) { QM_FIELDS(r, spring, damper, targetPosition); }

float WheelFrictionCurve::Evaluate(float slip) const {
  const float s = std::fabs(slip);
  const float es = std::max(extremumSlip, 1e-4f);
  const float as = std::max(asymptoteSlip, es + 1e-4f);
  float v;
  if (s <= es) {
    const float t = s / es;
    v = extremumValue * t * (2.0f - t);  // rises steeply, flat at the extremum
  } else if (s < as) {
    const float t = (s - es) / (as - es);
    v = extremumValue + (asymptoteValue - extremumValue) * t * t * (3.0f - 2.0f * t);
  } else {
    v = asymptoteValue;
  }
  return std::max(0.0f, v * stiffness);
}

void WheelFrictionCurve::Reflect(Reflector& r) {
  QM_FIELDS(r, extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness);
}

WheelCollider::WheelCollider() {
  sidewaysFriction.extremumSlip = 0.2f;
  sidewaysFriction.extremumValue = 1.0f;
  sidewaysFriction.asymptoteSlip = 0.5f;
  sidewaysFriction.asymptoteValue = 0.75f;
  travel_ = suspensionDistance;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  const Transform* t = transform();
  const Quaternion r = t->rotation();
  const float travel = grounded_ ? travel_ : suspensionDistance;
  position = t->TransformPoint(center) - (r * Vector3::up()) * travel;
  rotation = r * Quaternion::AngleAxis(steerAngle, Vector3::up()) * Quaternion::AngleAxis(spinAngle_, Vector3::right());
}

void WheelCollider::Reflect(Reflector& r) {
  QM_FIELDS(r, center, radius, suspensionDistance, suspensionSpring, mass, wheelDampingRate, forceAppPointDistance,
            forwardFriction, sidewaysFriction, motorTorque, brakeTorque, steerAngle);
  r.Field("forwardStiffness", forwardFriction.stiffness);
  r.Field("sidewaysStiffness", sidewaysFriction.stiffness);
  QM_READONLY(r, isGrounded, rpm, sprungMass);
}

// ---------------------------------------------------------------- the model

struct physics_detail::WheelContact {
  ColliderRec* rec = nullptr;
  WheelCollider* wheel = nullptr;
  bool grounded = false;
  Vector3 top, up, point, normal;
  float load = 0;
  float travel = 0;
  BodyRec* ground = nullptr;  // dynamic body under the wheel, if any
  Collider* groundCollider = nullptr;
};

namespace {

constexpr size_t kMaxWheels = 32;
constexpr float kBumpStopFactor = 10.0f;  // stiffness of the end of travel, times the spring

bool Finite(float v) { return std::isfinite(v); }

Vector3 PointVelocity(const btRigidBody& b, Vector3 p) {
  return FromBt(b.getVelocityInLocalPoint(ToBt(p) - b.getCenterOfMassPosition()));
}

// The velocity the point had when the step began, before gravity and this step's forces: the
// damper must see how the suspension moves, not the pull it is about to answer.
Vector3 StartPointVelocity(const BodyRec& b, Vector3 p) {
  const btVector3 r = ToBt(p) - b.body->getCenterOfMassPosition();
  return FromBt(b.stepStartVel + b.stepStartAngVel.cross(r));
}

void Push(btRigidBody& b, Vector3 impulse, Vector3 at) {
  b.applyImpulse(ToBt(impulse), ToBt(at) - b.getCenterOfMassPosition());
}

}  // namespace

float Impl::WheelSpin(WheelCollider& w, float torque, float brake, float dt) {
  // In the air the wheel spins under its own torques only.
  const float r = std::max(w.radius, 0.01f);
  const float inertia = std::max(0.5f * w.mass * r * r, 1e-3f);
  float omega = w.angularVelocity_;
  omega += torque / inertia * dt;
  const float stop = (brake + w.wheelDampingRate * std::fabs(omega)) / inertia * dt;
  omega = std::fabs(omega) <= stop ? 0.0f : omega - Mathf::Sign(omega) * stop;
  return omega;
}

void Impl::StepWheels(BodyRec& b, float dt) {
  btRigidBody& body = *b.body;
  if (b.kinematic) return;
  const size_t n = std::min(b.wheels.size(), kMaxWheels);
  if (n == 0) return;
  bool driving = false;
  for (size_t i = 0; i < n; ++i) driving = driving || std::fabs(static_cast<WheelCollider*>(b.wheels[i]->collider)->motorTorque) > 0;
  if (body.getActivationState() == ISLAND_SLEEPING) {
    if (!driving) return;
    body.activate(true);
  }
  // All the springs first: the tyres' grip depends on the loads.
  std::array<WheelContact, kMaxWheels> contacts;
  const float sprung = b.mass / static_cast<float>(n);
  for (size_t i = 0; i < n; ++i) {
    contacts[i].rec = b.wheels[i];
    contacts[i].wheel = static_cast<WheelCollider*>(b.wheels[i]->collider);
    Suspension(b, contacts[i], sprung, dt);
  }
  for (size_t i = 0; i < n; ++i) {
    WheelContact& c = contacts[i];
    WheelCollider& w = *c.wheel;
    w.travel_ = c.travel;
    w.grounded_ = c.grounded;
    const float brake = std::max(0.0f, Finite(w.brakeTorque) ? w.brakeTorque : 0.0f);
    const float torque = Finite(w.motorTorque) ? w.motorTorque : 0.0f;
    const float omega = c.grounded ? Tyre(b, c, torque, brake, dt) : WheelSpin(w, torque, brake, dt);
    w.angularVelocity_ = omega;
    w.rpm_ = omega * 60.0f / (2.0f * Mathf::PI);
    w.spinAngle_ = Mathf::Repeat(w.spinAngle_ + omega * dt * Mathf::Rad2Deg, 360.0f);
  }
}

void Impl::Suspension(BodyRec& b, WheelContact& c, float sprung, float dt) {
  WheelCollider& w = *c.wheel;
  w.sprungMass_ = sprung;
  const float radius = std::max(w.radius, 0.01f);
  const float travelMax = std::max(w.suspensionDistance, 0.0f);
  const Quaternion wheelRot = b.rot * c.rec->localRot;
  c.up = wheelRot * Vector3::up();
  c.top = b.pos + b.rot * c.rec->localPos + wheelRot * Vector3::Scale(w.center, c.rec->scale);
  RaycastHit hit;
  ColliderRec* groundRec = nullptr;
  c.grounded = WheelRay(b, ToBt(c.top), ToBt(c.top - c.up * (travelMax + radius)), c.rec->layer, hit, groundRec);
  if (!c.grounded) {
    c.travel = travelMax;
    return;
  }
  c.point = hit.point;
  c.normal = hit.normal;
  c.ground = groundRec->body && !groundRec->body->kinematic ? groundRec->body : nullptr;
  c.groundCollider = hit.collider;
  c.travel = Mathf::Clamp(hit.distance - radius, 0.0f, travelMax);
  Vector3 v = StartPointVelocity(b, c.point);
  if (groundRec->body) v -= StartPointVelocity(*groundRec->body, c.point);
  const float rest = Mathf::Clamp01(w.suspensionSpring.targetPosition) * travelMax;
  const float closing = -Vector3::Dot(v, c.up);
  const float g = world.gravity().magnitude();
  float load = sprung * g + w.suspensionSpring.spring * (rest - c.travel) + w.suspensionSpring.damper * closing;
  if (hit.distance < radius) load += w.suspensionSpring.spring * kBumpStopFactor * (radius - hit.distance);
  c.load = Finite(load) ? std::max(0.0f, load) : 0.0f;
  const Vector3 at = c.point + c.up * w.forceAppPointDistance;
  const Vector3 impulse = c.up * (c.load * dt);
  Push(*b.body, impulse, at);
  if (c.ground) Push(*c.ground->body, -impulse, at), c.ground->body->activate(true);
}

float Impl::Tyre(BodyRec& b, WheelContact& c, float torque, float brake, float dt) {
  WheelCollider& w = *c.wheel;
  btRigidBody& body = *b.body;
  const float radius = std::max(w.radius, 0.01f);
  const Quaternion wheelRot = b.rot * c.rec->localRot;
  const float steer = Finite(w.steerAngle) ? w.steerAngle : 0.0f;
  const Vector3 heading = Quaternion::AngleAxis(steer, c.up) * (wheelRot * Vector3::forward());
  Vector3 fwd = (heading - c.normal * Vector3::Dot(heading, c.normal)).normalized();
  if (fwd.sqrMagnitude() == 0) fwd = heading;
  const Vector3 side = Vector3::Cross(c.normal, fwd);
  Vector3 v = PointVelocity(body, c.point);
  if (c.ground) v -= PointVelocity(*c.ground->body, c.point);
  const float vf = Vector3::Dot(v, fwd), vs = Vector3::Dot(v, side);
  const float massF = 1.0f / body.computeImpulseDenominator(ToBt(c.point), ToBt(fwd));
  const float massS = 1.0f / body.computeImpulseDenominator(ToBt(c.point), ToBt(side));

  // Sideways: what would stop the slide, as far as the curve at this slip angle allows.
  const float slipAngle = std::atan2(vs, std::fabs(vf));
  const float capS = w.sidewaysFriction.Evaluate(slipAngle) * c.load * dt;
  float js = Mathf::Clamp(-vs * massS, -capS, capS);

  // Along the rolling direction: drive, and brake that never pushes the car backwards.
  const float jDrive = torque / radius * dt;
  const float jBrakeCap = (brake + w.wheelDampingRate * std::fabs(vf) / radius) / radius * dt;
  const float jBrake = Mathf::Clamp(-(vf + jDrive / massF) * massF, -jBrakeCap, jBrakeCap);
  const float demand = jDrive + jBrake;
  const float peak = w.forwardFriction.extremumValue * std::max(0.0f, w.forwardFriction.stiffness) * c.load * dt;
  const bool sliding = std::fabs(demand) > peak;
  float jf, slip;
  if (!sliding) {
    jf = demand;
    slip = peak > 0 ? demand / peak * w.forwardFriction.extremumSlip : 0.0f;
  } else {
    // The more the demand exceeds the grip, the further the tyre slides down its curve.
    const float over = peak > 0 ? std::fabs(demand) / peak : 2.0f;
    const float s = w.forwardFriction.extremumSlip +
                    (over - 1.0f) * (w.forwardFriction.asymptoteSlip - w.forwardFriction.extremumSlip);
    slip = Mathf::Sign(demand) * s;
    jf = Mathf::Sign(demand) * w.forwardFriction.Evaluate(s) * c.load * dt;
  }

  // Both directions share the tyre's grip.
  const float peakS = w.sidewaysFriction.extremumValue * std::max(0.0f, w.sidewaysFriction.stiffness) * c.load * dt;
  if (peak > 0 && peakS > 0) {
    const float e = (jf / peak) * (jf / peak) + (js / peakS) * (js / peakS);
    if (e > 1.0f) {
      const float k = 1.0f / std::sqrt(e);
      jf *= k, js *= k;
    }
  }
  const Vector3 at = c.point + c.up * w.forceAppPointDistance;
  const Vector3 impulse = fwd * jf + side * js;
  Push(body, impulse, at);
  if (c.ground) Push(*c.ground->body, -impulse, at);

  w.hit_.point = c.point;
  w.hit_.normal = c.normal;
  w.hit_.forwardDir = fwd;
  w.hit_.sidewaysDir = side;
  w.hit_.force = c.load;
  w.hit_.forwardSlip = slip;
  w.hit_.sidewaysSlip = slipAngle;
  w.hit_.collider = c.groundCollider;

  const float groundSpeed = vf + jf / massF;
  const bool locked = sliding && std::fabs(jBrake) >= std::fabs(jDrive) && brake > 0;
  if (locked) return 0.0f;
  return (groundSpeed + (sliding ? slip * std::max(std::fabs(vf), 1.0f) : 0.0f)) / radius;
}

}  // namespace qm
