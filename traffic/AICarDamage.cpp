// The traffic car's health and what it shows: smoke, fire with its burning sound, the explosion that
// throws the tyres off and blackens the body, the repair; and the blinking hazard lights, which are
// never switched off but parked far below the car.
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/packages/TrafficLaneManager.h"
#include "traffic/AICarHandler.h"
#include "traffic/VehicleRefData.h"

namespace qm {

namespace {

// Turns a falling health value into smoke, fire and at last a destroyed car, and blinks the hazard
// lights. Whatever lowers VehicleHealth then calls UpdateVehicleStatus, whose three stages add up:
// one heavy hit can start them all in the same call. Each effect is created once under the car and
// kept in a member, and later calls only adjust it. The explosion stage sets IsDestroyed, after
// which status updates do nothing until ResetVehicle brings the car back.
constexpr float kSmokeHealth = 0.75f;
// Health starts at 1 and may go below zero. From full health 25 points of damage bring on smoke,
// 100 the fire and 150 the explosion.
constexpr float kFireHealth = 0;
constexpr float kExplosionHealth = -0.5f;

// The clamp matters to the smoke: at health -0.3 the caller passes 1.3, and the colour stays at
// the grey end instead of running past it.
Color LerpColor(Color a, Color b, float t) {
  t = Mathf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// The pose is set in the car's space after parenting, so the effect rides along with the car. The
// template is dereferenced unchecked; callers test it first.
GameObject* AICarHandler::CreateEffect(const ObjectTemplate* effect, Vector3 localPosition, Vector3 localEuler) {
  GameObject* go = Runtime::Current()->Instantiate(*effect, transform());
  Transform* t = go->transform();
  t->SetLocalPosition(localPosition);
  t->SetLocalEulerAngles(localEuler);
  t->SetLocalScale(Vector3::one());
  return go;
}

void AICarHandler::DestroyEffect(Ref<GameObject>& effect) {
  if (effect) Runtime::Current()->Destroy(effect.get());
  effect = nullptr;
}

void AICarHandler::DestroyEffect(Ref<ParticleSystem>& effect) {
  if (effect) Runtime::Current()->Destroy(effect->gameObject());
  effect = nullptr;
}

// An effect's emitter: on the copy's own object or below it.
static ParticleSystem* EmitterOf(GameObject* effect) { return effect->GetComponentInChildren<ParticleSystem>(true); }

void AICarHandler::UpdateVehicleStatus() {
  if (IsDestroyed) return;
  TrafficLaneManager* m = Manager();
  if (!m) return;
  if (m->SmokeParticles && *m->SmokeParticles && VehicleHealth <= kSmokeHealth) {
    if (!SmokeParticles) {
      SmokeParticles = EmitterOf(CreateEffect(m->SmokeParticles, {0, 0, 2.75f}, {0, 180, 0}));
      // These point into the emitter and are valid only as long as it lives, so ResetVehicle
      // clears them along with it.
      SmokeEmission = SmokeParticles ? &SmokeParticles->emission() : nullptr;
      SmokeMain = SmokeParticles ? &SmokeParticles->main() : nullptr;
    }
    if (SmokeParticles) {
      // The rate grows with the damage: 0.5 at health 0.75, 2 at health 0, 3 at -0.5.
      SmokeEmission->rateOverTime = (1 - VehicleHealth) * 2;
      SmokeMain->startColor = LerpColor(Color::white(), {0.5f, 0.5f, 0.5f, 1}, 1 - VehicleHealth);
    }
  }
  if (m->FireParticles && *m->FireParticles && VehicleHealth <= kFireHealth) {
    if (!FireParticles) {
      FireParticles = EmitterOf(CreateEffect(m->FireParticles, {0, 1.5f, 1}, {-90, 180, 0}));
      FireEmission = FireParticles ? &FireParticles->emission() : nullptr;
    }
    if (BurningAudioSource) {
      if (!BurningAudioSource->isPlaying()) BurningAudioSource->Play();
      BurningAudioSource->volume = 1 - VehicleHealth;
    }
    if (FireParticles) FireEmission->rateOverTime = (1 - VehicleHealth) * 5;
  }
  if (m->Explosion && *m->Explosion && VehicleHealth <= kExplosionHealth) {
    // Guards the tyres as well as the effect: they are thrown off once per explosion.
    if (!Explosion) {
      Explosion = CreateEffect(m->Explosion, Vector3::zero(), Vector3::zero());
      if (VehicleRefData* refs = RefData()) refs->TyreExplosion();
    }
    OnVehicleDestroyed();
  }
}

void AICarHandler::DamageVehicle(float DamageAmount) {
  VehicleHealth -= DamageAmount / 100;
  UpdateVehicleStatus();
}

void AICarHandler::OnVehicleDestroyed() {
  // Set before the early return, so a car without a body renderer or a manager still counts as
  // destroyed.
  IsDestroyed = true;
  TrafficLaneManager* m = Manager();
  if (!VehicleBodyRenderer || VehicleBodyMaterials.empty() || !m) return;
  // Every slot of the body turns burnt; the storage is reused, so this allocates nothing.
  for (int i = 0; i < static_cast<int>(VehicleBodyRenderer->sharedMaterials().size()); ++i)
    VehicleBodyRenderer->SetSharedMaterial(i, m->BurntMaterial);
}

void AICarHandler::ResetVehicle() {
  // Has to be tested before the flag is cleared below: only a destroyed car has burnt materials
  // and thrown tyres to undo.
  if (IsDestroyed) {
    if (VehicleBodyRenderer && !VehicleBodyMaterials.empty()) VehicleBodyRenderer->SetSharedMaterials(VehicleBodyMaterials);
    if (VehicleRefData* refs = RefData()) refs->ResetWheels();
  }
  VehicleHealth = 1;
  IsDestroyed = false;
  SetHazardsActive(false);
  DestroyEffect(SmokeParticles);
  SmokeEmission = nullptr;
  SmokeMain = nullptr;
  DestroyEffect(FireParticles);
  FireEmission = nullptr;
  DestroyEffect(Explosion);
}

// ---- hazard lights

void AICarHandler::ShowHazards(bool lit) {
  // The lit and the unlit object trade places: one takes the visible position while the other is
  // parked. Either may be missing.
  if (HazardsActiveTransform) HazardsActiveTransform->transform()->SetLocalPosition(lit ? HazardsActivePos : HazardsDisabledPos);
  if (HazardsDisabledTrasform) HazardsDisabledTrasform->transform()->SetLocalPosition(lit ? HazardsDisabledPos : HazardsActivePos);
}

void AICarHandler::SetHazardsActive(bool WantActive) {
  IsHazardsActive = WantActive;
  ShowHazards(WantActive);
}

void AICarHandler::UpdateHazards() {
  if (IsHazardsActive) {
    // The tick that flips the lights adds no time of its own. With ticks of 0.25 s, four fill the
    // timer and the fifth flips.
    if (TimeSinceHazardsChanged >= 1) {
      TimeSinceHazardsChanged = 0;
      HazardsCurrentlyActive = !HazardsCurrentlyActive;
      ShowHazards(HazardsCurrentlyActive);
    } else {
      TimeSinceHazardsChanged += Time::deltaTime();
    }
  } else if (HazardsCurrentlyActive) {
    // Runs once after the hazards are switched off in a lit phase, so the next blinking starts
    // from the dark state.
    HazardsCurrentlyActive = false;
    ShowHazards(false);
  }
}

}  // namespace qm

