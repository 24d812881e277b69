// The traffic lane manager's life, its maps, spawning and despawning, distance tiers, the ticks it
// gives the cars, sparks and hit sounds. Slot movement and the rails are in TrafficLaneSlots.cpp.
#include "engine/packages/TrafficLaneManager.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/packages/TrafficJunctions.h"

namespace qm {

TrafficLaneManager* TrafficLaneManager::Instance = nullptr;

// The last manager to wake becomes Instance. Room for MaxVehicles cars is reserved up front, so
// the records stay where they are until that number is passed.
void TrafficLaneManager::Awake() {
  Instance = this;
  ReserveCars(static_cast<size_t>(MaxVehicles));
}

void TrafficLaneManager::Start() {
  // ActiveMap or SetActiveTrafficMap may have built the map already. Building it again would
  // replace the lanes and lose the ids of cars spawned before Start.
  if (!mapBuilt_) BuildMap();
}

void TrafficLaneManager::OnDestroy() {
  // A manager that has been replaced as Instance must not clear its successor's entry.
  if (Instance == this) Instance = nullptr;
}

// ---- maps

void TrafficLaneManager::BuildMap() {
  mapBuilt_ = true;
  // One map is built, so right after this 0 is the only valid map index.
  TrafficMaps.assign(1, MapTrafficData());
  MapTrafficData& map = TrafficMaps[0];
  map.RoadCount = Network.roadCount();
  map.RoadData.resize(static_cast<size_t>(map.RoadCount));
  for (int r = 0; r < map.RoadCount; ++r) {
    const LaneNetwork::Road& road = Network.road(r);
    TrafficRoadData& data = map.RoadData[static_cast<size_t>(r)];
    data.RoadObj = road.RoadObj;
    data.IntersectionID = road.IntersectionID;
    data.LaneCount = static_cast<int>(road.Lanes.size());
    data.Lanes.resize(road.Lanes.size());
    for (size_t l = 0; l < road.Lanes.size(); ++l) {
      TrafficLaneData& lane = data.Lanes[l];
      // The lane points into Network instead of copying the curve, so Network must keep its roads
      // and lanes in place for as long as the map is in use.
      lane.Bezier = &road.Lanes[l].Bezier;
      lane.RoadID = r;
      for (const LaneNetwork::Link& j : road.Lanes[l].JointLanes) lane.JointLanes.emplace_back(j.RoadID, j.LaneID);
      lane.JointLaneCount = static_cast<int>(lane.JointLanes.size());
      lane.ActiveAIVehicles.reserve(16);
    }
  }
  BuildJunctions();
}

// The junctions are indexed by road id, with one entry for ordinary roads too. Those are never
// built and hold no lanes, so their MayEnter lets any car in.
void TrafficLaneManager::BuildJunctions() {
  junctions_.assign(static_cast<size_t>(Network.roadCount()), TrafficJunction());
  for (int r = 0; r < Network.roadCount(); ++r)
    if (Network.road(r).IntersectionID >= 0) junctions_[static_cast<size_t>(r)].Build(Network.road(r));
}

// Builds the map on first use, so callers need not wait for Start. The result is null when
// ActiveTrafficMap is out of range, which can happen as it is an exposed field.
MapTrafficData* TrafficLaneManager::ActiveMap() {
  if (!mapBuilt_) BuildMap();
  if (ActiveTrafficMap < 0 || ActiveTrafficMap >= static_cast<int>(TrafficMaps.size())) return nullptr;
  return &TrafficMaps[static_cast<size_t>(ActiveTrafficMap)];
}

// Checks nothing: the map must be built, and the road and lane must be valid in the active map.
TrafficLaneData& TrafficLaneManager::LaneData(int road, int lane) {
  return TrafficMaps[static_cast<size_t>(ActiveTrafficMap)].RoadData[static_cast<size_t>(road)].Lanes[static_cast<size_t>(lane)];
}

bool TrafficLaneManager::IsJunctionLane(int road) const { return Network.road(road).IntersectionID >= 0; }

void TrafficLaneManager::SetActiveTrafficMap(int map) {
  if (!mapBuilt_) BuildMap();
  if (map < 0 || map >= static_cast<int>(TrafficMaps.size())) {
    Debug::LogError("TrafficLaneManager: there is no traffic map " + std::to_string(map));
    return;
  }
  // Slots and lane lists refer to roads of the active map, so the cars have to go before the index
  // changes. Choosing the map already in use keeps its cars but still reopens its roads.
  if (map != ActiveTrafficMap && !Cars.empty()) DespawnAllTraffic();
  ActiveTrafficMap = map;
  for (TrafficRoadData& road : TrafficMaps[static_cast<size_t>(map)].RoadData) road.RoadClosed = false;
}

// Unknown roads are ignored without a message. A closed road is passed over by the random spawn
// search, while a spawn forced onto it still goes through.
void TrafficLaneManager::CloseRoad(int road, bool closed) {
  MapTrafficData* map = ActiveMap();
  if (!map || road < 0 || road >= map->RoadCount) return;
  map->RoadData[static_cast<size_t>(road)].RoadClosed = closed;
}

// Several roads may carry the same intersection id, so the search goes on after a match. Pass an
// id of 0 or more: ordinary roads carry negative ones.
void TrafficLaneManager::CloseIntersection(int intersection, bool closed) {
  MapTrafficData* map = ActiveMap();
  if (!map) return;
  for (TrafficRoadData& road : map->RoadData)
    if (road.IntersectionID == intersection) road.RoadClosed = closed;
}

void TrafficLaneManager::AddMonitoredTransform(Transform* t) {
  if (t) MonitoredTransforms.push_back(t);
}

// ---- spawning

void TrafficLaneManager::SpawnRandomVehicle(int forcedRoad, int forcedLane) {
  // Counts the request once; the later attempts in Update go straight to TrySpawn and do not count
  // again.
  ++SpawnRequests;
  if (!TrySpawn(forcedRoad, forcedLane)) {
    ++pendingSpawns_;
    pendingForcedRoad_ = forcedRoad, pendingForcedLane_ = forcedLane;
  }
}

// Unlike SpawnRandomVehicle this never queues: a bad template index or a lack of room drops the
// request with a warning, though it is still counted in SpawnRequests.
void TrafficLaneManager::SpawnVehicleOfType(int vehicleType, int forcedRoad, int forcedLane) {
  ++SpawnRequests;
  if (vehicleType < 0 || vehicleType >= static_cast<int>(TrafficVehicles.size()) ||
      !TrafficVehicles[static_cast<size_t>(vehicleType)].VehicleObj ||
      !*TrafficVehicles[static_cast<size_t>(vehicleType)].VehicleObj) {
    Debug::LogWarning("TrafficLaneManager: there is no traffic car template " + std::to_string(vehicleType) +
                      "; nothing spawned");
    return;
  }
  int road, lane;
  float progress;
  if (!FindSpawnPlace(forcedRoad, forcedLane, road, lane, progress)) {
    Debug::LogWarning("TrafficLaneManager: no free place for a traffic car of template " + std::to_string(vehicleType) +
                      "; nothing spawned");
    return;
  }
  SpawnVehicle(TrafficVehicles[static_cast<size_t>(vehicleType)], road, lane, progress);
}

// The result says whether the request is finished, not whether a car appeared. Only a lack of room
// returns false and keeps the request waiting; missing or empty templates return true, as trying
// again each frame would only repeat the warning.
bool TrafficLaneManager::TrySpawn(int forcedRoad, int forcedLane) {
  if (TrafficVehicles.empty()) {
    Debug::LogWarning("TrafficLaneManager: no traffic car templates; nothing spawned");
    return true;  // nothing will ever spawn: do not keep the request
  }
  int road, lane;
  float progress;
  if (!FindSpawnPlace(forcedRoad, forcedLane, road, lane, progress)) return false;
  const TrafficVehicleTemplate& entry = TrafficVehicles[static_cast<size_t>(Random::Range(0, static_cast<int>(TrafficVehicles.size())))];
  if (!entry.VehicleObj || !*entry.VehicleObj) {
    Debug::LogWarning("TrafficLaneManager: a traffic car template is empty; nothing spawned");
    return true;
  }
  SpawnVehicle(entry, road, lane, progress);
  return true;
}

// Writes road, lane and progress only when it returns true. A forced road is tried alone;
// otherwise random picks come first, which are cheap while the roads are fairly empty, and then a
// walk over the suitable lanes.
bool TrafficLaneManager::FindSpawnPlace(int forcedRoad, int forcedLane, int& road, int& lane, float& progress) {
  MapTrafficData* map = ActiveMap();
  if (!map || map->RoadCount == 0) return false;
  // Cars are not started inside an intersection, on a closed road or on a road without lanes.
  auto suitable = [&](int r) {
    const TrafficRoadData& d = map->RoadData[static_cast<size_t>(r)];
    return d.IntersectionID < 0 && !d.RoadClosed && d.LaneCount > 0;
  };
  auto tryLane = [&](int r, int l) {
    const LaneCurve& c = Curve(r, l);
    // The distance is taken from the lane's start. With nothing monitored it is infinite, so this
    // test then turns no lane away.
    if (DistanceToMonitored(c.start()) < SpawnDistance || c.length() < VehicleSpacing) return false;
    // A few places along the lane, so a lane with cars on it still takes one in a gap.
    for (int attempt = 0; attempt < 4; ++attempt) {
      float p = Random::Range(0.05f, 0.95f);
      if (LaneHasRoomAt(r, l, p)) return road = r, lane = l, progress = p, true;
    }
    return false;
  };
  // A forced road does not go through suitable(), so the caller may pick a closed road or an
  // intersection. Spawn distance, lane length and room still count.
  if (forcedRoad >= 0) {
    if (forcedRoad >= map->RoadCount) return false;
    int lanes = map->RoadData[static_cast<size_t>(forcedRoad)].LaneCount;
    if (forcedLane >= 0) return forcedLane < lanes && tryLane(forcedRoad, forcedLane);
    for (int l = 0; l < lanes; ++l)
      if (tryLane(forcedRoad, (l + Random::Range(0, lanes)) % lanes)) return true;
    return false;
  }
  for (int attempt = 0; attempt < 64; ++attempt) {
    int r = Random::Range(0, map->RoadCount);
    if (!suitable(r)) continue;
    if (tryLane(r, Random::Range(0, map->RoadData[static_cast<size_t>(r)].LaneCount))) return true;
  }
  // The random picks missed: walk every lane once, from a random start.
  int start = Random::Range(0, map->RoadCount);
  for (int k = 0; k < map->RoadCount; ++k) {
    int r = (start + k) % map->RoadCount;
    if (!suitable(r)) continue;
    for (int l = 0; l < map->RoadData[static_cast<size_t>(r)].LaneCount; ++l)
      if (tryLane(r, l)) return true;
  }
  return false;
}

// Works in distance along the lane, not in fractions. With a VehicleSpacing of 8 on a lane of 100,
// a car at progress 0.5 stands at 50 and keeps out new cars nearer than 9, while the end rule
// turns away places from 96 on.
bool TrafficLaneManager::LaneHasRoomAt(int road, int lane, float progress) const {
  const TrafficLaneData& data = TrafficMaps[static_cast<size_t>(ActiveTrafficMap)].RoadData[static_cast<size_t>(road)].Lanes[static_cast<size_t>(lane)];
  float length = Curve(road, lane).length(), at = progress * length;
  for (int id : data.ActiveAIVehicles)
    if (std::fabs(Slots[static_cast<size_t>(id)].VehicleProgress * length - at) < VehicleSpacing + 1) return false;
  // Nor too near the end, where a car waiting in the next lane may stand.
  return at + VehicleSpacing * 0.5f < length;
}

// Only ever grows. When Cars has room enough nothing moves, so the controllers' pointers still
// hold and the early return is enough.
void TrafficLaneManager::ReserveCars(size_t count) {
  if (count <= Cars.capacity()) return;
  Cars.reserve(count);
  Slots.reserve(count);
  carStates_.reserve(count);
  offRoadIds_.reserve(count);
  // The controllers hold pointers to their records.
  for (VehicleTrafficData& car : Cars)
    if (ITrafficCarHandler* h = car.CarHandlerRef()) h->RebindVehicleData(&car);
}

// The id is the car's index in Cars, Slots and carStates_, so the three must grow together and
// removing a single entry would shift the ids after it. Returns -1, with the object destroyed and
// no record added, when the template lacks a needed part.
int TrafficLaneManager::SpawnVehicle(const TrafficVehicleTemplate& entry, int road, int lane, float progress) {
  int id = static_cast<int>(Cars.size());
  // Growing has to happen before the new record is made, because Setup gets its address below.
  // Going through ReserveCars also rebinds the older cars; a capacity of 16 asks for 48.
  if (Cars.size() == Cars.capacity()) ReserveCars(Cars.capacity() * 2 + 16);
  const LaneCurve& curve = Curve(road, lane);
  Vector3 position = curve.GetPosition(progress);
  GameObject* obj = Runtime::Current()->Instantiate(*entry.VehicleObj, position, Quaternion::LookRotation(curve.GetDirection(progress)));
  obj->name = "TrafficCar" + std::to_string(id);
  ITrafficCarRefs* refs = nullptr;
  for (const auto& c : obj->components())
    if ((refs = dynamic_cast<ITrafficCarRefs*>(c.get()))) break;
  Rigidbody* body = refs ? refs->RefCarBody() : nullptr;
  ITrafficCarHandler* handler = refs ? refs->RefCarHandler() : nullptr;
  if (!body || !handler) {
    Debug::LogError("TrafficLaneManager: traffic car template " + entry.VehicleObj->name +
                    " lacks its reference bundle, body or driving controller; car removed");
    Runtime::Current()->Destroy(obj);
    return -1;
  }
  Cars.emplace_back(obj, refs->RefWheels(), refs->RefHornAudio(), body, handler);
  VehicleTrafficData& car = Cars.back();
  car.FleeWhenHitChance = entry.FleeWhenHitChance;
  // The slot starts at full cruising speed and in tier 4, which stands for not yet classified;
  // Classify below replaces it for a live car.
  Slots.emplace_back(id, progress, 1.0f, 4);
  carStates_.push_back(CarState());
  EnterLane(Slots.back(), road, lane, progress);
  body->SetDetectCollisions(false);
  // Scales the template's mass in proportion to AveragePlayerMass: a value of 3000 halves it and
  // 6000 leaves it as it is.
  body->SetMass(body->mass() * AveragePlayerMass / 6000.0f);
  handler->Setup(body, &car, refs->RefHazardLightsOff(), refs->RefHazardLightsOn());
  UpdateRailTarget(car, Slots.back(), 0);
  PlaceOnRails(car, Slots.back());
  Classify(id);
  // Spread the tier checks of cars spawned together over the interval.
  Slots.back().TimeUntilNextDistanceCheck = Random::Range(0.0f, OnRoadCheckInterval);
  return id;
}

// Cars, slots and states are emptied together to keep their indices matched. The lane lists must
// be emptied too, or LaneHasRoomAt would look up ids that no longer have a slot. Waiting spawn
// requests are dropped as well.
void TrafficLaneManager::DespawnAllTraffic() {
  for (VehicleTrafficData& car : Cars)
    if (car.VehicleObj) Runtime::Current()->Destroy(car.VehicleObj.get());
  Cars.clear();
  Slots.clear();
  carStates_.clear();
  offRoadIds_.clear();
  pendingSpawns_ = 0;
  for (MapTrafficData& map : TrafficMaps)
    for (TrafficRoadData& road : map.RoadData)
      for (TrafficLaneData& lane : road.Lanes) {
        lane.ActiveAIVehicles.clear();
        lane.TotalActiveAIVehicles = 0;
      }
  for (TrafficJunction& j : junctions_) j.Clear();
}

// ---- tiers

float TrafficLaneManager::DistanceToMonitored(Vector3 p) const {
  float best = std::numeric_limits<float>::infinity();
  for (const Ref<Transform>& t : MonitoredTransforms)
    if (t) best = std::min(best, Vector3::Distance(t->position(), p));
  return best;
}

// Expects TierDistances in rising order, as the first limit above the distance wins. With limits
// of 50, 100 and 200, a distance of 120 gives tier 2 and exactly 200 gives the last tier.
// Distances beyond a shorter list also go to the last tier.
int TrafficLaneManager::TierOf(float distance) const {
  for (int t = 0; t < kTierCount - 1 && t < static_cast<int>(TierDistances.size()); ++t)
    if (distance < TierDistances[static_cast<size_t>(t)]) return t;
  return kTierCount - 1;
}

// CarHandler is a plain pointer that does not clear itself, so VehicleObj has to be tested along
// with it.
bool TrafficLaneManager::IsLive(int id) const {
  const VehicleTrafficData& car = Cars[static_cast<size_t>(id)];
  return car.VehicleObj && car.VehicleObj->activeInHierarchy() && car.VehicleRigidbody && car.CarHandler;
}

void TrafficLaneManager::CheckTiers(float dt) {
  for (size_t id = 0; id < Cars.size(); ++id) {
    AIVehicleLaneData& slot = Slots[id];
    // The timer also runs down for a car that is not live, so one that comes back after it has run
    // out is classified at its next check.
    slot.TimeUntilNextDistanceCheck -= dt;
    if (slot.TimeUntilNextDistanceCheck > 0 || !carStates_[id].live) continue;
    slot.TimeUntilNextDistanceCheck = Cars[id].IsOnRoad ? OnRoadCheckInterval : OffRoadCheckInterval;
    Classify(static_cast<int>(id));
  }
}

// Measures from the body and not from the slot, since a car off its rails can be far from its
// lane. The reset comes before ApplyTier because it can change IsOnRoad, which ApplyTier reads.
void TrafficLaneManager::Classify(int id) {
  VehicleTrafficData& car = Cars[static_cast<size_t>(id)];
  if (!IsLive(id)) return;
  int tier = TierOf(DistanceToMonitored(car.VehicleRigidbody->transform()->position()));
  Slots[static_cast<size_t>(id)].CalculationMode = tier;
  if (!car.IsOnRoad && tier == kTierCount - 1) ResetFarVehicle(id);
  // A wreck that never left its rails (hits ignored) is repaired out of sight as well.
  else if (tier == kTierCount - 1 && car.CarHandler->IsVehicleDestroyed()) car.CarHandler->ResetVehicle();
  ApplyTier(id, tier);
  // The rails place far cars only here, at their checks.
  if (car.IsOnRoad && tier == kTierCount - 1) {
    UpdateRailTarget(car, Slots[static_cast<size_t>(id)], 0);
    PlaceOnRails(car, Slots[static_cast<size_t>(id)]);
  }
}

// Far from everyone the car is repaired and put back on its lane.
void TrafficLaneManager::ResetFarVehicle(int id) {
  VehicleTrafficData& car = Cars[static_cast<size_t>(id)];
  car.IsOnRoad = true;
  car.IsAllowedOffRoadMovement = false;
  car.CarHandler->ResetVehicle();
  car.VehicleRigidbody->SetIsKinematic(true);
  car.VehicleRigidbody->SetUseGravity(false);
  // Marks the return to the rails as already handled, so TickVehicles does not see a change and
  // classify the car again.
  carStates_[static_cast<size_t>(id)].wasOnRoad = true;
  PlaceOnRails(car, Slots[static_cast<size_t>(id)]);
}

// Off the rails in tiers 0 to 2 a car is a full physics body with gravity, collisions and wheel
// colliders. On the rails it is kinematic and collides only in tiers 0 and 1. In the last tier all
// of this is off.
void TrafficLaneManager::ApplyTier(int id, int tier) {
  VehicleTrafficData& car = Cars[static_cast<size_t>(id)];
  CarState& state = carStates_[static_cast<size_t>(id)];
  // Both tier and rail state must match to skip the work: a car that leaves its rails within one
  // tier still needs new body settings.
  if (state.appliedTier == tier && state.appliedOnRoad == car.IsOnRoad) return;
  state.appliedTier = tier, state.appliedOnRoad = car.IsOnRoad;
  Rigidbody* body = car.VehicleRigidbody.get();
  bool physical = !car.IsOnRoad && tier < kTierCount - 1;
  body->SetIsKinematic(!physical);
  body->SetUseGravity(physical);
  body->SetDetectCollisions(physical || (car.IsOnRoad && tier < 2));
  car.CarHandler->SetWheelCollidersActive(physical);
}

// ---- the frame

void TrafficLaneManager::Update() {
  if (!ActiveMap()) return;
  float dt = Time::deltaTime();
  // Works through waiting requests until one finds no room, so full roads cost one failed search
  // per frame.
  for (; pendingSpawns_ > 0 && TrySpawn(pendingForcedRoad_, pendingForcedLane_); --pendingSpawns_) {}
  // Comes after the spawns so that new cars are included, and before CheckTiers and TickVehicles,
  // which rely on the live flags set here.
  RefreshCars();
  MoveSlots(dt);
  TransferSlots();
  // Far cars on their rails get their rail position at their tier checks only.
  for (size_t id = 0; id < Cars.size(); ++id)
    if (Slots[id].CalculationMode < kTierCount - 1 || !Cars[id].IsOnRoad) UpdateRailTarget(Cars[id], Slots[id], dt);
  CheckTiers(dt);
  // Runs after CheckTiers so that each car is ticked, or left out, by the tier it has in this
  // frame.
  TickVehicles();
  if (!UpdateRailsInFixedStep) PlaceRails(false);
}

void TrafficLaneManager::FixedUpdate() {
  if (UpdateRailsInFixedStep) PlaceRails(true);
  // The list dates from the last TickVehicles, and a car may have been destroyed or put back on
  // its rails since then, so each one is tested again. DespawnAllTraffic empties the list, which
  // keeps its ids in range.
  for (int id : offRoadIds_) {
    VehicleTrafficData& car = Cars[static_cast<size_t>(id)];
    if (IsLive(id) && !car.IsOnRoad && !car.IsAllowedOffRoadMovement) car.CarHandler->TrafficAIFixedUpdate();
  }
}

void TrafficLaneManager::RefreshCars() {
  for (size_t i = 0; i < Cars.size(); ++i) {
    CarState& state = carStates_[i];
    state.live = IsLive(static_cast<int>(i));
    state.blocks = state.live && Cars[i].IsOnRoad;
  }
}

// One calculation tick for every car in the three nearer tiers; notes the cars that changed hands.
void TrafficLaneManager::TickVehicles() {
  offRoadIds_.clear();
  for (size_t i = 0; i < Cars.size(); ++i) {
    int id = static_cast<int>(i);
    VehicleTrafficData& car = Cars[i];
    CarState& state = carStates_[i];
    if (!state.live) continue;
    // Compares with the state seen at the last tick. A controller that leaves the rails during its
    // own TrafficAIUpdate below is therefore picked up here in the next frame.
    if (state.wasOnRoad != car.IsOnRoad) {
      state.wasOnRoad = car.IsOnRoad;
      if (car.IsOnRoad) {
        Classify(id);  // the controller gave up: the rails take the car back at once
      } else {
        // Off the rails now: the body gets the settings of its tier at once (a car on the rails
        // in tier 2 has no collisions, and would fall through the road).
        state.appliedTier = -1;
        ApplyTier(id, Slots[i].CalculationMode);
        Slots[i].TimeUntilNextDistanceCheck = OffRoadCheckInterval;
      }
    }
    // Also leaves out tier 4, the cars not classified yet.
    if (Slots[i].CalculationMode >= kTierCount - 1) continue;
    car.CarHandler->TrafficAIUpdate();
    // Cars with IsAllowedOffRoadMovement get the frame tick above but no fixed tick.
    if (!car.IsOnRoad && !car.IsAllowedOffRoadMovement) offRoadIds_.push_back(id);
  }
}

// ---- sparks and sounds

void TrafficLaneManager::PlaySpark(Vector3 point) {
  if (Sparks.empty()) return;
  // The index is an exposed field and the pool may have shrunk, so it is wrapped before use. With
  // 4 sparks an index of 6 becomes 2, and the next call uses 3.
  CurrentSparkIndex %= static_cast<int>(Sparks.size());
  SparkData& spark = Sparks[static_cast<size_t>(CurrentSparkIndex)];
  CurrentSparkIndex = (CurrentSparkIndex + 1) % static_cast<int>(Sparks.size());
  // The index has moved on already, so a lost object costs one spark and does not hold up the
  // pool.
  if (!spark.Obj) return;
  spark.Obj->transform()->SetPosition(point);
  if (spark.Particle) spark.Particle->Play();
}

void TrafficLaneManager::PlayHitSound(const AudioClip* clip, float volumeScale, Vector3 point) {
  if (!HitAudioSource) return;
  HitAudioSource->PlayOneShot(clip, volumeScale);
  HitAudioSource->pitch = Random::Range(0.9f, 1.1f);
  HitAudioSource->transform()->SetPosition(point);
}

// ---- inspection

int TrafficLaneManager::ActiveVehicleCount() const {
  int n = 0;
  for (size_t id = 0; id < Cars.size(); ++id) n += IsLive(static_cast<int>(id)) ? 1 : 0;
  return n;
}

// Counts slots whether or not their cars are live, so the tiers can add up to more than
// ActiveVehicleCount. Asking for tier 4 gives the cars not yet classified.
int TrafficLaneManager::TierCount(int tier) const {
  int n = 0;
  for (const AIVehicleLaneData& s : Slots) n += s.CalculationMode == tier ? 1 : 0;
  return n;
}

// Needs only an existing object, so unlike ActiveVehicleCount it includes cars that are switched
// off.
int TrafficLaneManager::OffRoadCount() const {
  int n = 0;
  for (const VehicleTrafficData& c : Cars) n += c.VehicleObj && !c.IsOnRoad ? 1 : 0;
  return n;
}

void TrafficLaneManager::Reflect(Reflector& r) {
  QM_FIELDS(r, ActionWhenHit, ObstacleLayerMask, PlayerLayerMask, GroundLayerMask, HitAudioSource, BigHitClip, SmallHitClip,
            SmokeParticles, FireParticles, Explosion, BurntMaterial, Sparks, CurrentSparkIndex, AveragePlayerMass,
            TrafficVehicles, TierDistances, CruiseSpeed, JunctionSpeed, Acceleration, Deceleration, VehicleSpacing,
            SpawnDistance, OnRoadCheckInterval, OffRoadCheckInterval, HornCooldown, StopForOffRoadCars,
            UpdateRailsInFixedStep);
  QM_READONLY(r, RoadCount, LaneCount, JointLaneCount, IntersectionCount, TotalLaneLength);
  QM_STATICS(r, Instance);
  QM_FIELDS(r, TrafficMaps, ActiveTrafficMap);
  QM_READONLY(r, SpawnRequests, PendingSpawns);
  QM_FIELDS(r, MonitoredTransforms, Cars, Slots);
  // This count and the next come from methods that walk the cars, so there is no stored total to
  // keep up to date.
  QM_READONLY_NAMED(r, "ActiveVehicles", ActiveVehicleCount);
  QM_READONLY_NAMED(r, "OffRoadVehicles", OffRoadCount);
  QM_METHODS(r, SetActiveTrafficMap, AddMonitoredTransform, SpawnRandomVehicle, SpawnVehicleOfType, DespawnAllTraffic,
             CloseRoad, CloseIntersection, PlaySpark);
}

}  // namespace qm
