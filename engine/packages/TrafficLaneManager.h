// The traffic lane manager: holds the lane network of the city that traffic drives on. The one
// instance in the scene publishes itself as TrafficLaneManager::Instance.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/packages/LaneNetwork.h"

namespace qm {

class TrafficLaneManager : public Component {
  QM_COMPONENT(TrafficLaneManager)
 public:
  static TrafficLaneManager* Instance;

  LaneNetwork Network;

  // ---- what the game asks of the traffic
  // Makes traffic map `map` the active one (the city has map 0).
  void SetActiveTrafficMap(int map);
  // Traffic is spawned away from, and given work by its distance to, the monitored transforms.
  void AddMonitoredTransform(Transform* t);
  // One request for a random traffic car; -1 leaves the road or the lane to the manager. Requests
  // are placed within a second; how many are placed is the manager's decision.
  void SpawnRandomVehicle(int forcedRoad = -1, int forcedLane = -1);
  void DespawnAllTraffic();

  int ActiveTrafficMap = 0;
  int SpawnRequests = 0;  // requests received since the scene loaded
  std::vector<Ref<Transform>> MonitoredTransforms;

  void Awake() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;

 private:
  // The size of the lane network, as the data model shows it.
  int RoadCount() const { return Network.roadCount(); }
  int LaneCount() const { return Network.laneCount(); }
  int JointLaneCount() const { return Network.linkCount(); }
  int IntersectionCount() const { return Network.intersectionCount(); }
  float TotalLaneLength() const { return Network.totalLaneLength(); }
};

}  // namespace qm
