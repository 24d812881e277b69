// The traffic lane manager: holds the lane network of the city that traffic drives on. The one
// instance in the scene publishes itself as TrafficLaneManager::Instance.
#pragma once
#include "engine/core/Component.h"
#include "engine/packages/LaneNetwork.h"

namespace qm {

class TrafficLaneManager : public Component {
  QM_COMPONENT(TrafficLaneManager)
 public:
  static TrafficLaneManager* Instance;

  LaneNetwork Network;

  void Awake() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
