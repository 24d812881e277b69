// A smoke grenade's fuse and burn time: the smoke starts two seconds after the grenade's object
// becomes active and stops at 42 seconds, once per grenade. The emitter is expected to play with
// its emission switched off in the template; this component only switches the emission.
#pragma once
#include "engine/core/Component.h"
#include "engine/fx/ParticleSystem.h"

namespace qm {

class SmokeGrenadeHandler final : public Component {
  QM_COMPONENT(SmokeGrenadeHandler)
 public:
  static constexpr float kSmokeStart = 2.0f;
  static constexpr float kSmokeEnd = 42.0f;

  // The emission switch of an emitter: off while the emitter is gone.
  struct EmissionSwitch {
    Ref<ParticleSystem> system;
    bool enabled() const { return system && system->emission().enabled; }
    void SetEnabled(bool on) {
      if (ParticleSystem* ps = system.get()) ps->emission().enabled = on;
    }
    void Reflect(Reflector& r);
  };

  Ref<ParticleSystem> SmokeParticleSystem;
  EmissionSwitch SmokeParticleSystemEmission;  // the switch of SmokeParticleSystem

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void Reflect(Reflector& r) override;

 private:

  float TimeSinceAlive = 0;
  bool IsSmokeActive = false;
  bool IsPendingDestroy = false;
};

}  // namespace qm
