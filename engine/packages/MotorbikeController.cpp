/*
 * A fixed step measures the speed along the heading, merges the input fields with the keyboard,
 * lets Ride set the wheels and the lean, and then has KeepUpright turn the body. The speed must be
 * updated first, because Ride chooses between driving, braking and reversing by it. Without active
 * control the brakes are held on, but the body is still kept upright.
 */
#include "engine/packages/MotorbikeController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

namespace {
// Brake torque on both wheels while coasting under control, so the bike slows without throttle.
constexpr float kRollingResistance = 15;
}

void MotorbikeController::Awake() { body_ = GetComponent<Rigidbody>(); }

void MotorbikeController::FixedUpdate() {
  if (!body_) return;
  const float dt = Time::deltaTime();
  // Signed: negative when rolling backwards, and sideways sliding does not count.
  CurrentSpeed = Vector3::Dot(body_->velocity(), transform()->forward());
  if (ActiveControl) {
    const float v = Ridden ? Input::GetAxis("Vertical") : 0.0f, h = Ridden ? Input::GetAxis("Horizontal") : 0.0f;
    const bool handbrake = Ridden && Input::GetKey(KeyCode::Space);
    // One keyboard axis feeds both throttles: v = -0.6 gives at least 0.6 backward, while the
    // stronger of key and field wins.
    Ride(std::max(Throttle, v), std::max(ReverseThrottle, -v), Mathf::Clamp(SteerAmount + h, -1.0f, 1.0f),
         Brake || handbrake, Shift, dt);
  } else {
    Ride(0, 0, 0, true, false, dt);
  }
  KeepUpright(dt);
}

void MotorbikeController::Ride(float forward, float backward, float steer, bool brake, bool boost, float dt) {
  forward = Mathf::Clamp01(forward), backward = Mathf::Clamp01(backward);
  const float speed = std::fabs(CurrentSpeed);
  float motor = 0, front = ActiveControl ? kRollingResistance : ParkingBrakeTorque, rear = front;
  if (forward > 0.05f && CurrentSpeed < MaxSpeed) motor = MotorTorque * forward * (boost ? BoostFactor : 1.0f);
  if (backward > 0.05f) {
    // Backward throttle first brakes a bike rolling forward faster than 1 and drives it in reverse
    // only below that.
    if (CurrentSpeed > 1) front = rear = BrakeTorque * backward;
    else if (CurrentSpeed > -MaxReverseSpeed) motor = -ReverseTorque * backward;
  }
  if (motor != 0) front = rear = 0;
  // Comes last so that the brake overrides any throttle.
  if (brake) front = rear = BrakeTorque, motor = 0;
  // Steering narrows with speed: at 14 with the default values it is halfway between 30 and 7, so
  // 18.5 degrees.
  const float lock = Mathf::Lerp(MaxSteerAngle, HighSpeedSteerAngle, speed / std::max(HighSpeed, 1.0f));
  if (WheelCollider* f = FrontWheel.get()) f->steerAngle = steer * lock, f->motorTorque = 0, f->brakeTorque = front;
  if (WheelCollider* r = RearWheel.get()) r->steerAngle = 0, r->motorTorque = motor, r->brakeTorque = rear;
  // The lean grows with speed up to 8, so a standing bike stays upright; full steer at speed 4
  // asks for 17.5 degrees.
  const float wantedLean = steer * MaxLeanAngle * Mathf::Clamp01(speed / 8.0f);
  LeanAngle = Mathf::MoveTowards(LeanAngle, wantedLean, 90.0f * dt);
  if (Transform* model = BikeModel.get()) model->SetLocalRotation(Quaternion::Euler(0, 0, -LeanAngle));
}

// A righting torque about the heading turns the body's up towards the world's up; pitch and yaw are
// left to the wheels.
void MotorbikeController::KeepUpright(float dt) {
  if (dt <= 0) return;
  const Vector3 forward = transform()->forward();
  Quaternion q = Quaternion::FromToRotation(transform()->up(), Vector3::up());
  // q and -q are the same rotation; a non-negative w picks the shorter way round.
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  const float sinHalf = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
  float roll = 0;
  // Projecting the rotation's axis and angle onto the heading keeps only the roll. The guard
  // avoids dividing by zero when already upright.
  if (sinHalf > 1e-6f) roll = 2.0f * std::atan2(sinHalf, q.w) * Vector3::Dot(Vector3(q.x, q.y, q.z) / sinHalf, forward);
  const float rollRate = Vector3::Dot(body_->angularVelocity(), forward);
  // A spring with damping: a roll of 0.1 rad with a roll rate of 1 gives 90 - 60 = 30.
  body_->AddTorque(forward * (roll * UprightStiffness - rollRate * UprightDamping), ForceMode::Acceleration);
}

void MotorbikeController::Reflect(Reflector& r) {
  QM_FIELDS(r, FrontWheel, RearWheel, BikeModel, MotorTorque, ReverseTorque, BrakeTorque, ParkingBrakeTorque,
             BoostFactor, MaxSpeed, MaxReverseSpeed, MaxSteerAngle, HighSpeedSteerAngle, HighSpeed,
             MaxLeanAngle, UprightStiffness, UprightDamping, ActiveControl, Ridden, Throttle, ReverseThrottle,
             SteerAmount, Brake, Shift);
  QM_READONLY(r, CurrentSpeed, LeanAngle);
}

}  // namespace qm
