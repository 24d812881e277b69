// The traffic lane manager's network and its single instance.
#include "engine/packages/TrafficLaneManager.h"

namespace qm {

TrafficLaneManager* TrafficLaneManager::Instance = nullptr;

void TrafficLaneManager::Awake() { Instance = this; }

void TrafficLaneManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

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
}

}  // namespace qm
