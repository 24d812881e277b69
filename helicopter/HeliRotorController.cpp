/*
 * Spins a rotor about one local axis and swaps its solid blades for blurred ones. Update adds to
 * an angle from the speed and the frame time, then writes it over the rotation remembered in
 * Start. Blade swapping and hit particles are left to callers, apart from the resets in Start and
 * OnDisable.
 */
#include "helicopter/HeliRotorController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/ReflectProperty.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "helicopter/HelicopterController.h"

namespace qm {

namespace {
constexpr EnumName kAxisNames[] = {{"X", 0}, {"Y", 1}, {"Z", 2}};

ParticleSystem* EmitterOf(const Ref<GameObject>& go) { return go ? go->GetComponent<ParticleSystem>() : nullptr; }
}  // namespace

std::span<const EnumName> EnumNames(HeliRotorController::Axis) { return kAxisNames; }

// Keeps the speed within 0 to 3000, so 3500 is stored as 3000 and a negative value as 0.
void HeliRotorController::SetRotarSpeed(float value) { _rotarSpeed = Mathf::Clamp(value, 0.0f, 3000.0f); }

void HeliRotorController::Start() {
  // The controller is looked up on the topmost object. Without one the rotor still turns, at full
  // speed even on the ground.
  HC = transform()->root()->GetComponent<HelicopterController>();
  OriginalRotate = transform()->localEulerAngles();
  HitOff();
}

void HeliRotorController::Update() {
  float inc = RotarSpeed() * Time::deltaTime();
  // At speed 3000 a frame of 0.02 seconds adds 60 degrees in the air and 24 on the ground.
  if (HC && HC->IsOnGround) inc = inc / 2.5f;
  rotateDegree = std::fmod(rotateDegree + inc, 360.0f);
  switch (RotateAxis) {
    // Turns four times as fast as the other axes. The wrap at 360 causes no jump, since 4 times
    // 360 is a whole number of turns.
    case Axis::Z: transform()->SetLocalEulerAngles({OriginalRotate.x, OriginalRotate.y, rotateDegree * 4}); break;
    case Axis::Y: transform()->SetLocalEulerAngles({OriginalRotate.x, rotateDegree, OriginalRotate.z}); break;
    default: transform()->SetLocalEulerAngles({rotateDegree, OriginalRotate.y, OriginalRotate.z}); break;
  }
}

void HeliRotorController::OnDisable() {
  // A main rotor that stops updating goes back to its solid blades instead of staying blurred.
  if (MainRotor) MainBladesShow();
}

void HeliRotorController::MainBladesShow() {
  if (MainBlades) MainBlades->SetActive(true);
  if (BlurBlades) BlurBlades->SetActive(false);
}

void HeliRotorController::BlurBladesShow() {
  if (MainBlades) MainBlades->SetActive(false);
  if (BlurBlades) BlurBlades->SetActive(true);
}

void HeliRotorController::Hit() {
  if (!MainRotor) return;
  if (ParticleSystem* ps = EmitterOf(HitParticles)) ps->Play();
}

// Start calls this so that the hit effect is not running before the first Hit.
void HeliRotorController::HitOff() {
  if (!MainRotor) return;
  if (ParticleSystem* ps = EmitterOf(HitParticles)) ps->Stop();
}

void HeliRotorController::Reflect(Reflector& r) {
  QM_FIELDS(r, RotateAxis);
  QM_PROPERTIES(r, (RotarSpeed, SetRotarSpeed));
  QM_FIELDS(r, _rotarSpeed, BlurBlades, MainBlades, HitParticles, MainRotor);
  QM_READONLY(r, HC);
  QM_FIELDS(r, rotateDegree, OriginalRotate);
  QM_METHODS(r, MainBladesShow, BlurBladesShow, Hit, HitOff);
}

}  // namespace qm
