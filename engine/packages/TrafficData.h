// The records the traffic lane manager and each traffic car's driving controller share: the car's
// traffic record, the road network (maps, roads, lanes, links), the lane slots, the spark pool
// entries and the two enumerations that cross between them. The manager reaches a car's controller
// and its reference bundle through the two small interfaces at the end, which the traffic side
// implements.
#pragma once
#include <span>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/packages/LaneCurve.h"
#include "engine/physics/Rigidbody.h"

namespace qm {


// What a traffic car does when it is hit.
enum class ActionWhenHit {
  NothingIgnoreCollisions = 0,   // stays on its rails; hits only damage it
  StopBecomePhysical = 1,        // leaves the rails as a wreck with hazard lights, not driven
  SmartAIDynamicallyRejoin = 2,  // leaves the rails and drives back to its lane
};
QM_ENUM(ActionWhenHit, NothingIgnoreCollisions, StopBecomePhysical, SmartAIDynamicallyRejoin);

// Why a lane slot is held up.
enum class BlockageType { Player = 0, AI = 1, PlayerSiren = 2, None = 3 };
QM_ENUM(BlockageType, Player, AI, PlayerSiren, None);

class ITrafficCarHandler;

// One live traffic car, as the lane manager keeps it for the car's whole life.
struct VehicleTrafficData {
  VehicleTrafficData() = default;
  VehicleTrafficData(GameObject* InObj, std::vector<Ref<GameObject>> InWheels, AudioSource* InHornAudio,
                     Rigidbody* InRigidbody, ITrafficCarHandler* InCarHandler);

  Ref<GameObject> VehicleObj;
  Ref<Rigidbody> VehicleRigidbody;
  std::vector<Ref<GameObject>> Wheels;
  Ref<AudioSource> HornAudio;
  float Speed = 0;
  float FleeWhenHitChance = 0;
  float TimeSinceLastValidRaycast = 0;
  Vector3 RaycastUpVector;
  float LastYPoint = 0;
  float RaycastYPoint = 0;
  float LastYBezierPos = 0;
  Vector3 LastTargetPosition;
  Vector3 LaneChangePositionOffset;
  ITrafficCarHandler* CarHandler = nullptr;  // lives on VehicleObj; read through CarHandlerRef()
  bool IsOnRoad = true;
  bool IsChangingLane = false;
  bool IsAllowedOffRoadMovement = false;

  // The controller, or null once the car object is gone.
  ITrafficCarHandler* CarHandlerRef() const { return VehicleObj ? CarHandler : nullptr; }
  Component* CarHandlerComponent() const;
  void Reflect(Reflector& r);
};

// An entry of the lane manager's list of car templates.
struct TrafficVehicleTemplate {
  const ObjectTemplate* VehicleObj = nullptr;
  float FleeWhenHitChance = 0;
  void Reflect(Reflector& r);
};

// A link from the end of one lane into another lane.
struct JointLaneData {
  JointLaneData() = default;
  JointLaneData(int InRoadID, int InLaneID) : RoadID(InRoadID), LaneID(InLaneID) {}
  int RoadID = 0;
  int LaneID = 0;
  void Reflect(Reflector& r);
};

// The lane manager's slot of one car. Besides the shared fields it says where the car is (its road,
// its lane, the lane it goes on into) and the distance it has covered on its lane.
struct AIVehicleLaneData {
  AIVehicleLaneData() = default;
  AIVehicleLaneData(int InVehicleID, float InVehicleProgress, float InSpeed, int InCalculationMode);

  int VehicleID = 0;
  float VehicleProgress = 0;  // fraction of the lane, 0 at its start
  float VehicleSpeed = 0;     // fraction of the lane's cruising speed
  int CalculationMode = 0;    // distance tier 0..3; 4 until the first classification
  float TimeUntilNextProgressCheck = 0;
  float TimeUntilNextDistanceCheck = 0;
  float TimeUntilHornCanBeUsedAgain = 0;
  BlockageType LastBlockageReason = BlockageType::None;
  // Where the slot is.
  int RoadID = 0;
  int LaneID = 0;
  int NextRoadID = -1;  // the lane it goes on into at the end of this one (-1: none)
  int NextLaneID = -1;
  void Reflect(Reflector& r);
};

struct TrafficLaneData {
  TrafficLaneData() = default;
  Ref<Transform> StartLane;
  Ref<Transform> EndLane;
  const LaneCurve* Bezier = nullptr;  // the network's curve of this lane
  float BezierLength() const { return Bezier ? Bezier->length() : 0.0f; }
  int JointLaneCount = 0;
  int RoadID = 0;
  bool WaitForClearIntersection = false;
  bool DontWaitForThisLane = false;
  std::vector<JointLaneData> JointLanes;
  int TotalActiveAIVehicles = 0;
  int TotalInactiveAIVehicles = 0;
  // Vehicle ids of the slots on this lane, the one farthest along first.
  std::vector<int> ActiveAIVehicles;
  void Reflect(Reflector& r);
};

struct TrafficRoadData {
  TrafficRoadData() = default;
  Ref<GameObject> RoadObj;
  int LaneCount = 0;
  int IntersectionID = -1;
  bool RoadClosed = false;
  std::vector<TrafficLaneData> Lanes;
  void Reflect(Reflector& r);
};

struct MapTrafficData {
  MapTrafficData() = default;
  int RoadCount = 0;
  std::vector<TrafficRoadData> RoadData;
  void Reflect(Reflector& r);
};

// One of the lane manager's pooled impact sparks.
struct SparkData {
  SparkData() = default;
  // Takes the emitter on the object and silences it (with its children) until the spark is used.
  explicit SparkData(GameObject* InObj);
  Ref<GameObject> Obj;
  Ref<ParticleSystem> Particle;
  void Reflect(Reflector& r);
};

// What the lane manager calls on a car's driving controller.
class ITrafficCarHandler {
 public:
  virtual void Setup(Rigidbody* NewRigidbody, VehicleTrafficData* NewVehicleData, GameObject* NewHazardsOffTransform,
                     GameObject* NewHazardsOnTransform) = 0;
  virtual void TrafficAIUpdate() = 0;
  virtual void TrafficAIFixedUpdate() = 0;
  virtual void SetWheelCollidersActive(bool WantActive) = 0;
  virtual void ResetVehicle() = 0;
  virtual bool IsVehicleDestroyed() const = 0;
  // The car's vehicle record moved in memory (the manager's list grew).
  virtual void RebindVehicleData(VehicleTrafficData* data) = 0;
  // The rejoin route being driven, for drawing; empty when none.
  virtual std::span<const Vector3> RejoinRoute() const = 0;

 protected:
  ~ITrafficCarHandler() = default;
};

// What the lane manager reads from a car's reference bundle when it places the car.
class ITrafficCarRefs {
 public:
  virtual std::vector<Ref<GameObject>> RefWheels() const = 0;
  virtual AudioSource* RefHornAudio() const = 0;
  virtual ITrafficCarHandler* RefCarHandler() const = 0;
  virtual Rigidbody* RefCarBody() const = 0;
  virtual GameObject* RefHazardLightsOff() const = 0;
  virtual GameObject* RefHazardLightsOn() const = 0;

 protected:
  ~ITrafficCarRefs() = default;
};

}  // namespace qm
