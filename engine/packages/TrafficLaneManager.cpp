// The traffic lane manager's network and its single instance.
#include "engine/packages/TrafficLaneManager.h"

namespace qm {

TrafficLaneManager* TrafficLaneManager::Instance = nullptr;

void TrafficLaneManager::Awake() { Instance = this; }

void TrafficLaneManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void TrafficLaneManager::SetActiveTrafficMap(int map) { ActiveTrafficMap = map; }

void TrafficLaneManager::AddMonitoredTransform(Transform* t) {
  if (t) MonitoredTransforms.push_back(t);
}

void TrafficLaneManager::SpawnRandomVehicle(int /*forcedRoad*/, int /*forcedLane*/) { ++SpawnRequests; }

void TrafficLaneManager::DespawnAllTraffic() {}

void TrafficLaneManager::Reflect(Reflector& r) {
  int roads = Network.roadCount(), lanes = Network.laneCount(), links = Network.linkCount();
  int intersections = Network.intersectionCount();
  float length = Network.totalLaneLength();
  r.ReadOnly("RoadCount", roads);
  r.ReadOnly("LaneCount", lanes);
  r.ReadOnly("JointLaneCount", links);
  r.ReadOnly("IntersectionCount", intersections);
  r.ReadOnly("TotalLaneLength", length);
  r.ReadOnly("Instance", Instance);
  r.Field("ActiveTrafficMap", ActiveTrafficMap);
  r.ReadOnly("SpawnRequests", SpawnRequests);
  r.Field("MonitoredTransforms", MonitoredTransforms);
  r.Method("DespawnAllTraffic", this, &TrafficLaneManager::DespawnAllTraffic);
}

}  // namespace qm
