// The city's traffic: the four traffic car templates (body, wheels and wheel colliders, hazard
// lights, burning sound, body renderer, take-over trigger, driving controller, reference bundle and
// the receiver that turns the player's shots into weapon attacks), the damage effect templates,
// and the lane manager's settings, sparks and hit sound.
#include <array>

#include "engine/audio/Audio.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/packages/Health.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Renderer.h"
#include "scenes/CityLayout.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/TrafficContent.h"
#include "traffic/AICarHandler.h"
#include "traffic/VehicleRefData.h"

namespace qm {

namespace {

// What tells the four models apart.
struct TrafficModel {
  const char* name;
  const char* paint;  // the body's own colour
  Vector3 bodySize;   // the body box, standing on the ground
  float wheelBase;    // front to rear axle
  float track;        // left to right wheel
  float wheelRadius;
  float maxSpeed;     // miles per hour
};
constexpr std::array<TrafficModel, 4> kModels = {{
    {"TrafficSedan", "SedanPaint", {1.8f, 1.3f, 4.4f}, 2.7f, 1.55f, 0.33f, 70},
    {"TrafficHatchback", "HatchbackPaint", {1.7f, 1.4f, 3.9f}, 2.5f, 1.5f, 0.32f, 65},
    {"TrafficVan", "VanPaint", {2.0f, 2.0f, 4.9f}, 3.0f, 1.7f, 0.36f, 55},
    {"TrafficPickup", "PickupPaint", {1.9f, 1.6f, 5.0f}, 3.1f, 1.65f, 0.38f, 60},
}};
constexpr float kTemplateMass = 6000;  // the lane manager scales it to the average player mass
constexpr float kGroundClearance = 0.3f;
constexpr float kCentreOfMassDrop = 0.35f;  // below the body box's centre

// Height of the centre of mass above the road. The tyre forces act a little below it: at the road
// they would roll a car over in a full-lock turn at 20 mph, the grip of the driving AI's brake
// against the direction of travel (nearly three times the base) included.
float TyreForceHeight(const TrafficModel& m) { return kGroundClearance + m.bodySize.y / 2 - kCentreOfMassDrop - 0.1f; }

GameObject* Child(GameObject& parent, const std::string& name, Vector3 localPosition) {
  GameObject* go = Runtime::Current()->CreateGameObject(name, parent.transform());
  go->transform()->SetLocalPosition(localPosition);
  return go;
}

// A wheel model (with the box and body that let it fly off) and its wheel collider.
void AddWheel(GameObject& car, AICarHandler& ai, VehicleRefData& refs, const TrafficModel& m, int index) {
  bool front = index < 2, left = index % 2 == 0;
  Vector3 at(left ? -m.track / 2 : m.track / 2, m.wheelRadius, front ? m.wheelBase / 2 : -m.wheelBase / 2);
  GameObject* model = Child(car, "Wheels" + std::to_string(index), at);
  auto* box = model->AddComponent<BoxCollider>();
  box->SetSize({0.25f, m.wheelRadius * 2, m.wheelRadius * 2});
  auto* body = model->AddComponent<Rigidbody>();
  body->SetMass(20);
  body->SetIsKinematic(true);
  refs.Wheels.emplace_back(model);
  ai.Config.WheelTransforms.emplace_back(model->transform());

  std::string colliderName = std::string(front ? "FrontWheels" : "RearWheels") + (left ? "0" : "1");
  GameObject* mount = Child(car, colliderName, at + Vector3(0, 0.15f, 0));
  auto* wheel = mount->AddComponent<WheelCollider>();
  wheel->radius = m.wheelRadius;
  wheel->suspensionDistance = 0.3f;
  wheel->mass = 20;
  wheel->forceAppPointDistance = TyreForceHeight(m);
  (front ? ai.Config.FrontWheels : ai.Config.RearWheels).emplace_back(wheel);
}

void BuildTrafficCar(GameObject& car, const TrafficModel& m, int carNo) {
  car.tag = "Untagged";
  auto* body = car.AddComponent<Rigidbody>();
  body->SetMass(kTemplateMass);
  body->SetIsKinematic(true);
  body->SetUseGravity(false);
  body->SetAngularDrag(0.5f);
  auto* box = car.AddComponent<BoxCollider>();
  box->SetSize(m.bodySize);
  box->SetCenter({0, kGroundClearance + m.bodySize.y / 2, 0});
  auto* horn = car.AddComponent<AudioSource>();
  horn->clip = AudioClip::Get("TrafficHorn", 0.6f);

  auto* ai = car.AddComponent<AICarHandler>();
  ai->Config.ForwardStiffness = 1;
  ai->Config.SidewaysStiffness = 1.2f;
  ai->Config.CenterOfMass = {0, -kCentreOfMassDrop, 0};
  ai->Config.MaxSpeed = m.maxSpeed;
  // Torque and drag for this engine's tyre model: the tyres grip up to about 1 g, so a lighter
  // foot and some drag keep a car backing out of a corner at walking pace, not at 60 mph.
  ai->Config.ForceAmount = 1800;
  ai->Config.RigidbodyDrag = 0.3f;
  // The player's weapons hit the body: their damage is a weapon attack on the car.
  car.AddComponent<DamageReceiver>()->OnDamage.AddPersistentListener(ai, "OnWeaponAttack");
  auto* refs = car.AddComponent<VehicleRefData>();
  refs->CarNo = carNo;
  for (int i = 0; i < 4; ++i) AddWheel(car, *ai, *refs, m, i);

  float lightsY = kGroundClearance + m.bodySize.y * 0.6f, rear = -m.bodySize.z / 2;
  refs->HazardLightsOn = Child(car, "HazardLightsOn", {0, lightsY, rear});
  refs->HazardLightsOff = Child(car, "HazardLightsOff", {0, lightsY, rear});

  GameObject* burning = Child(car, "BurningAudioSource", {0, 1, 1});
  auto* sound = burning->AddComponent<AudioSource>();
  sound->clip = AudioClip::Get("BurningLoop", 4);
  sound->loop = true;
  ai->BurningAudioSource = sound;
  auto* renderer = Child(car, "VehicleBodyRenderer", {0, kGroundClearance, 0})->AddComponent<Renderer>();
  const Material* materials[] = {Material::Get(m.paint), Material::Get("CarGlass", {0.6f, 0.7f, 0.8f, 0.5f}),
                                 Material::Get("CarTrim", {0.2f, 0.2f, 0.2f, 1})};
  renderer->SetSharedMaterials(materials);
  ai->VehicleBodyRenderer = renderer;

  // Standing next to the car offers the take-over. The volume starts above the road and kerbs, so
  // that a car driving along does not keep meeting the ground under it.
  GameObject* trigger = Child(car, "AiCarTrigger", {0, kGroundClearance + 1, 0});
  trigger->tag = "AiCar";
  trigger->layer = Layers::IgnoreRaycast;
  auto* zone = trigger->AddComponent<BoxCollider>();
  zone->SetSize({m.bodySize.x + 2.5f, 2, m.bodySize.z + 1});
  zone->SetIsTrigger(true);
}

}  // namespace

const ObjectTemplate& TrafficCarTemplate(int i) {
  static const std::array<ObjectTemplate, 4> templates = [] {
    std::array<ObjectTemplate, 4> t;
    for (int k = 0; k < kTrafficModelCount; ++k)
      t[static_cast<size_t>(k)] = ObjectTemplate{kModels[static_cast<size_t>(k)].name, [k](GameObject& root) {
                                                   BuildTrafficCar(root, kModels[static_cast<size_t>(k)], k);
                                                 }};
    return t;
  }();
  return templates[static_cast<size_t>(i)];
}

// An effect's emitter on its own object.
void Emitter(GameObject& root, bool looping, float rate, float lifetime, Color color, int burst = 0) {
  auto* p = root.AddComponent<ParticleSystem>();
  p->main().looping = looping;
  p->main().duration = looping ? 5.0f : 0.5f;
  p->main().startLifetime = lifetime;
  p->main().startColor = color;
  p->emission().rateOverTime = rate;
  if (burst > 0) p->Emit(burst);
}

const ObjectTemplate& TrafficEffectTemplate(const std::string& n) {
  static const ObjectTemplate smoke{"SmokeParticles", [](GameObject& root) { Emitter(root, true, 0, 3, Color::white()); }};
  static const ObjectTemplate fire{"FireParticles", [](GameObject& root) { Emitter(root, true, 0, 1, {1, 0.5f, 0.1f, 1}); }};
  static const ObjectTemplate explosion{"Explosion", [](GameObject& root) {
                                          Emitter(root, false, 0, 1.5f, {1, 0.7f, 0.2f, 1}, 60);
                                          auto* boom = root.AddComponent<AudioSource>();
                                          boom->clip = AudioClip::Get("ExplosionClip", 2);
                                          boom->playOnAwake = true;
                                        }};
  return n == "SmokeParticles" ? smoke : n == "FireParticles" ? fire : explosion;
}

void BuildTraffic(GameSceneContext& ctx) {
  TrafficLaneManager* m = ctx.traffic;
  if (!m) return;
  for (int i = 0; i < 4; ++i) m->TrafficVehicles.push_back({&TrafficCarTemplate(i), 0.0f});
  m->SmokeParticles = &TrafficEffectTemplate("SmokeParticles");
  m->FireParticles = &TrafficEffectTemplate("FireParticles");
  m->Explosion = &TrafficEffectTemplate("Explosion");
  m->ObstacleLayerMask = ~((1 << Layers::IgnoreRaycast) | (1 << City::RoadLayer()));
  m->GroundLayerMask = 1 << City::RoadLayer();
  m->PlayerLayerMask = LayerMask::GetMask({"Player"});
  GameObject* root = m->gameObject();
  GameObject* hit = MakeObject(ctx.rt, "HitAudioSource", root);
  m->HitAudioSource = hit->AddComponent<AudioSource>();
  m->BigHitClip = AudioClip::Get("BigHitClip", 1.2f);
  m->SmallHitClip = AudioClip::Get("SmallHitClip", 0.5f);
  m->BurntMaterial = Material::Get("BurntMaterial", {0.08f, 0.07f, 0.06f, 1});
  for (int i = 0; i < TrafficLaneManager::kSparkCount; ++i) {
    GameObject* spark = MakeObject(ctx.rt, "Spark" + std::to_string(i), root);
    auto* p = spark->AddComponent<ParticleSystem>();
    p->main().looping = false;
    p->main().playOnAwake = false;
    p->main().duration = 0.2f;
    p->main().startLifetime = 0.4f;
    p->main().startColor = {1, 0.85f, 0.4f, 1};
    p->emission().rateOverTime = 150;
    m->Sparks.emplace_back(spark);
  }
}

}  // namespace qm
