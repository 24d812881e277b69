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

void HeliRotorController::SetRotarSpeed(float value) { _rotarSpeed = Mathf::Clamp(value, 0.0f, 3000.0f); }

void HeliRotorController::Start() {
  HC = transform()->root()->GetComponent<HelicopterController>();
  OriginalRotate = transform()->localEulerAngles();
  HitOff();
}

void HeliRotorController::Update() {
  float inc = RotarSpeed() * Time::deltaTime();
  if (HC && HC->IsOnGround) inc = inc / 2.5f;
  rotateDegree = std::fmod(rotateDegree + inc, 360.0f);
  switch (RotateAxis) {
    case Axis::Z: transform()->SetLocalEulerAngles({OriginalRotate.x, OriginalRotate.y, rotateDegree * 4}); break;
    case Axis::Y: transform()->SetLocalEulerAngles({OriginalRotate.x, rotateDegree, OriginalRotate.z}); break;
    default: transform()->SetLocalEulerAngles({rotateDegree, OriginalRotate.y, OriginalRotate.z}); break;
  }
}

void HeliRotorController::OnDisable() {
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

void HeliRotorController::HitOff() {
  if (!MainRotor) return;
  if (ParticleSystem* ps = EmitterOf(HitParticles)) ps->Stop();
}

void HeliRotorController::Reflect(Reflector& r) {
  r.Field("RotateAxis", RotateAxis);
  ReflectProperty<float>(r, "RotarSpeed", [&] { return RotarSpeed(); }, [&](float v) { SetRotarSpeed(v); });
  r.Field("_rotarSpeed", _rotarSpeed);
  r.Field("BlurBlades", BlurBlades);
  r.Field("MainBlades", MainBlades);
  r.Field("HitParticles", HitParticles);
  r.Field("MainRotor", MainRotor);
  r.ReadOnly("HC", HC);
  r.Field("rotateDegree", rotateDegree);
  r.Field("OriginalRotate", OriginalRotate);
  r.Method("MainBladesShow", this, &HeliRotorController::MainBladesShow);
  r.Method("BlurBladesShow", this, &HeliRotorController::BlurBladesShow);
  r.Method("Hit", this, &HeliRotorController::Hit);
  r.Method("HitOff", this, &HeliRotorController::HitOff);
}

}  // namespace qm
