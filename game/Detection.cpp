/*
 * Passes trigger entries on to the game manager as a win, filtered by tag and by the
 * IsThisEndPoint flag.
 */
#include "game/Detection.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/MyGameManager.h"

namespace qm {

void Detection::OnTriggerEnter(Collider* other) {
  const GameObject* go = other->gameObject();
  if (!(go->CompareTag("Player") || go->CompareTag("PlayerCar")) || !IsThisEndPoint) return;
  // A repeated entry is harmless, since MissionEnd ignores calls once the mission has ended.
  if (MyGameManager* gm = MyGameManager::Instance) gm->MissionEnd(true, 2);
}

void Detection::Reflect(Reflector& r) { QM_FIELDS(r, IsThisEndPoint); }

}  // namespace qm
