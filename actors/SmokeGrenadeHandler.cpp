#include "actors/SmokeGrenadeHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ReflectProperty.h"
#include "engine/core/Time.h"

namespace qm {

void SmokeGrenadeHandler::Awake() {
  if (!SmokeParticleSystem) {
    Debug::LogWarning("SmokeGrenadeHandler on " + gameObject()->name + " has no smoke emitter; it burns without smoke");
    return;
  }
  SmokeParticleSystemEmission.system = SmokeParticleSystem;
}

void SmokeGrenadeHandler::OnEnable() { TimeSinceAlive = 0; }

void SmokeGrenadeHandler::Update() {
  TimeSinceAlive += Time::deltaTime();
  if (IsPendingDestroy) return;
  if (!IsSmokeActive && TimeSinceAlive >= kSmokeStart) {
    SmokeParticleSystemEmission.SetEnabled(true);
    IsSmokeActive = true;
  } else if (IsSmokeActive && TimeSinceAlive >= kSmokeEnd) {
    SmokeParticleSystemEmission.SetEnabled(false);
    IsPendingDestroy = true;
  }
}

void SmokeGrenadeHandler::EmissionSwitch::Reflect(Reflector& r) {
  ReflectProperty<bool>(r, "enabled", [this] { return enabled(); }, [this](bool on) { SetEnabled(on); });
}

void SmokeGrenadeHandler::Reflect(Reflector& r) {
  r.Field("SmokeParticleSystem", SmokeParticleSystem);
  r.Field("SmokeParticleSystemEmission", SmokeParticleSystemEmission);
  r.Field("TimeSinceAlive", TimeSinceAlive);
  r.Field("IsSmokeActive", IsSmokeActive);
  r.Field("IsPendingDestroy", IsPendingDestroy);
}

}  // namespace qm
