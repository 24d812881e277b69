// The game scene's world components: the grenades (one switched-off copy of each), the bullet
// impact the enemies' shots leave, the minigun's barrel cluster, the cameras' draw distances, the
// city's sleeping props under UnfreezeManager, and the pedestrians walking the sidewalks.
#include "actors/FragGrenadeHandler.h"
#include "actors/LimitRenderDistance.h"
#include "actors/MinigunBarrelSpinHandler.h"
#include "actors/SmokeGrenadeHandler.h"
#include "actors/UnfreezeManager.h"
#include "actors/WalkingPeopleHealth.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/packages/Health.h"
#include "engine/packages/PedestrianWalker.h"
#include "engine/packages/Weapon.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "game/MyGameManager.h"
#include "scenes/CityLayout.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

constexpr int kMinigun = 7;  // in the store's order
// Props are boxes 1 m tall placed by their centre, so half a metre above the sidewalk top rests
// them on it. Change this together with the collider height in SleepingProps.
constexpr float kSidewalkProp = City::kSidewalkTop + 0.5f;
// Walkers are placed by their feet, with 5 cm of clearance so the capsule doesn't start inside the
// sidewalk slab.
constexpr float kSidewalkWalk = City::kSidewalkTop + 0.05f;

// Bins and crates on the sidewalks, clear of the pedestrians' routes and the missions' enemies.
constexpr Vector3 kProps[] = {
    {48.5f, kSidewalkProp, -75}, {48.5f, kSidewalkProp, -55},  {-48.5f, kSidewalkProp, -75},
    {-48.5f, kSidewalkProp, -55}, {-100, kSidewalkProp, 48.5f}, {100, kSidewalkProp, 48.5f},
};

constexpr Vector3 kFragPlace{76, 0.3f, -56};
constexpr Vector3 kSmokePlace{74, 0.3f, -56};

// `from` is both the place where the pedestrian is created and the first point of its route.
struct Walk {
  Vector3 from, to;
};
constexpr Walk kPedestrians[] = {
    {{56, kSidewalkWalk, -48.5f}, {104, kSidewalkWalk, -48.5f}},
    {{-30, kSidewalkWalk, 31.5f}, {30, kSidewalkWalk, 31.5f}},
    {{-111.5f, kSidewalkWalk, -100}, {-111.5f, kSidewalkWalk, -60}},
    {{111.5f, kSidewalkWalk, 60}, {111.5f, kSidewalkWalk, 100}},
};

// Finds the runtime through Runtime::Current() because the template functions below are handed
// only their root object. `local` is relative to the parent.
GameObject* Object(const std::string& name, Transform* parent, Vector3 local = {}) {
  GameObject* go = Runtime::Current()->CreateGameObject(name, parent);
  go->transform()->SetLocalPosition(local);
  return go;
}

// ---------------------------------------------------------------- templates

void FragGrenade(GameObject& root) {
  root.AddComponent<SphereCollider>()->SetRadius(0.06f);
  root.AddComponent<Rigidbody>()->SetMass(0.4f);
  root.AddComponent<Renderer>()->SetSharedMaterial(Material::Get("GrenadeMetal"));
  auto* fuse = root.AddComponent<FragGrenadeHandler>();
  // The blast sits on a child object of its own, and the fuse is given that object rather than the
  // particle system. With playOnAwake off, switching the grenade on doesn't set off the effect.
  GameObject* blast = Object("ExplosionParticles", root.transform());
  auto* ps = blast->AddComponent<ParticleSystem>();
  ps->main().playOnAwake = false;
  ps->main().looping = false;
  ps->main().duration = 0.5f;
  fuse->ExplosionParticles = blast;
}

// The smoke plays from the start with its emission off; the fuse switches the emission.
void SmokeGrenade(GameObject& root) {
  root.AddComponent<SphereCollider>()->SetRadius(0.06f);
  root.AddComponent<Rigidbody>()->SetMass(0.4f);
  root.AddComponent<Renderer>()->SetSharedMaterial(Material::Get("GrenadeMetal"));
  auto* ps = Object("SmokeParticleSystem", root.transform())->AddComponent<ParticleSystem>();
  ps->main().startLifetime = 8;
  ps->main().startColor = Color{0.8f, 0.8f, 0.8f, 0.6f};
  // At 30 particles a second, each living 8 seconds, a running cloud levels off at about 240
  // particles.
  ps->emission().rateOverTime = 30;
  ps->emission().enabled = false;
  root.AddComponent<SmokeGrenadeHandler>()->SmokeParticleSystem = ps;
}

// A short burst of sparks and dust; each copy plays it when it is shown.
void BulletHit(GameObject& root) {
  auto* ps = root.AddComponent<ParticleSystem>();
  ps->main().looping = false;
  ps->main().duration = 0.1f;
  ps->main().startLifetime = 0.3f;
  ps->main().startSize = 0.05f;
  // 100 a second over a 0.1 second burst gives about 10 particles, and the last of them fades
  // roughly 0.4 seconds after the start.
  ps->emission().rateOverTime = 100;
}

// The templates live at namespace scope because the game manager keeps the address of
// kBulletHitEffect, which must stay valid long after the builder is gone.
const ObjectTemplate kFragGrenade{"FragGrenade", FragGrenade};
const ObjectTemplate kSmokeGrenade{"SmokeGrenade", SmokeGrenade};
const ObjectTemplate kBulletHitEffect{"BulletHitEffect", BulletHit};

// ---------------------------------------------------------------- scene pieces

