// The driving AI of a car off its rails: the per-tick and per-step entry points, following the
// rejoin route corner by corner over navigation paths, the heading and obstacle logic that sets the
// throttle and steering, backing up when stuck, and the fan of sensor casts, one per tick.
#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/nav/NavMesh.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/Physics.h"
#include "traffic/AICarHandler.h"

namespace qm {

namespace {
// Drives a car that has left its rails back along a route of waypoints. Each tick UpdateAIInputs
// either builds a navigation path to the current waypoint or steers at the path's current corner,
// and AIInputCalculation turns that target and the sensor distances into steering and throttle.
// UpdateRaycasts then refreshes one sensor, so the inputs work with distances from earlier ticks.
// The wheels are updated separately, in the fixed step. Any dead end on the route sets
// HasReachedDestination, and the following tick hands the car back to the rails.
constexpr float kPlanRadius = 150;
constexpr float kSensorRadius = 1;
constexpr float kSensorRange = 15;
constexpr float kNoHit = -1;
}  // namespace

void AICarHandler::TrafficAIUpdate() {
  float dt = Time::deltaTime();
  // A wreck is held by brake and handbrake, and the return skips the hazards, the burning and the
  // driving.
  if (IsDestroyed) {
    Inputs.InputAcceleration = 0;
    Inputs.InputBrake = 1;
    Inputs.InputHorizontal = 0;
    Inputs.InputVertical = 0;
    Inputs.InputNitro = 0;
    Inputs.IsHandbrakeActive = true;
    Inputs.WantedRPM = 0;
    Inputs.Speed = 0;
    Inputs.SpeedPercent = 0;
    return;
  }
  TimeSinceLastImpact += dt;
  UpdateHazards();
  // A burning car loses 0.05 health a second, so from 0 it takes 10 s to reach the explosion at
  // -0.5 without another hit.
  if (VehicleHealth <= 0) {
    VehicleHealth -= dt / 20;
    UpdateVehicleStatus();
  }
  if (HitResponse() == qm::ActionWhenHit::SmartAIDynamicallyRejoin && SelfVehicleData && !SelfVehicleData->IsOnRoad) {
    UpdateAIInputs();
    UpdateVehicle();
    UpdateRaycasts();
  }
}

void AICarHandler::TrafficAIFixedUpdate() {
  if (HitResponse() != qm::ActionWhenHit::SmartAIDynamicallyRejoin || !SelfRigidbody) return;
  LastVelocity = SelfRigidbody->velocity();
  LastAngularVelocity = SelfRigidbody->angularVelocity();
  UpdateFrontWheels();
  UpdateRearWheels();
}

// Each tick does one of three things: hand the car back, drive towards a corner, or build the path
// to the current waypoint. On a tick that builds a path the inputs keep their earlier values.
void AICarHandler::UpdateAIInputs() {
  if (!PathData.HasPathGenerated || !SelfRigidbody) return;
  if (PathData.HasReachedDestination) {
    // Give up: the rails take the car back where its slot is.
    SelfRigidbody->SetUseGravity(true);
    SelfRigidbody->SetIsKinematic(true);
    // Being on the road again stops the driving branch of TrafficAIUpdate, and clearing
    // HasPathGenerated below makes this method return at once until a new route is set.
    if (SelfVehicleData) SelfVehicleData->IsOnRoad = true;
    SetHazardsActive(false);
    SetWheelCollidersActive(false);
    PathData.HasPathGenerated = false;
    TimeSinceLastImpact = 0.1f;
    return;
  }
  Vector3 position = SelfRigidbody->transform()->position();
  if (NavMeshPath* path = PathData.GetPath()) {
    int curPathId = PathData.CurPathId;
    int waypoints = static_cast<int>(PathData.GeneratedPath.size());
    if (path->status != NavMeshPathStatus::PathComplete || path->cornerCount() == 0) return;
    // The clamp covers a path of a single corner, where the starting index 1 would be out of range
    // and becomes 0.
    int corner = Mathf::Clamp(PathData.CornerId, 0, path->cornerCount() - 1);
    float d;
    AIInputCalculation(position, path->corners()[static_cast<size_t>(corner)], d);
    if (curPathId == waypoints - 1) return;
    if (d <= PathData.DistanceToReachWaypoint) {
      ++PathData.CornerId;
      // With three corners the index goes 1, 2, and at 3 the path is used up and the next waypoint
      // is due.
      if (PathData.CornerId > path->cornerCount() - 1) UpdateDestination();
    }
    return;
  }
  NavMeshPath* path = PathData.SetPath(true);
  // A route with no waypoint left to drive to gives up like a waypoint off the mesh.
  if (PathData.CurPathId < 0 || PathData.CurPathId >= static_cast<int>(PathData.GeneratedPath.size())) {
    PathData.HasReachedDestination = true;
    return;
  }
  NavMeshHit from, to;
  // The car may have been knocked off the mesh, so the path starts from the nearest mesh point
  // within 150 m. An infinite position counts as not found.
  if (!NavMesh::SamplePosition(position, from, kPlanRadius, NavMesh::AllAreas) || std::isinf(from.position.x)) {
    PathData.HasReachedDestination = true;
    return;
  }
  if (!NavMesh::SamplePosition(PathData.GeneratedPath[static_cast<size_t>(PathData.CurPathId)], to, kPlanRadius, NavMesh::AllAreas) ||
      std::isinf(to.position.x)) {
    PathData.HasReachedDestination = true;
    return;
  }
  // Corner 0 is the start of the path, where the car already is, so driving begins at corner 1.
  if (NavMesh::CalculatePath(from.position, to.position, NavMesh::AllAreas, *path)) PathData.CornerId = 1;
  else PathData.HasReachedDestination = true;
}

void AICarHandler::UpdateDestination() {
  ++PathData.CurPathId;
  PathData.SetPath(false);
}

// Turns the angle by 180 degrees and wraps it into -180 up to, but not including, 180: 190 gives
// 10, and 10 gives -170.
float AICarHandler::FixDegrees(float Input) {
  float w = Input;
  while (w < 0) w += 360;
  while (w > 360) w -= 360;
  while (w > 180) w -= 360;
  return w < 0 ? w + 180 : w - 180;
}

void AICarHandler::AIInputCalculationByName(Vector3 SourcePos, Vector3 TargetPos) {
  float distance;
  AIInputCalculation(SourcePos, TargetPos, distance);
}

void AICarHandler::AIInputCalculation(Vector3 SourcePos, Vector3 TargetPos, float& Distance) {
  float dt = Time::deltaTime();
  // Heading error: the bearing of the target minus the car's yaw, positive to the right.
  float theta = std::atan2(SourcePos.z - TargetPos.z, SourcePos.x - TargetPos.x);
  float yaw = transform()->localRotation().eulerAngleY();
  // With yaw 0, a target straight ahead on +z has theta -90, the sum is -180 and the error 0. A
  // target on +x has theta 180, the sum is 90, FixDegrees gives -90 and the error is +90, to the
  // right.
  float error = -FixDegrees(theta * 57.29578f + (yaw - 90));
  Distance = Vector3::Distance(SourcePos, TargetPos);

  // The sensor fan.
  Inputs.RaycastSpeedAdjustment = 1;
  bool nearObstacle = false;
  float sum = 0;
  for (size_t i = 0; i < RaycastHitDistance.size(); ++i) {
    float d = RaycastHitDistance[i];
    if (d < 0) continue;
    // The sensor's angle as a share of half the fan: -1 at the left edge, 0 straight ahead. It
    // must match the angle UpdateRaycasts casts at for the same index.
    float g = 2 * static_cast<float>(i) * AngleInc / VisionAngle - 1;
    float contribution;
    if (std::fabs(g) < 1e-4f) {
      // A hit 12 m ahead gives 0.3 of the throttle. From 7.5 m down the value is 0, and below 3.75
      // m it turns negative, which counts as blocked.
      float adjust = Mathf::Clamp(d / 15 - 0.5f, -1.0f, 1.0f);
      if (adjust <= 0) {
        adjust += 0.25f;
        if (adjust >= 0) adjust = 0;
      }
      Inputs.RaycastSpeedAdjustment = adjust;
      nearObstacle = d <= 10;
      // Keeps to the side the car was already steering to, since InputHorizontal still holds the
      // last tick's value here; a closer obstacle pushes harder.
      contribution = ((Inputs.InputHorizontal > 0 ? 0.25f : -0.25f) - g) * (1 - d / 30);
    } else if (g > 0) {
      // A hit on the right pushes left, harder the nearer it is to the middle: -0.9 at g = 0.2,
      // -0.1 at the edge. The left side mirrors this.
      contribution = Mathf::Clamp(g - 1.1f, -1.0f, 0.0f);
    } else {
      contribution = Mathf::Clamp(g + 1.1f, 0.0f, 1.0f);
    }
    sum += contribution;
  }

  // Stuck: back up for a while.
  bool blocked = Inputs.RaycastSpeedAdjustment < 0 || nearObstacle ||
                 (Inputs.InputAcceleration >= 0.1f && std::fabs(Inputs.Speed) < 5);
  // Two seconds of being blocked start the reversing, which lasts until the way has been clear for
  // about 5 s. The timer then drops to -8, so the next reversing needs 10 s of blockage unless the
  // value has drifted back towards 0 by then.
  if (blocked) {
    Inputs.WantToReverseTimer += dt;
    if (Inputs.WantToReverseTimer >= 2) {
      Inputs.WantToReverse = true;
      Inputs.WantToReverseTimer = 5;
    }
  } else if (Inputs.WantToReverse) {
    Inputs.WantToReverseTimer -= dt;
    if (Inputs.WantToReverseTimer < 0) {
      Inputs.WantToReverse = false;
      Inputs.WantToReverseTimer = -8;
    }
  } else {
    Inputs.WantToReverseTimer = Mathf::MoveTowards(Inputs.WantToReverseTimer, 0, dt);
  }

  Inputs.RaycastHorizontalAdjustment = Mathf::Clamp(sum, -1.0f, 1.0f);
  float avoid = Inputs.WantToReverse ? 0 : Inputs.RaycastHorizontalAdjustment;
  Inputs.InputHorizontal = Mathf::Clamp(error / Config.MaxSteer + avoid, -1.0f, 1.0f);
  if (Inputs.WantToReverse) {
    Inputs.InputAcceleration = -0.2f;
    // Backing up swings the nose the other way, so the steering is flipped to keep turning towards
    // the target.
    Inputs.InputHorizontal = -Inputs.InputHorizontal;
  } else {
    Inputs.RaycastSpeedAdjustment = Mathf::Clamp(Inputs.RaycastSpeedAdjustment, 0.1f, 1.0f);
    float upper = Inputs.Speed > Config.MaxSpeed ? 0.0f : 1.0f;
    // Steering hard at speed costs throttle: half lock at half of MaxSpeed gives 0.5, full lock at
    // MaxSpeed gives -1. Above MaxSpeed the result cannot be positive.
    Inputs.InputAcceleration =
        Mathf::Clamp(1 - std::fabs(2 * Inputs.InputHorizontal * Inputs.Speed / Config.MaxSpeed), -1.0f, upper) *
        Inputs.RaycastSpeedAdjustment;
  }
}

void AICarHandler::UpdateRaycasts() {
  int n = static_cast<int>(std::ceil(VisionAngle / AngleInc));
  if (n <= 0) return;
  const Transform* t = transform();
  Vector3 origin = t->position();
  // Sensors not cast yet hold kNoHit, which AIInputCalculation skips, so they count as a clear
  // view.
  if (RaycastHitDistance.empty()) RaycastHitDistance.assign(static_cast<size_t>(n), kNoHit);
  if (CurRaycastId >= static_cast<int>(RaycastHitDistance.size())) CurRaycastId = 0;
  Vector3 dir = (Quaternion::AngleAxis(AngleInc * static_cast<float>(CurRaycastId) - VisionAngle * 0.5f, Vector3::up()) *
                 t->forward())
                    .normalized();
  TrafficLaneManager* m = Manager();
  int mask = m ? m->ObstacleLayerMask.value : Physics::DefaultRaycastLayers;
  RaycastHit hit;
  // A miss overwrites the old distance, so an obstacle is forgotten once its sensor comes round
  // again, after n ticks.
  RaycastHitDistance[static_cast<size_t>(CurRaycastId)] =
      Physics::SphereCast(origin, kSensorRadius, dir, hit, kSensorRange, mask, QueryTriggerInteraction::Ignore) ? hit.distance : kNoHit;
  CurRaycastId = CurRaycastId + 1 >= n ? 0 : CurRaycastId + 1;
}

}  // namespace qm
