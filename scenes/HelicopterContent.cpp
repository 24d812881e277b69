// The player's helicopter: its template (body, engine sound, rotors, dust, weapons, ragdoll) and its
// control panel on the HeliControls panel (joystick, hold buttons, fire buttons).
#include "engine/audio/Audio.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/packages/Joystick.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/ui/HoldButton.h"
#include "game/MyGameManager.h"
#include "helicopter/ControlPanel.h"
#include "helicopter/HeliRotorController.h"
#include "helicopter/HeliWeapons.h"
#include "helicopter/HelicopterController.h"
#include "scenes/CityLayout.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

// Body tuning: light enough that the engine force lifts it (it climbs at up to about 8 m/s), with
// drag for a top speed of about 12 m/s at full forward stick and a drift that dies out in a few
// seconds once the stick is let go.
constexpr float kMass = 100;
constexpr float kDrag = 0.8f;
constexpr float kAngularDrag = 0.6f;

GameObject* Part(GameObject& parent, const char* name, Vector3 at, bool active = true) {
  GameObject* go = Runtime::Current()->CreateGameObject(name, parent.transform());
  go->transform()->SetLocalPosition(at);
  if (!active) go->SetActive(false);
  return go;
}

void Solid(GameObject& parent, const char* name, Vector3 center, Vector3 size) {
  GameObject* go = Part(parent, name, center);
  go->AddComponent<BoxCollider>()->SetSize(size);
  go->AddComponent<Renderer>()->SetSharedMaterial(Material::Get("HelicopterPaint", {0.15f, 0.25f, 0.2f, 1}));
}

ParticleSystem* Emitter(GameObject& go, float rate, bool playOnAwake, Color color) {
  auto* ps = go.AddComponent<ParticleSystem>();
  ps->main().playOnAwake = playOnAwake;
  ps->main().startColor = color;
  ps->main().startLifetime = 0.6f;
  ps->emission().rateOverTime = rate;
  return ps;
}

HeliRotorController* Rotor(GameObject& root, const char* name, Vector3 at, Vector3 euler,
                           HeliRotorController::Axis axis, bool main) {
  GameObject* go = Part(root, name, at);
  go->transform()->SetLocalEulerAngles(euler);
  auto* rotor = go->AddComponent<HeliRotorController>();
  rotor->RotateAxis = axis;
  rotor->MainRotor = main;
  GameObject* sharp = Part(*go, "MainBlades", {});
  sharp->AddComponent<Renderer>()->SetSharedMaterial(Material::Get("RotorBlades"));
  GameObject* blur = Part(*go, "BlurBlades", {}, false);
  blur->AddComponent<Renderer>()->SetSharedMaterial(Material::Get("RotorBlur"));
  rotor->MainBlades = sharp;
  rotor->BlurBlades = blur;
  if (main) {
    GameObject* hit = Part(*go, "HitParticles", {});
    Emitter(*hit, 40, false, {0.35f, 0.6f, 0.2f, 1});  // leaves and twigs
    rotor->HitParticles = hit;
  }
  return rotor;
}

GameObject* Muzzle(GameObject& weapons, const char* name, Vector3 at, const char* clip) {
  GameObject* go = Part(weapons, name, at);
  go->transform()->SetLocalEulerAngles({10, 0, 0});  // a little below the nose
  auto* source = go->AddComponent<AudioSource>();
  source->clip = AudioClip::Get(clip, 0.4f);
  Emitter(*go, 0, false, {1, 0.8f, 0.3f, 1})->main().startLifetime = 0.1f;
  return go;
}

// The pilot thrown clear of the wreck.
void BuildRagDoll(GameObject& root) {
  GameObject* body = Part(root, "Body", {0, 1, 0});
  auto* capsule = body->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.3f);
  capsule->SetHeight(1.8f);
  body->AddComponent<Rigidbody>()->SetMass(70);
}

const ObjectTemplate kRagDoll{"RagDoll", BuildRagDoll};

// The panel's fire buttons shoot with the helicopter now being made.
void BindFireButtons(HeliWeapons* weapons) {
  MyGameManager* gm = MyGameManager::Instance;
  if (!gm || !gm->HeliControls) return;
  for (const char* method : {"FireBullet", "FireMissile"})
    if (GameObject* control = gm->HeliControls->FindDescendant(std::string("Btn_") + method))
      if (auto* button = control->GetComponent<Button>()) button->Bind(weapons, method);
}

