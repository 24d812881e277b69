#include "engine/packages/Weapon.h"

namespace qm {

bool Weapon::TryTrigger(double now) {
  if (now < nextShot_) return false;
  nextShot_ = now + FireInterval;
  return true;
}

void Weapon::Reflect(Reflector& r) {
  r.Field("Range", Range);
  r.Field("FireInterval", FireInterval);
  r.Field("RaysPerShot", RaysPerShot);
  r.Field("SpreadAngle", SpreadAngle);
  r.Field("HitMask", HitMask);
  r.Field("ShotSound", ShotSound);
  r.Field("OnFiring", OnFiring.Listeners);
}

}  // namespace qm
