/*
 * Holds a saved list of props and forwards show and hide to those that still exist, with the
 * instance that awoke last reachable through a static pointer.
 */
#include "actors/UnfreezeManager.h"

#include "engine/core/GameObject.h"

namespace qm {

UnfreezeManager* UnfreezeManager::Instance = nullptr;

void UnfreezeManager::Awake() { Instance = this; }

void UnfreezeManager::OnDestroy() {
  // A newer instance may have taken the pointer, which must then stay.
  if (Instance == this) Instance = nullptr;
}

void UnfreezeManager::PopulateList() {
  std::vector<SleepingProp*> props;
  gameObject()->GetComponentsInChildren(props, false);
  // Replaces the old list, so running it again adds no duplicates.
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
  QM_STATICS(r, Instance);
  QM_FIELDS(r, UnfreezeRigidbodies);
  QM_METHODS(r, PopulateList, ShowAllPhysicalObjects, HideAllPhysicalObjects);
}

}  // namespace qm
