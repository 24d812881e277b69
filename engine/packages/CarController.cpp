/*
 * Turns the driver's inputs into steering, motor and brake torques on the wheels once per physics
 * step. FixedUpdate measures the signed speed along the heading first, because Drive decides by it
 * whether a pedal brakes or pushes; the anti-roll forces and the downforce follow. The order of
 * Wheels carries meaning: indexes 0 and 1 steer, later ones take the handbrake. Without a
 * rigidbody the step does nothing.
 */
#include "engine/packages/CarController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

namespace {
constexpr float kDeadZone = 0.05f;
constexpr float kRollingResistance = 40;  // brake torque per wheel with the pedals up
}  // namespace

float SuspensionExtension(const WheelCollider& wheel) {
  WheelHit hit;
  if (!wheel.GetGroundHit(hit) || wheel.suspensionDistance <= 0) return 1;
  Vector3 centre;
  Quaternion spin;
  wheel.GetWorldPose(centre, spin);
  const Transform* t = wheel.transform();
  const Vector3 top = t->TransformPoint(wheel.center);
  return Mathf::Clamp01(Vector3::Dot(top - centre, t->up()) / wheel.suspensionDistance);
}

void CarController::Awake() {
  body_ = GetComponent<Rigidbody>();
  // Drive overwrites this stiffness, so the handbrake scales the remembered value and the loss of
  // grip does not compound from step to step.
  if (WheelCollider* rear = WheelAt(2)) rearGrip_ = rear->sidewaysFriction.stiffness;
}

void CarController::SetControl(bool on) {
  ControlOn = on;
  // DrivingControls stops writing once control is off, so a pedal held at that moment would
  // otherwise stay in the inputs.
  if (!on) ThrottleInput = 0, HandbrakeInput = false;
}

void CarController::FixedUpdate() {
  if (!body_) return;
  const float dt = Time::deltaTime();
  CurrentSpeed = Vector3::Dot(body_->velocity(), transform()->forward());
  Drive(dt);
  AntiRollBar(WheelAt(0), WheelAt(1));
  AntiRollBar(WheelAt(2), WheelAt(3));
  body_->AddForce(-transform()->up() * (Downforce * std::fabs(CurrentSpeed)));
}

void CarController::Drive(float dt) {
  const float speed = std::fabs(CurrentSpeed);
  // With the defaults, 15 m/s is half of HighSpeed and gives a lock of 20.5 degrees, midway
  // between 32 and 9.
  const float lock = Mathf::Lerp(MaxSteerAngle, HighSpeedSteerAngle, speed / std::max(HighSpeed, 1.0f));
  const float wanted = Mathf::Clamp(SteerInput, -1.0f, 1.0f) * lock;
  SteerAngle = Mathf::MoveTowards(SteerAngle, wanted, SteerRate * MaxSteerAngle * dt);

  float motor = 0, brake = ControlOn ? kRollingResistance : ParkingBrakeTorque, rearBrake = 0;
  if (ControlOn) {
    const float t = Mathf::Clamp(ThrottleInput, -1.0f, 1.0f);
    if (t > kDeadZone) {
      // At -3 m/s a throttle of 0.5 brakes with half of BrakeTorque; from -1 m/s upwards the motor
      // takes over.
      if (CurrentSpeed < -1) brake = BrakeTorque * t;  // rolling back: the pedal brakes first
      else if (EngineRunning && CurrentSpeed < MaxSpeed) motor = MotorTorque * t;
    } else if (t < -kDeadZone) {
      if (CurrentSpeed > 1) brake = BrakeTorque * -t;
      else if (EngineRunning && CurrentSpeed > -MaxReverseSpeed) motor = ReverseTorque * t;
    }
    // Rolling resistance would work against the motor, so it stays for coasting and for a car at
    // its top speed.
    if (motor != 0) brake = 0;
    if (HandbrakeInput) rearBrake = HandbrakeTorque;
  }
  for (size_t i = 0; i < Wheels.size(); ++i) {
    WheelCollider* w = Wheels[i].get();
    if (!w) continue;
    const bool front = i < 2;
    w->steerAngle = front ? SteerAngle : 0;
    w->motorTorque = front && !AllWheelDrive ? 0 : motor;
    w->brakeTorque = front ? brake : std::max(brake, rearBrake);
    if (!front) w->sidewaysFriction.stiffness = rearBrake > 0 ? rearGrip_ * HandbrakeGrip : rearGrip_;
  }
}

void CarController::AntiRollBar(WheelCollider* left, WheelCollider* right) {
  if (!left || !right || AntiRoll <= 0) return;
  // Extensions of 0.8 left and 0.4 right give 2800 newtons at the default AntiRoll: down on the
  // left, up on the compressed right, which levels the body.
  const float force = (SuspensionExtension(*left) - SuspensionExtension(*right)) * AntiRoll;
  const Vector3 up = transform()->up();
  if (left->isGrounded()) body_->AddForceAtPosition(up * -force, left->transform()->position());
  if (right->isGrounded()) body_->AddForceAtPosition(up * force, right->transform()->position());
}

void CarController::Reflect(Reflector& r) {
  QM_FIELDS(r, Wheels, MotorTorque, AllWheelDrive, ReverseTorque, BrakeTorque, HandbrakeTorque,
             ParkingBrakeTorque, MaxSpeed, MaxReverseSpeed, MaxSteerAngle, HighSpeedSteerAngle, HighSpeed,
             SteerRate, AntiRoll, Downforce, HandbrakeGrip, ThrottleInput, SteerInput, HandbrakeInput,
             ControlOn, EngineRunning);
  QM_READONLY(r, CurrentSpeed, SteerAngle);
  QM_METHODS(r, StartEngine, StopEngine, SetControl);
}

}  // namespace qm
