// The traffic lane manager's slots and rails: each frame every slot moves along its lane as far as
// the car ahead (on its lane, or at the back of the lane it goes on into), a monitored transform in
// front of it and the give-way rule of the next intersection allow; slots that reach their lane's
// end go on into the lane they chose; the rails then follow the slots.
#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/Physics.h"

namespace qm {

namespace {
constexpr float kGroundRayInterval = 0.25f;
constexpr float kStopShortOfJunction = 2.5f;  // a car waiting to enter stands this far before the line
}  // namespace

bool TrafficLaneManager::MaySlotMove(int id) const {
  if (!carStates_[static_cast<size_t>(id)].live) return false;
  const VehicleTrafficData& car = Cars[static_cast<size_t>(id)];
  // The slot of a car driving back to its lane goes on, so the car has somewhere to rejoin.
  return car.IsOnRoad || car.IsAllowedOffRoadMovement || ActionWhenHit == qm::ActionWhenHit::SmartAIDynamicallyRejoin;
}

void TrafficLaneManager::MoveSlots(float dt) {
  MapTrafficData& map = *ActiveMap();
  // Which intersection lanes hold a car that others must give way to.
  for (int r = 0; r < map.RoadCount; ++r) {
    TrafficJunction& junction = junctions_[static_cast<size_t>(r)];
    junction.BeginFrame();
    if (!IsJunctionLane(r)) continue;
    const auto& lanes = map.RoadData[static_cast<size_t>(r)].Lanes;
    for (size_t l = 0; l < lanes.size(); ++l)
      for (int id : lanes[l].ActiveAIVehicles)
        if (carStates_[static_cast<size_t>(id)].blocks) junction.Take(static_cast<int>(l));
  }
  for (TrafficRoadData& road : map.RoadData)
    for (TrafficLaneData& lane : road.Lanes) {
      int aheadId = -1;
      for (int id : lane.ActiveAIVehicles) {
        AIVehicleLaneData& slot = Slots[static_cast<size_t>(id)];
        slot.TimeUntilHornCanBeUsedAgain = std::max(0.0f, slot.TimeUntilHornCanBeUsedAgain - dt);
        if (MaySlotMove(id)) MoveSlot(slot, aheadId, dt);
        if (carStates_[static_cast<size_t>(id)].blocks) aheadId = id;
      }
    }
}

void TrafficLaneManager::MoveSlot(AIVehicleLaneData& slot, int aheadId, float dt) {
  if (slot.NextRoadID < 0) ChooseNextLane(slot);
  VehicleTrafficData& car = Cars[static_cast<size_t>(slot.VehicleID)];
  float length = std::max(Curve(slot.RoadID, slot.LaneID).length(), 0.01f);
  float free = FreeDistance(slot, aheadId);
  // Settings written by hand may be anything: traffic with no cruising speed stands still.
  if (!(CruiseSpeed > 0)) {
    slot.VehicleSpeed = 0;
    return;
  }
  const float decel = std::max(Deceleration, 0.1f), accel = std::max(Acceleration, 0.0f);
  float brakingRoom = 0.5f * CruiseSpeed * CruiseSpeed / decel;
  slot.LastBlockageReason = free < brakingRoom ? BlockageType::AI : BlockageType::None;
  if (car.IsOnRoad && slot.CalculationMode <= 1) {
    BlockageType reason = BlockageType::None;
    float obstacle = ObstacleAheadDistance(slot, reason);
    if (obstacle < free) {
      free = obstacle;
      slot.LastBlockageReason = reason;
    }
  }
  float cap = IsJunctionLane(slot.RoadID) ? std::max(JunctionSpeed, 0.0f) / CruiseSpeed : 1.0f;
  float allowed = std::sqrt(2 * decel * std::max(free, 0.0f)) / CruiseSpeed;
  slot.VehicleSpeed = std::max(0.0f, std::min({slot.VehicleSpeed + accel / CruiseSpeed * dt, cap, allowed}));
  float move = std::min(slot.VehicleSpeed * CruiseSpeed * dt, std::max(free, 0.0f));
  slot.VehicleProgress += move / length;
  if (slot.LastBlockageReason == BlockageType::Player && slot.VehicleSpeed < 0.05f && slot.TimeUntilHornCanBeUsedAgain <= 0 &&
      car.HornAudio) {
    car.HornAudio->Play();
    slot.TimeUntilHornCanBeUsedAgain = HornCooldown;
  }
}

// How far the slot may go before it would come too near what is in front of it.
float TrafficLaneManager::FreeDistance(const AIVehicleLaneData& slot, int aheadId) {
  float length = Curve(slot.RoadID, slot.LaneID).length();
  if (aheadId >= 0) return (Slots[static_cast<size_t>(aheadId)].VehicleProgress - slot.VehicleProgress) * length - VehicleSpacing;
  return FreeDistanceIntoNextLane(slot, (1 - slot.VehicleProgress) * length);
}

float TrafficLaneManager::FreeDistanceIntoNextLane(const AIVehicleLaneData& slot, float remaining) {
  if (slot.NextRoadID < 0) return remaining - kStopShortOfJunction;
  const TrafficLaneData& next = LaneData(slot.NextRoadID, slot.NextLaneID);
  const TrafficLaneData& own = LaneData(slot.RoadID, slot.LaneID);
  bool blocks = carStates_[static_cast<size_t>(slot.VehicleID)].blocks;
  if (blocks && IsJunctionLane(slot.NextRoadID) && !own.DontWaitForThisLane &&
      !junctions_[static_cast<size_t>(slot.NextRoadID)].MayEnter(slot.NextLaneID, next.WaitForClearIntersection))
    return remaining - kStopShortOfJunction;
  float free = remaining + Curve(slot.NextRoadID, slot.NextLaneID).length();
  uint32_t lanes = IsJunctionLane(slot.NextRoadID) ? junctions_[static_cast<size_t>(slot.NextRoadID)].siblings(slot.NextLaneID) : 0;
  if (lanes == 0) return std::min(free, remaining + LastCarDistance(slot, slot.NextRoadID, slot.NextLaneID) - VehicleSpacing);
  for (int l = 0; lanes; ++l, lanes >>= 1)
    if (lanes & 1u) free = std::min(free, remaining + LastCarDistance(slot, slot.NextRoadID, l) - VehicleSpacing);
  return free;
}

// How far along its lane the hindmost car that holds others up is (infinity for an empty lane).
float TrafficLaneManager::LastCarDistance(const AIVehicleLaneData& slot, int road, int lane) {
  const TrafficLaneData& data = LaneData(road, lane);
  for (auto it = data.ActiveAIVehicles.rbegin(); it != data.ActiveAIVehicles.rend(); ++it)
    if (*it != slot.VehicleID && carStates_[static_cast<size_t>(*it)].blocks)
      return Slots[static_cast<size_t>(*it)].VehicleProgress * Curve(road, lane).length();
  return std::numeric_limits<float>::infinity();
}

// Distance the slot may still go before what stands in its lane ahead: a monitored transform (the
// player, on foot or in his car) and, when the manager stops for them, cars off their rails.
float TrafficLaneManager::ObstacleAheadDistance(const AIVehicleLaneData& slot, BlockageType& reason) const {
  const VehicleTrafficData& car = Cars[static_cast<size_t>(slot.VehicleID)];
  Vector3 dir = Curve(slot.RoadID, slot.LaneID).GetDirection(slot.VehicleProgress);
  float best = std::numeric_limits<float>::infinity();
  // A car off its rails is kept as far off as a car ahead on the lane: nearer, the bumpers touch.
  auto consider = [&](Vector3 at, BlockageType why) {
    Vector3 d = at - car.LastTargetPosition;
    float along = Vector3::Dot(d, dir);
    Vector3 side = d - dir * along;
    side.y = 0;
    float keep = why == BlockageType::Player ? VehicleSpacing * 0.6f : VehicleSpacing;
    if (along > 0 && along < VehicleSpacing + 6 && side.magnitude() < 2.2f && std::fabs(d.y) < 3 && along - keep < best)
      best = along - keep, reason = why;
  };
  for (const Ref<Transform>& t : MonitoredTransforms)
    if (t) consider(t->position(), BlockageType::Player);
  if (StopForOffRoadCars)
    for (int id : offRoadIds_)
      if (id != slot.VehicleID && carStates_[static_cast<size_t>(id)].live)
        consider(Cars[static_cast<size_t>(id)].VehicleObj->transform()->position(), BlockageType::AI);
  return best;
}

void TrafficLaneManager::TransferSlots() {
  MapTrafficData& map = *ActiveMap();
  for (TrafficRoadData& road : map.RoadData)
    for (TrafficLaneData& lane : road.Lanes) {
      SortLane(lane);
      while (!lane.ActiveAIVehicles.empty()) {
        AIVehicleLaneData& slot = Slots[static_cast<size_t>(lane.ActiveAIVehicles.front())];
        if (slot.VehicleProgress < 1) break;
        bool blocks = carStates_[static_cast<size_t>(slot.VehicleID)].blocks;
        bool junction = slot.NextRoadID >= 0 && IsJunctionLane(slot.NextRoadID);
        if (slot.NextRoadID < 0 || (blocks && junction && !lane.DontWaitForThisLane &&
                                    !junctions_[static_cast<size_t>(slot.NextRoadID)].MayEnter(
                                        slot.NextLaneID, LaneData(slot.NextRoadID, slot.NextLaneID).WaitForClearIntersection))) {
          // Someone took the crossing first: wait at the line.
          slot.VehicleProgress = 1, slot.VehicleSpeed = 0;
          break;
        }
        float overflow = (slot.VehicleProgress - 1) * Curve(slot.RoadID, slot.LaneID).length();
        int road = slot.NextRoadID, next = slot.NextLaneID;
        LeaveLane(slot);
        EnterLane(slot, road, next, overflow / std::max(Curve(road, next).length(), 0.01f));
        if (blocks && junction) junctions_[static_cast<size_t>(road)].Take(next);
      }
    }
}

void TrafficLaneManager::EnterLane(AIVehicleLaneData& slot, int road, int lane, float progress) {
  slot.RoadID = road, slot.LaneID = lane, slot.VehicleProgress = progress;
  TrafficLaneData& data = LaneData(road, lane);
  auto& ids = data.ActiveAIVehicles;
  auto at = ids.begin();
  while (at != ids.end() && Slots[static_cast<size_t>(*at)].VehicleProgress >= progress) ++at;
  ids.insert(at, slot.VehicleID);
  data.TotalActiveAIVehicles = static_cast<int>(ids.size());
  ChooseNextLane(slot);
}

void TrafficLaneManager::LeaveLane(const AIVehicleLaneData& slot) {
  TrafficLaneData& data = LaneData(slot.RoadID, slot.LaneID);
  auto& ids = data.ActiveAIVehicles;
  for (auto it = ids.begin(); it != ids.end(); ++it)
    if (*it == slot.VehicleID) {
      ids.erase(it);
      break;
    }
  data.TotalActiveAIVehicles = static_cast<int>(ids.size());
}

// A random lane among those this one joins whose road is open.
void TrafficLaneManager::ChooseNextLane(AIVehicleLaneData& slot) {
  const TrafficLaneData& lane = LaneData(slot.RoadID, slot.LaneID);
  slot.NextRoadID = slot.NextLaneID = -1;
  int open = 0;
  const MapTrafficData& map = TrafficMaps[static_cast<size_t>(ActiveTrafficMap)];
  for (const JointLaneData& j : lane.JointLanes) open += map.RoadData[static_cast<size_t>(j.RoadID)].RoadClosed ? 0 : 1;
  if (open == 0) return;
  int pick = Random::Range(0, open);
  for (const JointLaneData& j : lane.JointLanes) {
    if (map.RoadData[static_cast<size_t>(j.RoadID)].RoadClosed) continue;
    if (pick-- == 0) {
      slot.NextRoadID = j.RoadID, slot.NextLaneID = j.LaneID;
      return;
    }
  }
}

// Farthest along first; slots that may be passed (off the rails) can swap places.
void TrafficLaneManager::SortLane(TrafficLaneData& lane) {
  auto& ids = lane.ActiveAIVehicles;
  for (size_t i = 1; i < ids.size(); ++i) {
    int id = ids[i];
    float p = Slots[static_cast<size_t>(id)].VehicleProgress;
    size_t j = i;
    for (; j > 0 && Slots[static_cast<size_t>(ids[j - 1])].VehicleProgress < p; --j) ids[j] = ids[j - 1];
    ids[j] = id;
  }
}

// ---- rails

void TrafficLaneManager::UpdateRailTarget(VehicleTrafficData& car, const AIVehicleLaneData& slot, float dt) {
  const LaneCurve& curve = Curve(slot.RoadID, slot.LaneID);
  Vector3 p = curve.GetPosition(slot.VehicleProgress);
  car.LastYBezierPos = p.y;
  car.TimeSinceLastValidRaycast += dt;
  bool near = slot.CalculationMode <= 1 || slot.CalculationMode == 4;
  bool grounded = car.RaycastUpVector != Vector3::zero();
  if (near && (!grounded || car.TimeSinceLastValidRaycast >= kGroundRayInterval)) {
    RaycastHit hit;
    if (Physics::Raycast(p + Vector3::up() * 3, Vector3::down(), hit, 6, GroundLayerMask, QueryTriggerInteraction::Ignore)) {
      car.RaycastYPoint = hit.point.y;
      car.RaycastUpVector = hit.normal;
      car.TimeSinceLastValidRaycast = 0;
      grounded = true;
    }
  }
  float y = grounded && car.TimeSinceLastValidRaycast < 2 ? car.RaycastYPoint : p.y;
  car.LastYPoint = dt <= 0 || std::fabs(car.LastYPoint - y) > 2 ? y : Mathf::MoveTowards(car.LastYPoint, y, 4 * dt);
  car.LastTargetPosition = {p.x, car.LastYPoint, p.z};
  car.LaneChangePositionOffset = Vector3::MoveTowards(car.LaneChangePositionOffset, Vector3::zero(), 2 * dt);
  if (car.LaneChangePositionOffset == Vector3::zero()) car.IsChangingLane = false;
  car.Speed = slot.VehicleSpeed;
}

void TrafficLaneManager::PlaceOnRails(VehicleTrafficData& car, const AIVehicleLaneData& slot) {
  if (!car.VehicleObj) return;
  Vector3 position = car.LastTargetPosition;
  if (car.IsChangingLane || car.IsAllowedOffRoadMovement) position += car.LaneChangePositionOffset;
  Vector3 up = car.RaycastUpVector == Vector3::zero() ? Vector3::up() : car.RaycastUpVector;
  Vector3 dir = Curve(slot.RoadID, slot.LaneID).GetDirection(slot.VehicleProgress);
  car.VehicleObj->transform()->SetPositionAndRotation(position, Quaternion::LookRotation(dir, up));
}

void TrafficLaneManager::PlaceRails(bool fixedStep) {
  for (size_t i = 0; i < Cars.size(); ++i) {
    VehicleTrafficData& car = Cars[i];
    const AIVehicleLaneData& slot = Slots[i];
    if (!(car.IsOnRoad || car.IsAllowedOffRoadMovement) || slot.CalculationMode >= kTierCount - 1) continue;
    // In the physics step the frame's liveness may be stale: ask again.
    if (fixedStep ? !IsLive(static_cast<int>(i)) : !carStates_[i].live) continue;
    if (fixedStep && car.CarHandler->IsVehicleDestroyed()) continue;
    PlaceOnRails(car, slot);
  }
}

}  // namespace qm
