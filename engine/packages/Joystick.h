// The on-screen joystick: a touch held on its base deflects the handle, read as a 2-component
// vector with x to the right and y upwards, within the unit circle; (0, 0) while untouched. Letting
// go (or hiding the joystick) returns it to the centre.
//
// Deflections shorter than `DeadZone` read as the centre. Longer ones are passed on as they are,
// not rescaled, so thresholds that controls apply to each axis keep their meaning (a helicopter
// panel sending nothing up to 0.3 sideways sees 0.3 as 0.3).
#pragma once
#include "engine/core/Component.h"

namespace qm {

class Joystick final : public Component {
  QM_COMPONENT(Joystick)
 public:
  float DeadZone = 0.0f;
  float Radius = 80.0f;  // screen pixels from the centre to full deflection
  Vector2 Centre;        // screen position of the base

  Vector2 Direction() const { return input_; }
  float Horizontal() const { return input_.x; }
  float Vertical() const { return input_.y; }
  bool IsPressed() const { return pressed_; }

  // Touch handling, in screen pixels.
  void OnPointerDown(Vector2 screenPoint);
  void OnDrag(Vector2 screenPoint);
  void OnPointerUp();
  // A touch held at this deflection (x, y in units of full deflection); longer than 1 is shortened.
  void Hold(float x, float y);
  void Release() { OnPointerUp(); }

  void OnDisable() override { OnPointerUp(); }
  void Reflect(Reflector& r) override;

 private:
  void Deflect(Vector2 d);
  Vector2 input_;
  bool pressed_ = false;
};

}  // namespace qm
