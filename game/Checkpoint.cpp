/*
 * Logs and raises the event on each trigger entry without looking at the collider.
 */
#include "game/Checkpoint.h"

#include "engine/core/Log.h"

namespace qm {

void Checkpoint::OnTriggerEnter(Collider*) {
  Debug::Log("Activate");
  CheckpointActivated.Invoke();
}

void Checkpoint::Reflect(Reflector& r) { r.Field("CheckpointActivated", CheckpointActivated.Listeners); }

}  // namespace qm
