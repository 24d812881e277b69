// The driving controller's own records: path-following state, tuning and wheel set-up, and the
// driving inputs with the values derived from them.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshPath.h"
#include "engine/physics/WheelCollider.h"

namespace qm {

struct AICarVehicleData {
  AICarVehicleData() = default;
  // Copies keep their own navigation path.
  AICarVehicleData(const AICarVehicleData& o) { *this = o; }
  AICarVehicleData& operator=(const AICarVehicleData& o);

  NavMeshPath* GetPath() const { return PathSet ? Path.get() : nullptr; }
  // Makes a path the current one (an empty one when `fresh`), or clears it.
  NavMeshPath* SetPath(bool set);
  int PathCornerCount() const { return PathSet ? Path->cornerCount() : 0; }

  std::unique_ptr<NavMeshPath> Path = std::make_unique<NavMeshPath>();  // storage, reused
  bool PathSet = false;
  std::vector<Vector3> GeneratedPath;
  int CurPathId = 0;
  int CornerId = 0;
  bool HasReachedDestination = false;
  bool HasPathGenerated = false;
  float DistanceToReachWaypoint = 15;

  void Reflect(Reflector& r);
};

struct AICarVehicleConfig {
  std::vector<Ref<Transform>> WheelTransforms;
  std::vector<Vector3> FrontWheelsInitalRotations;
  std::vector<Vector3> RearWheelsInitialRotations;
  std::vector<Ref<WheelCollider>> FrontWheels;
  std::vector<Ref<WheelCollider>> RearWheels;
  Vector3 CenterOfMass;
  float ForwardStiffness = 0;
  float SidewaysStiffness = 0;
  float RigidbodyDrag = 0.05f;
  float DamageTaken = 0;
  float MaxSteer = 20;
  float MaxSpeed = 80;
  float SpeedPercentLimitSteer = 0.7f;
  float MaxSteerLimit = 0.9f;
  float Slip = 1;
  float Drag = 1;
  float ForceAmount = 5500;

  void Reflect(Reflector& r);
};

struct AICarInputs {
  float InputAcceleration = 0;
  float InputBrake = 0;
  float InputHorizontal = 0;
  float InputVertical = 0;
  float InputNitro = 0;
  bool IsHandbrakeActive = false;
  float Speed = 0;
  float SpeedPercent = 0;
  float WantedRPM = 0;
  float RPMPercent = 0;
  float RaycastHorizontalAdjustment = 0;
  float RaycastSpeedAdjustment = 0;
  bool WantToReverse = false;
  float WantToReverseTimer = 0;

  void Reflect(Reflector& r);
};

}  // namespace qm