void BuildHelicopter(GameObject& root) {
  root.transform()->SetPositionAndRotation(City::kHeliPad, Quaternion::identity());
  auto* body = root.AddComponent<Rigidbody>();
  body->SetMass(kMass);
  body->SetDrag(kDrag);
  body->SetAngularDrag(kAngularDrag);
  Solid(root, "Fuselage", {0, 1.4f, 0.5f}, {2.4f, 2.0f, 5.0f});
  Solid(root, "TailBoom", {0, 1.9f, -4.5f}, {0.6f, 0.7f, 5.0f});
  Solid(root, "Skids", {0, 0.2f, 0.5f}, {2.4f, 0.4f, 4.0f});

  auto* heli = root.AddComponent<HelicopterController>();
  heli->EnableControls = true;
  heli->RagDoll = &kRagDoll;
  GameObject* sound = Part(root, "HelicopterSound", {0, 1.5f, 0});
  auto* engine = sound->AddComponent<AudioSource>();
  engine->clip = AudioClip::Get("HelicopterEngine", 4.0f);
  engine->loop = true;
  engine->playOnAwake = true;
  heli->HelicopterSound = engine;
  // The main rotor's local z points up, so it spins about its Z axis.
  heli->MainRotorController = Rotor(root, "MainRotorController", {0, 2.7f, 0.5f}, {-90, 0, 0},
                                    HeliRotorController::Axis::Z, true);
  heli->SubRotorController = Rotor(root, "SubRotorController", {0.4f, 2.1f, -7.0f}, {0, 0, 0},
                                   HeliRotorController::Axis::X, false);
  GameObject* dirt = Part(root, "DirtParticle", {0, 0.1f, 0}, false);
  Emitter(*dirt, 60, true, {0.55f, 0.5f, 0.4f, 0.6f});
  heli->DirtParticle = dirt;

  GameObject* weaponsObj = Part(root, "Weapons", {0, 0, 0});
  auto* weapons = weaponsObj->AddComponent<HeliWeapons>();
  weapons->WeaponsPivot = {Muzzle(*weaponsObj, "WeaponsPivot0", {0, 0.5f, 3.4f}, "HeliGunShot"),
                           Muzzle(*weaponsObj, "WeaponsPivot1", {1.6f, 0.9f, 1.5f}, "HeliMissileShot"),
                           Muzzle(*weaponsObj, "WeaponsPivot2", {-1.6f, 0.9f, 1.5f}, "HeliMissileShot")};
  weapons->Bullets = 500;
  weapons->Rockets = 20;
  weapons->BulletReloadTime = 0.1f;
  weapons->RocketReloadTime = 1.0f;
  BindFireButtons(weapons);
}

const ObjectTemplate kHelicopter{"Helicopter", BuildHelicopter};

// Pressed with true, released with false.
void HoldControl(Runtime& rt, GameObject* panel, ControlPanel* cp, const char* method) {
  MakeObject(rt, std::string("Btn_") + method, panel)->AddComponent<HoldButton>()->Bind(cp, method, {"true"}, {"false"});
}

}  // namespace

const ObjectTemplate& HelicopterTemplate() { return kHelicopter; }

void BuildHelicopterTemplate(GameSceneContext& ctx) {
  MyGameManager* gm = ctx.gm;
  if (!gm || !gm->HeliControls) return;
  gm->HelicopterTemplate = &kHelicopter;
  GameObject* panel = gm->HeliControls;
  auto* cp = panel->AddComponent<ControlPanel>();
  gm->Cp = cp;
  cp->STC = MakeObject(ctx.rt, "STC", panel)->AddComponent<Joystick>();
  for (const char* method : {"SpeedUpClick", "SpeedDownClick", "LeftClick", "RightClick", "LeftTurnClick",
                             "RightTurnClick"})
    HoldControl(ctx.rt, panel, cp, method);
  // Bound to the flown helicopter's weapons when it is made.
  MakeNamedButton(ctx.rt, "Btn_FireBullet", panel, nullptr, "FireBullet");
  MakeNamedButton(ctx.rt, "Btn_FireMissile", panel, nullptr, "FireMissile");
}

}  // namespace qm
