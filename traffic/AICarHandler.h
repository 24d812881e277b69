// A traffic car's driving controller. On the rails it only keeps its timers, hazard lights and damage
// effects; once a hit has knocked the car off the rails it drives the car on its wheel colliders back
// to its lane along a route it builds over the navigation mesh, or leaves it to physics as a wreck.
// Split by concern: AICarHandler.cpp (records, set-up, inspection), AICarDamage.cpp (health,
// effects, hazard lights), AICarVehicle.cpp (wheels, steering, anti-roll), AICarDriving.cpp (ticks,
// path following, sensor fan), AICarRejoin.cpp (route building) and AICarHits.cpp (collisions,
// weapon hits, leaving the rails).
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/nav/NavMeshPath.h"
#include "engine/packages/TrafficData.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "traffic/AICarRecords.h"
#include "traffic/RouteBuild.h"

namespace qm {

class TrafficLaneManager;
class VehicleRefData;

class AICarHandler : public Component, public ITrafficCarHandler {
  QM_COMPONENT(AICarHandler)
 public:
  AICarHandler();

  // ---- state (in declaration order of the data model)
  Ref<Rigidbody> SelfRigidbody;
  VehicleTrafficData* SelfVehicleData = nullptr;
  bool IsHazardsActive = false;
  Ref<GameObject> HazardsActiveTransform;
  Ref<GameObject> HazardsDisabledTrasform;
  bool HazardsCurrentlyActive = false;
  Vector3 HazardsActivePos;
  Vector3 HazardsDisabledPos{0, -10000, 0};
  float TimeSinceHazardsChanged = 0;
  Vector3 LastVelocity;
  Vector3 LastAngularVelocity;
  float TimeSinceLastImpact = 0;
  AICarVehicleData PathData;
  AICarVehicleConfig Config;
  AICarInputs Inputs;
  std::vector<float> RaycastHitDistance;
  int CurRaycastId = 0;
  bool CacheIsWheelColliderActive = true;
  float VehicleHealth = 1;
  bool IsDestroyed = false;
  Ref<AudioSource> BurningAudioSource;
  Ref<ParticleSystem> SmokeParticles;
  ParticleSystem::EmissionModule* SmokeEmission = nullptr;  // valid while SmokeParticles lives
  ParticleSystem::MainModule* SmokeMain = nullptr;
  Ref<ParticleSystem> FireParticles;
  ParticleSystem::EmissionModule* FireEmission = nullptr;
  Ref<GameObject> Explosion;
  Ref<Renderer> VehicleBodyRenderer;
  std::vector<const Material*> VehicleBodyMaterials;
  float VisionAngle = 80;
  float AngleInc = 20;

  // ---- set-up and vehicle simulation
  void Setup(Rigidbody* NewRigidbody, VehicleTrafficData* NewVehicleData, GameObject* NewHazardsOffTransform,
             GameObject* NewHazardsOnTransform) override;
  void UpdateVehicle();
  void UpdateFrontWheels();
  void UpdateRearWheels();
  void CalculateAntiRoll();
  void SetWheelCollidersActive(bool WantActive) override;

  // ---- driving AI
  void TrafficAIUpdate() override;
  void TrafficAIFixedUpdate() override;
  void UpdateAIInputs();
  void AIInputCalculation(Vector3 SourcePos, Vector3 TargetPos, float& Distance);
  void UpdateRaycasts();
  static float FixDegrees(float Input);
  void UpdateDestination();

  // ---- rejoin routes
  void InitialRejoinPathDelay();
  void GenerateRejoinPath();
  void GeneratePath(Vector3 Destination);
  int RunningRouteBuilds() const { return static_cast<int>(builds_.size()); }
  int PendingRejoinDelays() const { return static_cast<int>(delays_.size()); }
  // One frame's steps of the delays and builds under way (Update runs it with the frame's number).
  void StepRouteBuilds(long long frame);
  // The road-surface samples of the route build started last (empty before any).
  std::span<const Vector3> LastRouteSamples() const;

  // ---- damage and hazard lights
  void UpdateVehicleStatus();
  void DamageVehicle(float DamageAmount);
  void OnVehicleDestroyed();
  void ResetVehicle() override;
  void SetHazardsActive(bool WantActive);
  void UpdateHazards();

  // ---- hits and the rails
  void OnCollisionEnter(const Collision& collision) override;
  void HandleCollision(const Collision* collision);
  void OnWeaponAttack(float Damage);
  void DetachVehicleFromRails();
  void RestorePlayerVelocity();
  void RestoreAIVelocity();
  void DebugBringOffRoad();

  // ---- for the lane manager
  bool IsVehicleDestroyed() const override { return IsDestroyed; }
  void RebindVehicleData(VehicleTrafficData* data) override { SelfVehicleData = data; }
  std::span<const Vector3> RejoinRoute() const override;

  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;

 private:
  // The working state of one build, kept between its steps.
  struct BuildState {
    static constexpr size_t kReserved = 64;  // samples and waypoints of a route across the city
    BuildState() {
      FinalPaths.reserve(kReserved);
      PathTempStorage.reserve(kReserved);
    }
    Vector3 Destination;
    NavMeshHit StartPointHitNav;
    NavMeshHit EndPointHitNav;
    NavMeshPath TemporaryPath;
    std::vector<Vector3> FinalPaths;
    Vector3 LastPos;
    std::vector<Vector3> PathTempStorage;
    int i = 0;
    int WantedSplits = 0;
    float LastY = 0;
    int Split = 0;
    NavMeshHit ClosestEdge;
    Vector3 OffMeshPositions;
    Vector3 ForwardComparedToPrevious;
    float MedianAngle = 0;
    Vector3 DirToOtherEdge;
    bool DiffEdgeFound = false;
  };
  struct BuildLease;
  static constexpr float kRejoinDelay = 2;  // seconds from the hit to the first route build
  // A rejoin chain holds two builds at once (an ending build starts the next) and its delay.
  static constexpr size_t kStatesPerChain = 2;
  static constexpr size_t kFramesPerChain = 3;
  void ReserveRouteRoom();
  RouteBuild InitialRejoinPathDelaySteps();
  RouteBuild GeneratePathSteps(Vector3 Destination, BuildState* state);
  BuildState* AcquireBuildState();
  void ReleaseBuildState(BuildState* state);
  long long CurrentFrame() const;
  void AIInputCalculationByName(Vector3 SourcePos, Vector3 TargetPos);
  bool OnRails() const { return SelfVehicleData && SelfVehicleData->IsOnRoad; }
  TrafficLaneManager* Manager() const;
  VehicleRefData* RefData() const;
  qm::ActionWhenHit HitResponse() const;
  void ShowHazards(bool lit);
  void DestroyEffect(Ref<GameObject>& effect);
  void DestroyEffect(Ref<ParticleSystem>& effect);
  GameObject* CreateEffect(const ObjectTemplate* effect, Vector3 localPosition, Vector3 localEuler);
  void TurnFrontWheel(size_t index, float dt);
  void SetWheelFriction(WheelCollider& wheel);

  // Route builds under way and their working states (kept for the next builds); the states are
  // declared first, so they outlive the builds that use them.
  std::vector<std::pair<std::unique_ptr<BuildState>, bool>> buildStates_;
  std::vector<RouteBuild> builds_;
  std::vector<RouteBuild> delays_;  // hits waiting for their first build
  long long stepFrame_ = -1;        // the frame being stepped, while StepRouteBuilds runs
  bool framesReserved_ = false;
  BuildState* lastBuild_ = nullptr;
};

}  // namespace qm
