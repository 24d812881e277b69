// The car-physics package's on-screen driving controls: pedals, steering arrows and the handbrake
// (hold controls), taken over by one car at a time. While that car is under the player's control
// they hand it their state every physics step, added to the keyboard's ("Vertical" throttle and brake,
// "Horizontal" steering, Space the handbrake).
#pragma once
#include "engine/core/Component.h"

namespace qm {

class CarController;

class DrivingControls final : public Component {
  QM_COMPONENT(DrivingControls)
 public:
  Ref<CarController> Car;
  bool ThrottleHeld = false;
  bool BrakeHeld = false;
  bool LeftHeld = false;
  bool RightHeld = false;
  bool HandbrakeHeld = false;

  // The controls drive `vehicle`'s car controller from now on.
  void TakeOver(GameObject* vehicle);
  void Throttle(bool down) { ThrottleHeld = down; }
  void Brake(bool down) { BrakeHeld = down; }
  void SteerLeft(bool down) { LeftHeld = down; }
  void SteerRight(bool down) { RightHeld = down; }
  void Handbrake(bool down) { HandbrakeHeld = down; }

  void FixedUpdate() override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
