// The traffic car as a vehicle: set-up after spawning, the driving inputs turned into wheel torques,
// steering, friction and drag, the anti-roll force, the visible wheels, and the wheel colliders
// switched on and off.
#include "engine/core/Time.h"
#include "traffic/AICarHandler.h"

namespace qm {

namespace {
constexpr float kMilesPerHour = 2.23694f;  // per metre per second
}

void AICarHandler::Setup(Rigidbody* NewRigidbody, VehicleTrafficData* NewVehicleData, GameObject* NewHazardsOffTransform,
                         GameObject* NewHazardsOnTransform) {
  SelfRigidbody = NewRigidbody;
  SelfVehicleData = NewVehicleData;
  HazardsActiveTransform = NewHazardsOnTransform;
  HazardsDisabledTrasform = NewHazardsOffTransform;
  if (NewHazardsOffTransform) HazardsActivePos = NewHazardsOffTransform->transform()->localPosition();
  TimeSinceLastImpact = 0;
  Config.FrontWheelsInitalRotations.clear();
  // A missing wheel still adds a zero entry, so that the indices stay in step with FrontWheels;
  // TurnFrontWheel looks its resting yaw up by index.
  for (const auto& w : Config.FrontWheels) Config.FrontWheelsInitalRotations.push_back(w ? w->transform()->localEulerAngles() : Vector3());
  Config.RearWheelsInitialRotations.clear();
  for (const auto& w : Config.RearWheels) Config.RearWheelsInitialRotations.push_back(w ? w->transform()->localEulerAngles() : Vector3());
  if (SelfRigidbody) SelfRigidbody->SetCenterOfMass(SelfRigidbody->centerOfMass() + Config.CenterOfMass);
  if (VehicleBodyRenderer) VehicleBodyMaterials = VehicleBodyRenderer->sharedMaterials();
  ReserveRouteRoom();
  UpdateVehicleStatus();
}

// Turns the raw driving inputs into the shared values that UpdateFrontWheels and UpdateRearWheels
// read: torque demand, brake, handbrake and slip. Speeds are in miles per hour and negative when
// rolling backwards.
void AICarHandler::UpdateVehicle() {
  if (!SelfRigidbody) return;
  float dt = Time::deltaTime();
  Transform* t = transform();
  // Roll lock.
  if (SelfRigidbody->constraints() == RigidbodyConstraints::FreezeRotationZ) {
    Vector3 e = t->localEulerAngles();
    t->SetLocalEulerAngles({e.x, e.y, 0});
  }
  // Speed.
  float forward = t->InverseTransformDirection(SelfRigidbody->velocity()).z * kMilesPerHour;
  // The speed follows the body by at most 50 per second, or 1 in a 0.02 s frame, so a sudden knock
  // does not make it jump.
  Inputs.Speed = Mathf::MoveTowards(Inputs.Speed, forward, 50 * dt);
  // Wheel spin and visible steering.
  for (const auto& w : Config.WheelTransforms)
    if (w) w->Rotate({Inputs.Speed * 70 * dt, 0, 0});
  if (!Config.WheelTransforms.empty()) TurnFrontWheel(0, dt);
  // With fewer than three wheel transforms only index 0 is steered.
  if (Config.WheelTransforms.size() >= 3) TurnFrontWheel(1, dt);
  // Handbrake.
  float a = Inputs.InputAcceleration;
  // Needs the full reverse input of exactly -1; a partial one does not pull the handbrake. The
  // brake is rewritten on every call, so the reversal braking below has to come after it.
  Inputs.IsHandbrakeActive = Inputs.Speed > 30 && a == -1;
  Inputs.InputBrake = Inputs.IsHandbrakeActive ? 1 : 0;
  // Drive demand.
  if (a == 0) Inputs.WantedRPM = 0;
  else if ((a > 0 && Inputs.WantedRPM >= 0) || (a < 0 && Inputs.WantedRPM <= 0))
    Inputs.WantedRPM = a * Config.ForceAmount * 0.1f + Inputs.WantedRPM * 0.9f;
  else Inputs.WantedRPM = 0;
  // Reversal braking.
  if ((Inputs.Speed > 1 && a < 0) || (Inputs.Speed < -1 && a > 0)) {
    // Input against the rolling direction brakes fully. The margin of 1 either way keeps this from
    // triggering around standstill. SetWheelFriction divides by Slip, so 0.35 gives nearly three
    // times the normal grip.
    Inputs.InputBrake = 1;
    Config.Slip = 0.35f;
  }
  // With full input and a ForceAmount of 5500 the demand climbs 550, 1045 and on towards 5500,
  // giving 0.1, then 0.19. Reverse demand is negative and shows as 0.
  Inputs.RPMPercent = Mathf::Clamp01(Inputs.WantedRPM / Config.ForceAmount);
  Inputs.SpeedPercent = Mathf::Clamp01(Inputs.Speed / Config.MaxSpeed);
  // Body drag.
  SelfRigidbody->SetDrag(Config.Drag * Config.RigidbodyDrag);
  // Any raised drag fades back to 1, closing about 2% of the gap in a 0.02 s frame.
  Config.Drag = Mathf::Lerp(Config.Drag, 1, dt);
  if (Config.FrontWheels.size() >= 2 && Config.RearWheels.size() >= 2) CalculateAntiRoll();
}

void AICarHandler::TurnFrontWheel(size_t index, float dt) {
  Transform* wheel = Config.WheelTransforms[index].get();
  if (!wheel) return;
  float initialYaw = index < Config.FrontWheelsInitalRotations.size() ? Config.FrontWheelsInitalRotations[index].y : 0;
  // The current pitch is kept so that steering does not undo the wheel spin; only the yaw is
  // aimed, relative to the resting yaw. Each frame covers five times dt of the way, 10% at 0.02 s.
  Quaternion target = Quaternion::Euler(wheel->localRotation().eulerAngleX(), initialYaw + Inputs.InputHorizontal * Config.MaxSteer, 0);
  wheel->SetLocalRotation(Quaternion::Lerp(wheel->localRotation(), target, Mathf::Clamp01(dt * 5)));
}

// Slip above 1 weakens the grip and below 1 strengthens it: 2 halves both stiffnesses. It must
// never be zero.
void AICarHandler::SetWheelFriction(WheelCollider& wheel) {
  wheel.forwardFriction.stiffness = Config.ForwardStiffness / Config.Slip;
  wheel.sidewaysFriction.stiffness = Config.SidewaysStiffness / Config.Slip;
}

void AICarHandler::UpdateFrontWheels() {
  float h = Time::deltaTime();
  float k = Mathf::Clamp((Inputs.SpeedPercent - Config.SpeedPercentLimitSteer) * (1 / (1 - Config.SpeedPercentLimitSteer)) - 1,
                         Config.MaxSteerLimit, 1.0f);
  float target = Inputs.InputHorizontal * Config.MaxSteer * k;
  for (const auto& w : Config.FrontWheels) {
    if (!w) continue;
    w->motorTorque = Inputs.WantedRPM * 0.5f;
    // The handbrake leaves the front wheels unbraked and holds the rear ones only.
    w->brakeTorque = Inputs.IsHandbrakeActive ? 0 : Inputs.InputBrake * Config.ForceAmount;
    // The steering angle moves at 50 degrees per second, so 20 degrees take 0.4 s.
    w->steerAngle = Mathf::MoveTowardsAngle(w->steerAngle, target, 50 * h);
    SetWheelFriction(*w);
  }
}

void AICarHandler::UpdateRearWheels() {
  for (const auto& w : Config.RearWheels) {
    if (!w) continue;
    w->motorTorque = Inputs.WantedRPM;
    // A full brake wipes the shared demand, so the next UpdateVehicle builds it up from zero
    // again.
    Inputs.WantedRPM *= 1 - Inputs.InputBrake;
    w->brakeTorque = Inputs.InputBrake * Config.ForceAmount;
    if (Inputs.IsHandbrakeActive) Config.Slip = Mathf::Lerp(Config.Slip, 3, Mathf::Clamp01(Inputs.InputAcceleration * 0.9f));
    else Config.Slip = Mathf::Lerp(Config.Slip, 1, Inputs.Speed > 1 ? 0.002f : 0.02f);
    SetWheelFriction(*w);
  }
}

// Reads two front and two rear wheels by index, so both lists need at least two entries;
// UpdateVehicle checks that before calling.
void AICarHandler::CalculateAntiRoll() {
  if (!SelfRigidbody) return;
  WheelCollider* wheels[4] = {Config.FrontWheels[0].get(), Config.FrontWheels[1].get(), Config.RearWheels[0].get(),
                              Config.RearWheels[1].get()};
  float travel[2] = {0, 0};
  for (int axle = 0; axle < 2; ++axle) {
    bool grounded[2] = {false, false};
    for (int side = 0; side < 2; ++side) {
      WheelCollider* w = wheels[axle * 2 + side];
      WheelHit hit;
      if (!w || !w->GetGroundHit(hit)) continue;
      grounded[side] = true;
      // Suspension travel as a fraction, 0 when fully compressed and 1 when fully extended:
      // contact 0.45 below the wheel's origin, radius 0.35 and suspension distance 0.2 give 0.5.
      travel[side] = (-w->transform()->InverseTransformPoint(hit.point).y - w->radius) / w->suspensionDistance;
    }
    // Travels of 0.75 and 0.25 give 50: the extended first side is pushed down by 50 and the
    // compressed second side up by 50, which levels the body.
    float force = (travel[0] - travel[1]) * 100;
    WheelCollider* first = wheels[axle * 2];
    WheelCollider* second = wheels[axle * 2 + 1];
    // A grounded flag is set only for an existing wheel, so the pointer needs no null test here.
    if (grounded[0]) {
      const Transform* t = first->transform();
      SelfRigidbody->AddForceAtPosition(t->up() * -force, t->position());
    }
    if (grounded[1]) {
      const Transform* t = second->transform();
      SelfRigidbody->AddForceAtPosition(t->up() * force, t->position());
    }
  }
}

void AICarHandler::SetWheelCollidersActive(bool WantActive) {
  // The cached flag starts as true, so the colliders are expected to start enabled. Switching them
  // elsewhere would leave the flag stale and make this return too early.
  if (WantActive == CacheIsWheelColliderActive) return;
  CacheIsWheelColliderActive = WantActive;
  for (const auto& w : Config.FrontWheels)
    if (w) w->SetEnabled(WantActive);
  for (const auto& w : Config.RearWheels)
    if (w) w->SetEnabled(WantActive);
}

}  // namespace qm
