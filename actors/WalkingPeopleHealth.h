// A pedestrian's death handler, bound to the death event of its health: the body collider shrinks
// to a small lump and the body stops being simulated, so the fallen pedestrian no longer blocks
// cars or the player.
#pragma once
#include "engine/core/Component.h"

namespace qm {

class WalkingPeopleHealth final : public Component {
  QM_COMPONENT(WalkingPeopleHealth)
 public:
  static constexpr float kDeadSize = 0.1f;

  void Died();
  void GetDamages() {}

  void Reflect(Reflector& r) override;
};

}  // namespace qm
