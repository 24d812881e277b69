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
  SmokeParticleSystemEmission = &SmokeParticleSystem->emission();
}

void SmokeGrenadeHandler::OnEnable() { TimeSinceAlive = 0; }

void SmokeGrenadeHandler::Update() {
  TimeSinceAlive += Time::deltaTime();
  if (IsPendingDestroy) return;
  if (!IsSmokeActive && TimeSinceAlive >= kSmokeStart) {
    SetSmoke(true);
    IsSmokeActive = true;
  } else if (IsSmokeActive && TimeSinceAlive >= kSmokeEnd) {
    SetSmoke(false);
    IsPendingDestroy = true;
  }
}

void SmokeGrenadeHandler::SetSmoke(bool on) {
  if (SmokeParticleSystem && SmokeParticleSystemEmission) SmokeParticleSystemEmission->enabled = on;
}

void SmokeGrenadeHandler::Reflect(Reflector& r) {
  r.Field("SmokeParticleSystem", SmokeParticleSystem);
  if (SmokeParticleSystem && SmokeParticleSystemEmission)
    r.Field("SmokeParticleSystemEmission", *SmokeParticleSystemEmission);
  r.Field("TimeSinceAlive", TimeSinceAlive);
  r.Field("IsSmokeActive", IsSmokeActive);
  r.Field("IsPendingDestroy", IsPendingDestroy);
}

}  // namespace qm
