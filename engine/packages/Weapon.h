// The third-person shooter package's weapon: a hand-held object that fires rays (a gun) or strikes
// at arm's length (a fist, a baton) on its layer mask, at its own rate. The damage of one hit is
// the Damage component on the same object. Its firing event tells the weapon's own parts (a
// minigun's barrels) when the trigger is pulled with it in hand (true) and let go (false).
#pragma once
#include "engine/audio/Audio.h"
#include "engine/core/SceneEvent.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"

namespace qm {

class Weapon final : public Component {
  QM_COMPONENT(Weapon)
 public:
  float Range = 60;                  // how far a shot or blow reaches (0: arm's length)
  float FireInterval = 0.3f;         // seconds between two shots
  int RaysPerShot = 1;               // pellets of a shotgun
  float SpreadAngle = 0;             // degrees off the aim a pellet may fly
  LayerMask HitMask = Physics::DefaultRaycastLayers;
  const AudioClip* ShotSound = nullptr;  // played through the weapon's own audio source, if any
  SceneEvent<bool> OnFiring;

  // Whether a shot may go now, and marks the weapon as just fired when it may.
  bool TryTrigger(double now);
  void Reflect(Reflector& r) override;

 private:
  double nextShot_ = -1;
};

}  // namespace qm
