// The minigun's barrel cluster: spins up while firing is wanted and winds down afterwards, at
// windUpAcceleration of full speed per second both ways. The weapon's fire events call SetSpin.
#pragma once
#include "engine/core/Component.h"

namespace qm {

class MinigunBarrelSpinHandler final : public Component {
  QM_COMPONENT(MinigunBarrelSpinHandler)
 public:
  float windUpAcceleration = 1;
  float spinSpeed = 10;  // degrees per second at full speed

  bool wantSpin() const { return wantSpin_; }
  void SetWantSpin(bool on) { wantSpin_ = on; }
  void SetSpin(bool spinWanted) { wantSpin_ = spinWanted; }

  void OnEnable() override;
  void Update() override;
  void Reflect(Reflector& r) override;

 private:
  float curSpinSpeedPercent = 0;
  bool wantSpin_ = false;
};

}  // namespace qm
