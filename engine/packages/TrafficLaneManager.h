// The traffic lane manager: spawns traffic cars onto the lanes of the active traffic map, moves each
// car's lane slot along its lane and on into the lanes its lane joins (keeping its distance from the
// car ahead and giving way at junctions), places the cars that are on their rails, and gives each car
// work by its distance tier from the monitored transforms: ticks of its driving controller, physics
// steps while it is off the rails, and the hand-back to the rails when it is far away. The one
// instance in the scene publishes itself as TrafficLaneManager::Instance.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/packages/LaneNetwork.h"
#include "engine/packages/TrafficJunctions.h"
#include "engine/packages/TrafficData.h"
#include "engine/physics/Layers.h"
#include "engine/render/Material.h"

namespace qm {

class TrafficLaneManager : public Component {
  QM_COMPONENT(TrafficLaneManager)
 public:
  static TrafficLaneManager* Instance;
  static constexpr int kSparkCount = 5;
  static constexpr int kTierCount = 4;

  // ---- settings
  qm::ActionWhenHit ActionWhenHit = qm::ActionWhenHit::SmartAIDynamicallyRejoin;
  LayerMask ObstacleLayerMask = ~((1 << Layers::IgnoreRaycast) | (1 << 9));  // what the sensor rays see
  LayerMask PlayerLayerMask = 1 << 8;                                        // hits from these damage cars
  LayerMask GroundLayerMask = 1 << 9;                                        // the rails follow this ground
  Ref<AudioSource> HitAudioSource;
  const AudioClip* BigHitClip = nullptr;
  const AudioClip* SmallHitClip = nullptr;
  const ObjectTemplate* SmokeParticles = nullptr;  // effect templates; each may be absent
  const ObjectTemplate* FireParticles = nullptr;
  const ObjectTemplate* Explosion = nullptr;
  const Material* BurntMaterial = nullptr;  // a burnt-out body's every material slot
  std::vector<SparkData> Sparks;
  float AveragePlayerMass = 1500;
  std::vector<TrafficVehicleTemplate> TrafficVehicles;  // the car templates
  std::vector<float> TierDistances = {40, 100, 200};  // where tiers 1, 2 and 3 begin
  float CruiseSpeed = 12;            // metres per second on street lanes at slot speed 1
  float JunctionSpeed = 8;           // the same inside intersections
  float Acceleration = 3;            // metres per second squared
  float Deceleration = 6;
  float VehicleSpacing = 8;          // from one car's position to the next one's, at rest
  float SpawnDistance = 50;          // lane starts nearer a monitored transform get no new car
  float OnRoadCheckInterval = 0.5f;  // tier re-checks of cars on the rails
  float OffRoadCheckInterval = 3;    // ... and of cars off the rails
  float HornCooldown = 5;
  bool StopForOffRoadCars = true;  // cars on their rails stop behind a car off its rails in their lane
  bool UpdateRailsInFixedStep = false;  // place the rails in the physics step instead of the frame
  int MaxVehicles = 256;

  // ---- state
  LaneNetwork Network;
  std::vector<MapTrafficData> TrafficMaps;  // made from Network; the city has map 0
  int ActiveTrafficMap = 0;
  int SpawnRequests = 0;  // requests received since the scene loaded
  std::vector<Ref<Transform>> MonitoredTransforms;
  std::vector<VehicleTrafficData> Cars;   // by vehicle id
  std::vector<AIVehicleLaneData> Slots;   // by vehicle id
  int CurrentSparkIndex = 0;

  // ---- what the game asks of the traffic
  // Makes traffic map `map` the active one and opens all its roads.
  void SetActiveTrafficMap(int map);
  // Traffic is spawned away from, and given work by its distance to, the monitored transforms.
  void AddMonitoredTransform(Transform* t);
  // One request for a random traffic car; -1 leaves the road or the lane to the manager. Requests
  // that find no free place now are retried in the next frames.
  void SpawnRandomVehicle(int forcedRoad = -1, int forcedLane = -1);
  // One car of the template TrafficVehicles[vehicleType], placed as a random request would be;
  // when it finds no free place now it is dropped with a log line, not retried.
  void SpawnVehicleOfType(int vehicleType, int forcedRoad = -1, int forcedLane = -1);
  void DespawnAllTraffic();
  void CloseRoad(int road, bool closed);
  void CloseIntersection(int intersection, bool closed);

