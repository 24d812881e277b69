// Constructors and inspectable fields of the shared traffic records.
#include "engine/packages/TrafficData.h"

namespace qm {

// InCarHandler is kept as a plain pointer and stays owned by the car object, so it is only good
// while VehicleObj lives. A new car counts as being on its rails.
VehicleTrafficData::VehicleTrafficData(GameObject* InObj, std::vector<Ref<GameObject>> InWheels,
                                       AudioSource* InHornAudio, Rigidbody* InRigidbody, ITrafficCarHandler* InCarHandler)
    : VehicleObj(InObj),
      VehicleRigidbody(InRigidbody),
      Wheels(std::move(InWheels)),
      HornAudio(InHornAudio),
      CarHandler(InCarHandler),
      IsOnRoad(true) {}

// The handler interface does not derive from Component, so this casts across to the object behind
// it. The result is null when the car object is gone or the handler is no component.
Component* VehicleTrafficData::CarHandlerComponent() const { return dynamic_cast<Component*>(CarHandlerRef()); }

void VehicleTrafficData::Reflect(Reflector& r) {
  QM_FIELDS(r, VehicleObj, VehicleRigidbody, Wheels, HornAudio, Speed, FleeWhenHitChance, TimeSinceLastValidRaycast,
            RaycastUpVector, LastYPoint, RaycastYPoint, LastYBezierPos, LastTargetPosition, LaneChangePositionOffset);
  QM_READONLY_NAMED(r, "CarHandler", CarHandlerComponent);
  QM_FIELDS(r, IsOnRoad, IsChangingLane, IsAllowedOffRoadMovement);
}

void TrafficVehicleTemplate::Reflect(Reflector& r) {
  QM_FIELDS(r, VehicleObj, FleeWhenHitChance);
}

void JointLaneData::Reflect(Reflector& r) {
  QM_FIELDS(r, RoadID, LaneID);
}

// The place is not set here: RoadID and LaneID stay 0 and the next lane stays -1 (none) until the
// slot is put on a lane.
AIVehicleLaneData::AIVehicleLaneData(int InVehicleID, float InVehicleProgress, float InSpeed, int InCalculationMode)
    : VehicleID(InVehicleID),
      VehicleProgress(InVehicleProgress),
      VehicleSpeed(InSpeed),
      CalculationMode(InCalculationMode),
      LastBlockageReason(BlockageType::None) {}

void AIVehicleLaneData::Reflect(Reflector& r) {
  QM_FIELDS(r, VehicleID, VehicleProgress, VehicleSpeed, CalculationMode, TimeUntilNextProgressCheck,
            TimeUntilNextDistanceCheck, TimeUntilHornCanBeUsedAgain, LastBlockageReason);
  QM_READONLY(r, RoadID, LaneID, NextRoadID, NextLaneID);
}

// The curve itself is not listed; BezierLength stands in for it and reads 0 while the lane has no
// curve.
void TrafficLaneData::Reflect(Reflector& r) {
  QM_FIELDS(r, StartLane, EndLane);
  QM_READONLY(r, BezierLength, JointLaneCount, RoadID);
  QM_FIELDS(r, WaitForClearIntersection, DontWaitForThisLane, JointLanes);
  QM_READONLY(r, TotalActiveAIVehicles);
  QM_FIELDS(r, TotalInactiveAIVehicles, ActiveAIVehicles);
}

void TrafficRoadData::Reflect(Reflector& r) {
  QM_FIELDS(r, RoadObj);
  QM_READONLY(r, LaneCount, IntersectionID);
  QM_FIELDS(r, RoadClosed, Lanes);
}

void MapTrafficData::Reflect(Reflector& r) {
  QM_READONLY(r, RoadCount);
  QM_FIELDS(r, RoadData);
}

// A null object gives an empty entry. Clearing as well as stopping removes particles already in
// the air, so a pooled spark starts out invisible.
SparkData::SparkData(GameObject* InObj) : Obj(InObj) {
  if (!InObj) return;
  Particle = InObj->GetComponent<ParticleSystem>();
  if (Particle) Particle->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
}

void SparkData::Reflect(Reflector& r) {
  QM_FIELDS(r, Obj, Particle);
}

}  // namespace qm
