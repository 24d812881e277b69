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
  QM_READONLY(r, RoadCount, LaneCount, JointLaneCount, IntersectionCount, TotalLaneLength);
  QM_STATICS(r, Instance);
  QM_PROPERTIES(r, (ActiveTrafficMap, SetActiveTrafficMap));
  QM_READONLY(r, SpawnRequests);
  QM_FIELDS(r, MonitoredTransforms);
  QM_METHODS(r, DespawnAllTraffic);
}

}  // namespace qm