  // ---- what the traffic cars ask of the manager
  void PlaySpark(Vector3 point);
  void PlayHitSound(const AudioClip* clip, float volumeScale, Vector3 point);

  // ---- inspection
  int RoadCount() const { return Network.roadCount(); }
  int LaneCount() const { return Network.laneCount(); }
  int JointLaneCount() const { return Network.linkCount(); }
  int IntersectionCount() const { return Network.intersectionCount(); }
  float TotalLaneLength() const { return Network.totalLaneLength(); }
  int ActiveVehicleCount() const;
  int TierCount(int tier) const;
  int OffRoadCount() const;
  int PendingSpawns() const { return pendingSpawns_; }
  // Distance to the nearest monitored transform (infinity when none).
  float DistanceToMonitored(Vector3 p) const;
  int TierOf(float distance) const;
  MapTrafficData* ActiveMap();

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;

 private:
  // Per car bookkeeping that is the manager's alone.
  struct CarState {
    bool live = false;  // the car's object and parts exist and it is active (as of this frame's start)
    int appliedTier = -1;
    bool appliedOnRoad = true;
    bool wasOnRoad = true;
    bool blocks = true;  // holds up the cars behind it
  };

  // Network and maps.
  void BuildMap();
  void BuildJunctions();
  TrafficLaneData& LaneData(int road, int lane);
  const LaneCurve& Curve(int road, int lane) const { return Network.lane(road, lane).Bezier; }
  bool IsJunctionLane(int road) const;

  // Spawning.
  bool TrySpawn(int forcedRoad, int forcedLane);
  bool FindSpawnPlace(int forcedRoad, int forcedLane, int& road, int& lane, float& progress);
  bool LaneHasRoomAt(int road, int lane, float progress) const;
  int SpawnVehicle(const TrafficVehicleTemplate& entry, int road, int lane, float progress);
  void ReserveCars(size_t count);

  // Slots.
  void MoveSlots(float dt);
  void MoveSlot(AIVehicleLaneData& slot, int aheadId, float dt);
  float FreeDistance(const AIVehicleLaneData& slot, int aheadId);
  float FreeDistanceIntoNextLane(const AIVehicleLaneData& slot, float remaining);
  float LastCarDistance(const AIVehicleLaneData& slot, int road, int lane);
  bool MaySlotMove(int id) const;
  void TransferSlots();
  void EnterLane(AIVehicleLaneData& slot, int road, int lane, float progress);
  void LeaveLane(const AIVehicleLaneData& slot);
  void ChooseNextLane(AIVehicleLaneData& slot);
  void SortLane(TrafficLaneData& lane);
  float ObstacleAheadDistance(const AIVehicleLaneData& slot, BlockageType& reason) const;

  // Rails and tiers.
  void UpdateRailTarget(VehicleTrafficData& car, const AIVehicleLaneData& slot, float dt);
  void PlaceOnRails(VehicleTrafficData& car, const AIVehicleLaneData& slot);
  void PlaceRails(bool fixedStep);
  void CheckTiers(float dt);
  void Classify(int id);
  void ApplyTier(int id, int tier);
  void ResetFarVehicle(int id);
  void TickVehicles();
  bool IsLive(int id) const;
  void RefreshCars();

  std::vector<CarState> carStates_;
  std::vector<int> offRoadIds_;  // off-rails cars given physics steps, rebuilt every frame
  std::vector<TrafficJunction> junctions_;  // by road; empty for ordinary roads
  int pendingSpawns_ = 0;
  int pendingForcedRoad_ = -1, pendingForcedLane_ = -1;
  bool mapBuilt_ = false;
};

}  // namespace qm
