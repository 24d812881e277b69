#include "actors/UnfreezeManager.h"

#include "engine/core/GameObject.h"

namespace qm {

UnfreezeManager* UnfreezeManager::Instance = nullptr;

void UnfreezeManager::Awake() { Instance = this; }

void UnfreezeManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void UnfreezeManager::PopulateList() {
  std::vector<SleepingProp*> props;
  gameObject()->GetComponentsInChildren(props, false);
  UnfreezeRigidbodies.assign(props.begin(), props.end());
}

void UnfreezeManager::ShowAllPhysicalObjects() {
  for (auto& prop : UnfreezeRigidbodies)
    if (prop) prop->Show();
}

void UnfreezeManager::HideAllPhysicalObjects() {
  for (auto& prop : UnfreezeRigidbodies)
    if (prop) prop->Hide();
}

void UnfreezeManager::Reflect(Reflector& r) {
  r.ReadOnly("Instance", Instance);
  r.Field("UnfreezeRigidbodies", UnfreezeRigidbodies);
  r.Method("PopulateList", this, &UnfreezeManager::PopulateList);
  r.Method("ShowAllPhysicalObjects", this, &UnfreezeManager::ShowAllPhysicalObjects);
  r.Method("HideAllPhysicalObjects", this, &UnfreezeManager::HideAllPhysicalObjects);
}

}  // namespace qm
