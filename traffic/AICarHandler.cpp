// The driving controller's records and its inspectable fields and entry points.
#include "traffic/AICarHandler.h"

#include "engine/packages/TrafficLaneManager.h"
#include "traffic/VehicleRefData.h"

namespace qm {

AICarVehicleData& AICarVehicleData::operator=(const AICarVehicleData& o) {
  if (this == &o) return *this;
  if (!Path) Path = std::make_unique<NavMeshPath>();
  *Path = *o.Path;
  PathSet = o.PathSet;
  GeneratedPath = o.GeneratedPath;
  CurPathId = o.CurPathId;
  CornerId = o.CornerId;
  HasReachedDestination = o.HasReachedDestination;
  HasPathGenerated = o.HasPathGenerated;
  DistanceToReachWaypoint = o.DistanceToReachWaypoint;
  return *this;
}

NavMeshPath* AICarVehicleData::SetPath(bool set) {
  PathSet = set;
  if (!set) return nullptr;
  Path->ClearCorners();
  return Path.get();
}

void AICarVehicleData::Reflect(Reflector& r) {
  r.ReadOnly("Path", PathSet);  // whether a navigation path is being followed
  r.Field("GeneratedPath", GeneratedPath);
  r.Field("CurPathId", CurPathId);
  r.Field("CornerId", CornerId);
  r.Field("HasReachedDestination", HasReachedDestination);
  r.Field("HasPathGenerated", HasPathGenerated);
  r.Field("DistanceToReachWaypoint", DistanceToReachWaypoint);
  int corners = PathSet ? Path->cornerCount() : 0;
  r.ReadOnly("PathCornerCount", corners);
}

void AICarVehicleConfig::Reflect(Reflector& r) {
  r.Field("WheelTransforms", WheelTransforms);
  r.Field("FrontWheelsInitalRotations", FrontWheelsInitalRotations);
  r.Field("RearWheelsInitialRotations", RearWheelsInitialRotations);
  r.Field("FrontWheels", FrontWheels);
  r.Field("RearWheels", RearWheels);
  r.Field("CenterOfMass", CenterOfMass);
  r.Field("ForwardStiffness", ForwardStiffness);
  r.Field("SidewaysStiffness", SidewaysStiffness);
  r.Field("RigidbodyDrag", RigidbodyDrag);
  r.Field("DamageTaken", DamageTaken);
  r.Field("MaxSteer", MaxSteer);
  r.Field("MaxSpeed", MaxSpeed);
  r.Field("SpeedPercentLimitSteer", SpeedPercentLimitSteer);
  r.Field("MaxSteerLimit", MaxSteerLimit);
  r.Field("Slip", Slip);
  r.Field("Drag", Drag);
  r.Field("ForceAmount", ForceAmount);
}

void AICarInputs::Reflect(Reflector& r) {
  r.Field("InputAcceleration", InputAcceleration);
  r.Field("InputBrake", InputBrake);
  r.Field("InputHorizontal", InputHorizontal);
  r.Field("InputVertical", InputVertical);
  r.Field("InputNitro", InputNitro);
  r.Field("IsHandbrakeActive", IsHandbrakeActive);
  r.Field("Speed", Speed);
  r.Field("SpeedPercent", SpeedPercent);
  r.Field("WantedRPM", WantedRPM);
  r.Field("RPMPercent", RPMPercent);
  r.Field("RaycastHorizontalAdjustment", RaycastHorizontalAdjustment);
  r.Field("RaycastSpeedAdjustment", RaycastSpeedAdjustment);
  r.Field("WantToReverse", WantToReverse);
  r.Field("WantToReverseTimer", WantToReverseTimer);
}

AICarHandler::AICarHandler() { PathData.GeneratedPath.reserve(BuildState::kReserved); }

TrafficLaneManager* AICarHandler::Manager() const { return TrafficLaneManager::Instance; }

VehicleRefData* AICarHandler::RefData() const { return GetComponent<VehicleRefData>(); }

qm::ActionWhenHit AICarHandler::HitResponse() const {
  TrafficLaneManager* m = Manager();
  return m ? m->ActionWhenHit : qm::ActionWhenHit::SmartAIDynamicallyRejoin;
}

std::span<const Vector3> AICarHandler::RejoinRoute() const {
  if (OnRails() || !PathData.HasPathGenerated) return {};
  return PathData.GeneratedPath;
}

void AICarHandler::Reflect(Reflector& r) {
  r.Field("SelfRigidbody", SelfRigidbody);
  if (SelfVehicleData) r.Field("SelfVehicleData", *SelfVehicleData);
  r.Field("IsHazardsActive", IsHazardsActive);
  r.Field("HazardsActiveTransform", HazardsActiveTransform);
  r.Field("HazardsDisabledTrasform", HazardsDisabledTrasform);
  r.Field("HazardsCurrentlyActive", HazardsCurrentlyActive);
  r.Field("HazardsActivePos", HazardsActivePos);
  r.Field("HazardsDisabledPos", HazardsDisabledPos);
  r.Field("TimeSinceHazardsChanged", TimeSinceHazardsChanged);
  r.Field("LastVelocity", LastVelocity);
  r.Field("LastAngularVelocity", LastAngularVelocity);
  r.Field("TimeSinceLastImpact", TimeSinceLastImpact);
  r.Field("PathData", PathData);
  r.Field("Config", Config);
  r.Field("Inputs", Inputs);
  r.Field("RaycastHitDistance", RaycastHitDistance);
  r.Field("CurRaycastId", CurRaycastId);
  r.Field("CacheIsWheelColliderActive", CacheIsWheelColliderActive);
  r.Field("VehicleHealth", VehicleHealth);
  r.Field("IsDestroyed", IsDestroyed);
  r.Field("BurningAudioSource", BurningAudioSource);
  r.Field("SmokeParticles", SmokeParticles);
  if (SmokeEmission && SmokeParticles) r.Field("SmokeEmission", *SmokeEmission);
  if (SmokeMain && SmokeParticles) r.Field("SmokeMain", *SmokeMain);
  r.Field("FireParticles", FireParticles);
  if (FireEmission && FireParticles) r.Field("FireEmission", *FireEmission);
  r.Field("Explosion", Explosion);
  r.Field("VehicleBodyRenderer", VehicleBodyRenderer);
  r.Field("VehicleBodyMaterials", VehicleBodyMaterials);
  r.Field("VisionAngle", VisionAngle);
  r.Field("AngleInc", AngleInc);
  int builds = RunningRouteBuilds();
  r.ReadOnly("RunningRouteBuilds", builds);

  r.Method("UpdateVehicle", this, &AICarHandler::UpdateVehicle);
  r.Method("UpdateFrontWheels", this, &AICarHandler::UpdateFrontWheels);
  r.Method("UpdateRearWheels", this, &AICarHandler::UpdateRearWheels);
  r.Method("CalculateAntiRoll", this, &AICarHandler::CalculateAntiRoll);
  r.Method("SetWheelCollidersActive", this, &AICarHandler::SetWheelCollidersActive);
  r.Method("TrafficAIUpdate", this, &AICarHandler::TrafficAIUpdate);
  r.Method("TrafficAIFixedUpdate", this, &AICarHandler::TrafficAIFixedUpdate);
  r.Method("UpdateAIInputs", this, &AICarHandler::UpdateAIInputs);
  r.Method("AIInputCalculation", this, &AICarHandler::AIInputCalculationByName);
  r.Method("UpdateRaycasts", this, &AICarHandler::UpdateRaycasts);
  r.Method("UpdateDestination", this, &AICarHandler::UpdateDestination);
  r.Method("InitialRejoinPathDelay", this, &AICarHandler::InitialRejoinPathDelay);
  r.Method("GenerateRejoinPath", this, &AICarHandler::GenerateRejoinPath);
  r.Method("GeneratePath", this, &AICarHandler::GeneratePath);
  r.Method("UpdateVehicleStatus", this, &AICarHandler::UpdateVehicleStatus);
  r.Method("DamageVehicle", this, &AICarHandler::DamageVehicle);
  r.Method("OnVehicleDestroyed", this, &AICarHandler::OnVehicleDestroyed);
  r.Method("ResetVehicle", this, &AICarHandler::ResetVehicle);
  r.Method("SetHazardsActive", this, &AICarHandler::SetHazardsActive);
  r.Method("UpdateHazards", this, &AICarHandler::UpdateHazards);
  r.Method("OnWeaponAttack", this, &AICarHandler::OnWeaponAttack);
  r.Method("DetachVehicleFromRails", this, &AICarHandler::DetachVehicleFromRails);
  r.Method("RestorePlayerVelocity", this, &AICarHandler::RestorePlayerVelocity);
  r.Method("RestoreAIVelocity", this, &AICarHandler::RestoreAIVelocity);
  r.Method("DebugBringOffRoad", this, &AICarHandler::DebugBringOffRoad);
}

}  // namespace qm
