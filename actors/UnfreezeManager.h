// The single owner of the city's sleeping physical props: shows them all when a game starts and
// can hide them all again. Its list is filled when the scene is made (PopulateList) and kept with
// the scene.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/packages/SleepingProp.h"

namespace qm {

class UnfreezeManager final : public Component {
  QM_COMPONENT(UnfreezeManager)
 public:
  static UnfreezeManager* Instance;

  std::vector<Ref<SleepingProp>> UnfreezeRigidbodies;

  // Scene-making tool: lists the sleeping props of every active object at or below this one.
  void PopulateList();
  void ShowAllPhysicalObjects();
  void HideAllPhysicalObjects();

  void Awake() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
