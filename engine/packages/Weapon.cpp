/*
 * Limits the rate of fire with a stored next-shot time, which refused tries leave as it is.
 */
#include "engine/packages/Weapon.h"

namespace qm {

bool Weapon::TryTrigger(double now) {
  if (now < nextShot_) return false;
  nextShot_ = now + FireInterval;
  return true;
}

void Weapon::Reflect(Reflector& r) {
  QM_FIELDS(r, Range, FireInterval, RaysPerShot, SpreadAngle, HitMask, ShotSound);
  r.Field("OnFiring", OnFiring.Listeners);
}

}  // namespace qm
