/*
 * Turns touches into a deflection: drags are scaled by the radius and Hold gives units directly,
 * but both end in Deflect, which applies the dead zone and the unit limit before input_ changes.
 */
#include "engine/packages/Joystick.h"

#include <cmath>

namespace qm {

void Joystick::OnPointerDown(Vector2 screenPoint) {
  pressed_ = true;
  OnDrag(screenPoint);
}

void Joystick::OnDrag(Vector2 screenPoint) {
  if (!pressed_) return;
  const float radius = Radius > 0 ? Radius : 1.0f;
  Deflect((screenPoint - Centre) * (1.0f / radius));
}

void Joystick::OnPointerUp() {
  pressed_ = false;
  input_ = {};
}

void Joystick::Hold(float x, float y) {
  pressed_ = true;
  Deflect({x, y});
}

void Joystick::Deflect(Vector2 d) {
  // Without this, a NaN would pass both length tests below and an infinity would become NaN when
  // scaled.
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) d = {};
  const float m = d.magnitude();
  if (m <= DeadZone) d = {};
  else if (m > 1.0f) d = d * (1.0f / m);
  input_ = d;
}

void Joystick::Reflect(Reflector& r) {
  QM_FIELDS(r, DeadZone, Radius, Centre);
  QM_READONLY(r, Direction, Horizontal, Vertical, IsPressed);
  QM_METHODS(r, Hold, Release);
}

}  // namespace qm
