// A sleeping physical prop (a bin, a barrel, a stack of boxes): it rests frozen, kinematic and
// asleep, costing the physics nothing, until something runs into it faster than `WakeSpeed`; from
// then on it is simulated and takes a share of the hit's momentum. Hide and Show switch the prop's
// renderers (on its object and below) off and on.
#pragma once
#include "engine/core/Component.h"

namespace qm {

class Rigidbody;

class SleepingProp final : public Component {
  QM_COMPONENT(SleepingProp)
 public:
  float WakeSpeed = 0.5f;  // closing speed in m/s that wakes the prop

  bool IsFrozen() const { return frozen_; }
  void Show() { SetRenderersEnabled(true); }
  void Hide() { SetRenderersEnabled(false); }
  // Simulated from now on.
  void Unfreeze();
  // Back to rest where it is.
  void Freeze();

  void Awake() override;
  void OnCollisionEnter(const Collision& c) override;
  void Reflect(Reflector& r) override;

 private:
  void SetRenderersEnabled(bool on);
  Rigidbody* body_ = nullptr;
  bool frozen_ = false;
};

}  // namespace qm
