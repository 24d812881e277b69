/*
 * Keeps a spin fraction between 0 and 1 that Update moves towards the wanted state and turns into
 * a rotation about the x axis; enabling the object starts it from rest.
 */
#include "actors/MinigunBarrelSpinHandler.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace qm {

void MinigunBarrelSpinHandler::OnEnable() {
  wantSpin_ = false;
  curSpinSpeedPercent = 0;
}

void MinigunBarrelSpinHandler::Update() {
  if (curSpinSpeedPercent <= 0 && !wantSpin_) return;
  const float dt = Time::deltaTime();
  const float a = windUpAcceleration * dt;
  if (wantSpin_) {
    // At windUpAcceleration 1 and 0.02 s frames, full speed takes about 50 frames.
    curSpinSpeedPercent = std::min(curSpinSpeedPercent + a, 1.0f);
  } else {
    curSpinSpeedPercent -= a;
    if (curSpinSpeedPercent <= 0) curSpinSpeedPercent = 0;
  }
  transform()->Rotate({curSpinSpeedPercent * dt * spinSpeed, 0, 0});
}

void MinigunBarrelSpinHandler::Reflect(Reflector& r) {
  QM_FIELDS(r, curSpinSpeedPercent, windUpAcceleration, spinSpeed);
  QM_PROPERTIES(r, (wantSpin, SetWantSpin));
  QM_METHODS(r, SetSpin);
}

}  // namespace qm