class ActorsBuilder {
 public:
  // Needs a context whose game manager is set: Build writes to it without a null check. The
  // manager's weapon list and cameras must be filled in beforehand too, or the minigun and draw
  // distance steps quietly do nothing.
  explicit ActorsBuilder(GameSceneContext& ctx) : ctx_(ctx), rt_(ctx.rt), gm_(ctx.gm) {}

  void Build() {
    Grenades();
    gm_->BulletHitEffect = &kBulletHitEffect;
    MinigunBarrel();
    DrawDistances();
    SleepingProps();
    Pedestrians();
  }

 private:
  // On the garage's forecourt, beside the player's car.
  void Grenades() {
    // Each copy is switched off as soon as it is made, so it waits under the world object until
    // something activates it.
    rt_.Instantiate(kFragGrenade, kFragPlace, {}, ctx_.world->transform())->SetActive(false);
    rt_.Instantiate(kSmokeGrenade, kSmokePlace, {}, ctx_.world->transform())->SetActive(false);
  }

  // The barrels spin while the trigger is pulled with the minigun in hand.
  void MinigunBarrel() {
    // Index 7 needs at least eight entries, and the slot itself may be empty. In either case the
    // scene is built without a barrel.
    if (gm_->WeaponObjects.size() <= kMinigun || !gm_->WeaponObjects[kMinigun]) return;
    GameObject* gun = gm_->WeaponObjects[kMinigun].get();
    auto* spin = Object("MinigunBarrel", gun->transform(), {0, 0, 0.35f})->AddComponent<MinigunBarrelSpinHandler>();
    spin->windUpAcceleration = 1;
    spin->spinSpeed = 1440;
    // The listener is named by a string, so renaming SetSpin in the handler would not be caught by
    // the compiler here. A gun without a Weapon still gets its barrel, but nothing is wired to
    // turn it.
    if (auto* weapon = gun->GetComponent<Weapon>()) weapon->OnFiring.AddPersistentListener(spin, "SetSpin");
  }

  // The layer names must match those given by City::NameLayers. The vehicle camera sees roads 100
  // m further than the on-foot one, and both limits stay inside the 600 far plane set in Rules.
  void DrawDistances() {
    Rules(gm_->TPSCamera.get(), {{"Player", 150}, {"Road", 300}});
    Rules(gm_->VehicleCamera.get(), {{"Player", 150}, {"Road", 400}});
  }
  // Accepts a missing camera object by doing nothing, and adds a Camera when the object has none,
  // so the far plane can be set in either case.
  static void Rules(GameObject* cameraObject, std::vector<LayerRenderLimitData> rules) {
    if (!cameraObject) return;
    auto* cam = cameraObject->GetComponent<Camera>();
    if (!cam) cam = cameraObject->AddComponent<Camera>();
    cam->farClipPlane = 600;
    cameraObject->AddComponent<LimitRenderDistance>()->RenderLimitData = std::move(rules);
  }

  // Hidden on the menus; the play sequence shows them.
  void SleepingProps() {
    GameObject* root = MakeObject(rt_, "UnfreezeManager", ctx_.world);
    auto* manager = root->AddComponent<UnfreezeManager>();
    for (size_t i = 0; i < std::size(kProps); ++i) {
      // kProps holds city coordinates but they are applied as local ones, so the manager's object
      // has to stay at the origin for the props to land on the sidewalks.
      GameObject* prop = Object("UnfreezeRigidbodies" + std::to_string(i), root->transform(), kProps[i]);
      prop->AddComponent<BoxCollider>()->SetSize({0.8f, 1.0f, 0.8f});
      prop->AddComponent<Rigidbody>()->SetMass(25);
      // Even indices become bins and odd ones crates, so each pair in kProps gives one of both.
      prop->AddComponent<Renderer>()->SetSharedMaterial(Material::Get(i % 2 ? "CrateWood" : "BinGreen"));
      prop->AddComponent<SleepingProp>()->Hide();
    }
    // Called after the loop, when all the props already stand under the manager's object.
    manager->PopulateList();
  }

  void Pedestrians() {
    GameObject* group = MakeObject(rt_, "Pedestrians", ctx_.world);
    for (size_t i = 0; i < std::size(kPedestrians); ++i) {
      const Walk& w = kPedestrians[i];
      GameObject* p = Object("Pedestrian" + std::to_string(i), group->transform(), w.from);
      auto* capsule = p->AddComponent<CapsuleCollider>();
      capsule->SetRadius(0.3f);
      capsule->SetHeight(1.75f);
      // Half of the 1.75 height, which puts the capsule's bottom at the object's origin. That is
      // why the route points can be given at floor level.
      capsule->SetCenter({0, 0.875f, 0});
      auto* body = p->AddComponent<Rigidbody>();
      body->SetMass(70);
      // Without this, physics could tip the upright capsule over at the first bump.
      body->SetConstraints(RigidbodyConstraints::FreezeRotation);
      auto* health = p->AddComponent<Health>();
      health->MaxHealth = 30;
      auto* death = p->AddComponent<WalkingPeopleHealth>();
      // Health raises the event and WalkingPeopleHealth answers it. The method is looked up by
      // name, so the string and the method must change together.
      health->OnDeath.AddPersistentListener(death, "Died");
      p->AddComponent<PedestrianWalker>()->Route = {w.from, w.to};
    }
  }

  GameSceneContext& ctx_;
  Runtime& rt_;
  MyGameManager* gm_;
};

}  // namespace

void BuildActors(GameSceneContext& ctx) { ActorsBuilder(ctx).Build(); }

}  // namespace qm
