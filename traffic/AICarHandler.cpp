// The driving controller's records and its inspectable fields and entry points.
#include "traffic/AICarHandler.h"

#include "engine/packages/TrafficLaneManager.h"
#include "traffic/VehicleRefData.h"

namespace qm {

// The copy constructor runs through here too, so a field added to the record must also be copied
// here, or copies keep its default. The navigation path is copied by content into this record's
// own storage, since a unique_ptr cannot be shared.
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

// Passing true empties the reused path object and hands it out for filling. Passing false only
// lowers the flag: the old corners stay in storage, but GetPath then returns null and
// PathCornerCount returns 0.
NavMeshPath* AICarVehicleData::SetPath(bool set) {
  PathSet = set;
  if (!set) return nullptr;
  Path->ClearCorners();
  return Path.get();
}

void AICarVehicleData::Reflect(Reflector& r) {
  QM_READONLY_NAMED(r, "Path", PathSet);  // whether a navigation path is being followed
  QM_FIELDS(r, GeneratedPath, CurPathId, CornerId, HasReachedDestination, HasPathGenerated, DistanceToReachWaypoint);
  QM_READONLY_NAMED(r, "PathCornerCount", PathCornerCount);
}

void AICarVehicleConfig::Reflect(Reflector& r) {
  QM_FIELDS(r, WheelTransforms, FrontWheelsInitalRotations, RearWheelsInitialRotations, FrontWheels, RearWheels, CenterOfMass,
            ForwardStiffness, SidewaysStiffness, RigidbodyDrag, DamageTaken, MaxSteer, MaxSpeed, SpeedPercentLimitSteer,
            MaxSteerLimit, Slip, Drag, ForceAmount);
}

void AICarInputs::Reflect(Reflector& r) {
  QM_FIELDS(r, InputAcceleration, InputBrake, InputHorizontal, InputVertical, InputNitro, IsHandbrakeActive, Speed,
            SpeedPercent, WantedRPM, RPMPercent, RaycastHorizontalAdjustment, RaycastSpeedAdjustment, WantToReverse,
            WantToReverseTimer);
}

AICarHandler::AICarHandler() {
  // Same capacity as the waypoint list of a build state, so a finished build can assign up to 64
  // waypoints without allocating.
  PathData.GeneratedPath.reserve(BuildState::kReserved);
  RaycastHitDistance.reserve(8);
  // Growing this list moves the owning pointers, not the states they own, so a running build's
  // BuildState pointer stays valid.
  buildStates_.reserve(4);
  // A rejoin chain holds two build states at a time (a build and the rebuild it starts): made with
  // the car, its first hand-over in play allocates nothing.
  for (int i = 0; i < 2; ++i) buildStates_.emplace_back(std::make_unique<BuildState>(), false);
  builds_.reserve(4);
  delays_.reserve(4);
}

TrafficLaneManager* AICarHandler::Manager() const { return TrafficLaneManager::Instance; }

VehicleRefData* AICarHandler::RefData() const { return GetComponent<VehicleRefData>(); }

// Without a lane manager the car falls back to rejoining its lane, so it can still leave the
// rails.
qm::ActionWhenHit AICarHandler::HitResponse() const {
  TrafficLaneManager* m = Manager();
  return m ? m->ActionWhenHit : qm::ActionWhenHit::SmartAIDynamicallyRejoin;
}

// Empty while the car is on the rails or before a first route is finished. The span looks straight
// into GeneratedPath, which the next finished build overwrites, so callers must not keep it across
// frames.
std::span<const Vector3> AICarHandler::RejoinRoute() const {
  if (OnRails() || !PathData.HasPathGenerated) return {};
  return PathData.GeneratedPath;
}

void AICarHandler::Reflect(Reflector& r) {
  QM_FIELDS(r, SelfRigidbody);
  // The traffic record is reached through a raw pointer and shown by reference, so a car without
  // one has to leave the field out.
  if (SelfVehicleData) r.Field("SelfVehicleData", *SelfVehicleData);
  QM_FIELDS(r, IsHazardsActive, HazardsActiveTransform, HazardsDisabledTrasform, HazardsCurrentlyActive, HazardsActivePos,
            HazardsDisabledPos, TimeSinceHazardsChanged, LastVelocity, LastAngularVelocity, TimeSinceLastImpact, PathData,
            Config, Inputs, RaycastHitDistance, CurRaycastId, CacheIsWheelColliderActive, VehicleHealth, IsDestroyed,
            BurningAudioSource, SmokeParticles);
  // The emitters' settings, while the emitters live.
  if (SmokeEmission && SmokeParticles) r.Field("SmokeEmission", *SmokeEmission);
  if (SmokeMain && SmokeParticles) r.Field("SmokeMain", *SmokeMain);
  QM_FIELDS(r, FireParticles);
  // Both tests are needed: the module pointer is raw and does not turn null by itself when its
  // particle system goes.
  if (FireEmission && FireParticles) r.Field("FireEmission", *FireEmission);
  QM_FIELDS(r, Explosion, VehicleBodyRenderer, VehicleBodyMaterials, VisionAngle, AngleInc);
  // Both are sizes of private lists, computed on request, so there is nothing to write back.
  QM_READONLY(r, RunningRouteBuilds, PendingRejoinDelays);
  QM_METHODS(r, UpdateVehicle, UpdateFrontWheels, UpdateRearWheels, CalculateAntiRoll, SetWheelCollidersActive,
             TrafficAIUpdate, TrafficAIFixedUpdate, UpdateAIInputs, UpdateRaycasts, UpdateDestination, InitialRejoinPathDelay,
             GenerateRejoinPath, GeneratePath, UpdateVehicleStatus, DamageVehicle, OnVehicleDestroyed, ResetVehicle,
             SetHazardsActive, UpdateHazards, OnWeaponAttack, DetachVehicleFromRails, RestorePlayerVelocity,
             RestoreAIVelocity, DebugBringOffRoad);
  r.Method("AIInputCalculation", this, &AICarHandler::AIInputCalculationByName);  // the distance is an out parameter
}

}  // namespace qm
