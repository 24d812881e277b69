/*
 * Steps through waiting, smoking and finished by a clock that OnEnable sets to 0 and two flags
 * that it leaves alone, so a grenade enabled again after burning out stays finished.
 */
#include "actors/SmokeGrenadeHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace qm {

void SmokeGrenadeHandler::Awake() {
  if (!SmokeParticleSystem) {
    Debug::LogWarning("SmokeGrenadeHandler on " + gameObject()->name + " has no smoke emitter; it burns without smoke");
    return;
  }
  // Without this link the switch's calls do nothing, though the flags still advance.
  SmokeParticleSystemEmission.system = SmokeParticleSystem;
}

void SmokeGrenadeHandler::OnEnable() { TimeSinceAlive = 0; }

void SmokeGrenadeHandler::Update() {
  TimeSinceAlive += Time::deltaTime();
  // Here this flag just ends the switching; nothing is destroyed.
  if (IsPendingDestroy) return;
  if (!IsSmokeActive && TimeSinceAlive >= kSmokeStart) {
    SmokeParticleSystemEmission.SetEnabled(true);
    IsSmokeActive = true;
  } else if (IsSmokeActive && TimeSinceAlive >= kSmokeEnd) {
    SmokeParticleSystemEmission.SetEnabled(false);
    IsPendingDestroy = true;
  }
}

void SmokeGrenadeHandler::EmissionSwitch::Reflect(Reflector& r) { QM_PROPERTIES(r, (enabled, SetEnabled)); }

void SmokeGrenadeHandler::Reflect(Reflector& r) {
  QM_FIELDS(r, SmokeParticleSystem, SmokeParticleSystemEmission, TimeSinceAlive, IsSmokeActive, IsPendingDestroy);
}

}  // namespace qm
