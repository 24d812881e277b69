// The car-physics package's car controller: drives a car on its wheel colliders (the first two
// front, steered; the last two rear, driven, or all four) from its inputs while its control flag is on and its
// engine runs. Throttle below zero brakes, and reverses once the car has stopped; the handbrake
// locks the rear wheels and loosens their grip. Steering narrows with speed; an anti-roll bar per
// axle and some downforce keep the car on its wheels. A car nobody drives holds its brakes.
//
// SteerInput is the driver's wheel, which others read (the driver figure's hands); it keeps its
// value while the control flag is off.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/WheelCollider.h"

namespace qm {

class Rigidbody;

class CarController final : public Component {
  QM_COMPONENT(CarController)
 public:
  // ---- tuning
  std::vector<Ref<WheelCollider>> Wheels;  // front left, front right, rear left, rear right
  float MotorTorque = 900;           // per driven wheel at full throttle, newton metres
  bool AllWheelDrive = false;
  float ReverseTorque = 600;
  float BrakeTorque = 2200;          // per wheel at full brake
  float HandbrakeTorque = 5000;      // per rear wheel
  float ParkingBrakeTorque = 1500;   // per wheel while nobody drives
  float MaxSpeed = 38;               // metres per second; the engine stops pushing beyond
  float MaxReverseSpeed = 8;
  float MaxSteerAngle = 32;          // degrees at a standstill
  float HighSpeedSteerAngle = 9;     // degrees at HighSpeed and above
  float HighSpeed = 30;
  float SteerRate = 3;               // how fast the wheels follow the input, full locks per second
  float AntiRoll = 7000;             // newtons per unit of travel difference across an axle
  float Downforce = 40;              // newtons per metre per second
  float HandbrakeGrip = 0.45f;       // sideways stiffness of the rear tyres under the handbrake

  // ---- inputs
  float ThrottleInput = 0;           // -1 .. 1
  float SteerInput = 0;              // -1 (left) .. 1 (right)
  bool HandbrakeInput = false;
  bool ControlOn = false;
  bool EngineRunning = false;

  // ---- state
  float CurrentSpeed = 0;            // along the car's heading, metres per second
  float SteerAngle = 0;              // of the front wheels, degrees

  void StartEngine() { EngineRunning = true; }
  void StopEngine() { EngineRunning = false; }
  void SetControl(bool on);

  void Awake() override;
  void FixedUpdate() override;
  void Reflect(Reflector& r) override;

 private:
  void Drive(float dt);
  void AntiRollBar(WheelCollider* left, WheelCollider* right);
  WheelCollider* WheelAt(size_t i) const { return i < Wheels.size() ? Wheels[i].get() : nullptr; }
  Rigidbody* body_ = nullptr;
  float rearGrip_ = 1;
};

// How far a wheel's suspension is extended: 0 fully compressed, 1 hanging free.
float SuspensionExtension(const WheelCollider& wheel);

}  // namespace qm
