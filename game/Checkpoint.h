// A trigger volume that mission content may use as a checkpoint: everything that enters it raises
// its event.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

namespace qm {

class Checkpoint final : public Component {
  QM_COMPONENT(Checkpoint)
 public:
  SceneEvent<> CheckpointActivated;

  void OnTriggerEnter(Collider* other) override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
