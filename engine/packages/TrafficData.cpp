// Constructors and inspectable fields of the shared traffic records.
#include "engine/packages/TrafficData.h"

namespace qm {

VehicleTrafficData::VehicleTrafficData(GameObject* InObj, std::vector<Ref<GameObject>> InWheels,
                                       AudioSource* InHornAudio, Rigidbody* InRigidbody, ITrafficCarHandler* InCarHandler)
    : VehicleObj(InObj),
      VehicleRigidbody(InRigidbody),
      Wheels(std::move(InWheels)),
      HornAudio(InHornAudio),
      CarHandler(InCarHandler),
      IsOnRoad(true) {}

void VehicleTrafficData::Reflect(Reflector& r) {
  r.Field("VehicleObj", VehicleObj);
  r.Field("VehicleRigidbody", VehicleRigidbody);
  r.Field("Wheels", Wheels);
  r.Field("HornAudio", HornAudio);
  r.Field("Speed", Speed);
  r.Field("FleeWhenHitChance", FleeWhenHitChance);
  r.Field("TimeSinceLastValidRaycast", TimeSinceLastValidRaycast);
  r.Field("RaycastUpVector", RaycastUpVector);
  r.Field("LastYPoint", LastYPoint);
  r.Field("RaycastYPoint", RaycastYPoint);
  r.Field("LastYBezierPos", LastYBezierPos);
  r.Field("LastTargetPosition", LastTargetPosition);
  r.Field("LaneChangePositionOffset", LaneChangePositionOffset);
  Component* handler = dynamic_cast<Component*>(CarHandlerRef());
  r.ReadOnly("CarHandler", handler);
  r.Field("IsOnRoad", IsOnRoad);
  r.Field("IsChangingLane", IsChangingLane);
  r.Field("IsAllowedOffRoadMovement", IsAllowedOffRoadMovement);
}

void TrafficVehicleTemplate::Reflect(Reflector& r) {
  r.Field("VehicleObj", VehicleObj);
  r.Field("FleeWhenHitChance", FleeWhenHitChance);
}

void JointLaneData::Reflect(Reflector& r) {
  r.Field("RoadID", RoadID);
  r.Field("LaneID", LaneID);
}

AIVehicleLaneData::AIVehicleLaneData(int InVehicleID, float InVehicleProgress, float InSpeed, int InCalculationMode)
    : VehicleID(InVehicleID),
      VehicleProgress(InVehicleProgress),
      VehicleSpeed(InSpeed),
      CalculationMode(InCalculationMode),
      LastBlockageReason(BlockageType::None) {}

void AIVehicleLaneData::Reflect(Reflector& r) {
  r.Field("VehicleID", VehicleID);
  r.Field("VehicleProgress", VehicleProgress);
  r.Field("VehicleSpeed", VehicleSpeed);
  r.Field("CalculationMode", CalculationMode);
  r.Field("TimeUntilNextProgressCheck", TimeUntilNextProgressCheck);
  r.Field("TimeUntilNextDistanceCheck", TimeUntilNextDistanceCheck);
  r.Field("TimeUntilHornCanBeUsedAgain", TimeUntilHornCanBeUsedAgain);
  r.Field("LastBlockageReason", LastBlockageReason);
  r.ReadOnly("RoadID", RoadID);
  r.ReadOnly("LaneID", LaneID);
  r.ReadOnly("NextRoadID", NextRoadID);
  r.ReadOnly("NextLaneID", NextLaneID);
}

void TrafficLaneData::Reflect(Reflector& r) {
  r.Field("StartLane", StartLane);
  r.Field("EndLane", EndLane);
  float length = Bezier ? Bezier->length() : 0.0f;
  r.ReadOnly("BezierLength", length);
  r.ReadOnly("JointLaneCount", JointLaneCount);
  r.ReadOnly("RoadID", RoadID);
  r.Field("WaitForClearIntersection", WaitForClearIntersection);
  r.Field("DontWaitForThisLane", DontWaitForThisLane);
  r.Field("JointLanes", JointLanes);
  r.ReadOnly("TotalActiveAIVehicles", TotalActiveAIVehicles);
  r.Field("TotalInactiveAIVehicles", TotalInactiveAIVehicles);
  r.Field("ActiveAIVehicles", ActiveAIVehicles);
}

void TrafficRoadData::Reflect(Reflector& r) {
  r.Field("RoadObj", RoadObj);
  r.ReadOnly("LaneCount", LaneCount);
  r.ReadOnly("IntersectionID", IntersectionID);
  r.Field("RoadClosed", RoadClosed);
  r.Field("Lanes", Lanes);
}

void MapTrafficData::Reflect(Reflector& r) {
  r.ReadOnly("RoadCount", RoadCount);
  r.Field("RoadData", RoadData);
}

SparkData::SparkData(GameObject* InObj) : Obj(InObj) {
  if (!InObj) return;
  Particle = InObj->GetComponent<ParticleSystem>();
  if (Particle) Particle->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
}

void SparkData::Reflect(Reflector& r) {
  r.Field("Obj", Obj);
  r.Field("Particle", Particle);
}

}  // namespace qm
