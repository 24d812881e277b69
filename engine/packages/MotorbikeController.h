// The motorbike package's controller: rides a motorbike on two wheel colliders (front steered,
// rear driven) from its forward and backward throttle, steering amount and brake flag, with the
// shift flag as a boost. The body is held upright by a righting torque about its heading; the
// visible model leans into turns. Inputs count only while the active-control flag is on; while
// someone rides it the keyboard adds to them ("Vertical", "Horizontal", Space) as a desktop rider
// expects.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/physics/WheelCollider.h"

namespace qm {

class Rigidbody;

class MotorbikeController final : public Component {
  QM_COMPONENT(MotorbikeController)
 public:
  // ---- tuning
  Ref<WheelCollider> FrontWheel;
  Ref<WheelCollider> RearWheel;
  Ref<Transform> BikeModel;          // the visible bike and rider, leaned into turns
  float MotorTorque = 420;
  float ReverseTorque = 160;
  float BrakeTorque = 900;
  float ParkingBrakeTorque = 600;
  float BoostFactor = 1.5f;          // torque while shifting
  float MaxSpeed = 34;
  float MaxReverseSpeed = 4;
  float MaxSteerAngle = 30;
  float HighSpeedSteerAngle = 7;
  float HighSpeed = 28;
  float MaxLeanAngle = 35;
  float UprightStiffness = 900;      // righting acceleration per radian of roll
  float UprightDamping = 60;

  // ---- inputs
  bool ActiveControl = false;
  bool Ridden = false;               // a rider sits on it: the keyboard counts too
  float Throttle = 0;                // forward, 0 .. 1
  float ReverseThrottle = 0;         // backward, 0 .. 1
  float SteerAmount = 0;             // -1 (left) .. 1 (right)
  bool Brake = false;
  bool Shift = false;

  // ---- state
  float CurrentSpeed = 0;
  float LeanAngle = 0;               // degrees; positive leans right

  void Awake() override;
  void FixedUpdate() override;
  void Reflect(Reflector& r) override;

 private:
  void Ride(float forward, float backward, float steer, bool brake, bool boost, float dt);
  void KeepUpright(float dt);
  Rigidbody* body_ = nullptr;
};

}  // namespace qm
