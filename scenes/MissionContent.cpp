// The six mission templates, Mission0 ... Mission5: each holds its enemies Enemy1, Enemy2, ...
// (guards and chasers: the enemy's behaviour, animator, audio source, body capsule, detection box
// and kinematic body on the enemy's own object, health whose death calls EnemyIsDead, the pistol's
// damage, a pistol with its muzzle and flash, a laser sight), the route WayPoints0, WayPoints1, ...
// its enemies walk, and its end point EndPoint.
#include <algorithm>

#include "actors/EnemyBehaviour.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/packages/Damage.h"
#include "engine/packages/Health.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "game/Detection.h"
#include "game/MyGameManager.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

// World places on the sidewalks (the enemies stand and walk there) and on roads (the end points).
struct MissionSpec {
  Vector3 place;                   // the template's own placement
  std::vector<Vector3> enemies;    // world positions
  std::vector<int> chasers;        // which enemies (by number) chase the player; the others guard
  std::vector<Vector3> route;      // world positions, on walkable ground
  Vector3 endPoint;
  Vector3 endSize;
};

const MissionSpec kMissions[] = {
    // 0: a rat hiding by the docks; the way out is the slipway.
    {{-80, 0.15f, -128.5f}, {{-80, 0.15f, -128.5f}}, {}, {{-92, 0.15f, -128.5f}, {-68, 0.15f, -128.5f}},
     {-40, 1.5f, -140}, {10, 3, 8}},
    // 1: two watchers of the warehouse on the north ring.
    {{-80, 0.15f, 128.5f}, {{-80, 0.15f, 128.5f}, {-70, 0.15f, 128.5f}}, {2},
     {{-92, 0.15f, 128.5f}, {-68, 0.15f, 128.5f}}, {-120, 1.5f, 120}, {12, 3, 12}},
    // 2: the courier's robbers on the east ring.
    {{128.5f, 0.15f, 0}, {{128.5f, 0.15f, -8}, {128.5f, 0.15f, 0}, {128.5f, 0.15f, 8}}, {2},
     {{128.5f, 0.15f, -20}, {128.5f, 0.15f, 20}}, {120, 1.5f, -40}, {12, 3, 12}},
    // 3: the stolen shipment by the park.
    {{0, 0.15f, -31.5f}, {{-15, 0.15f, -31.5f}, {-5, 0.15f, -31.5f}, {5, 0.15f, -31.5f}, {15, 0.15f, -31.5f}}, {2, 4},
     {{-25, 0.15f, -31.5f}, {25, 0.15f, -31.5f}}, {0, 1.5f, 40}, {12, 3, 12}},
    // 4: the Vipers on the west ring.
    {{-128.5f, 0.15f, 0},
     {{-128.5f, 0.15f, -16}, {-128.5f, 0.15f, -8}, {-128.5f, 0.15f, 0}, {-128.5f, 0.15f, 8}, {-128.5f, 0.15f, 16}},
     {2, 4},
     {{-128.5f, 0.15f, -25}, {-128.5f, 0.15f, 25}}, {-40, 1.5f, 120}, {12, 3, 12}},
    // 5: the leader's guard on the street west of the heliport.
    {{48.5f, 0.15f, 0},
     {{48.5f, 0.15f, -20}, {48.5f, 0.15f, -12}, {48.5f, 0.15f, -4}, {48.5f, 0.15f, 4}, {48.5f, 0.15f, 12},
      {48.5f, 0.15f, 20}},
     {2, 4, 6},
     {{48.5f, 0.15f, -27}, {48.5f, 0.15f, 27}}, {40, 1.5f, 120}, {12, 3, 12}},
};

GameObject* Child(GameObject& root, const std::string& name, Vector3 world) {
  GameObject* go = Runtime::Current()->CreateGameObject(name, root.transform());
  go->transform()->SetPosition(world);
  return go;
}

GameObject* LocalChild(GameObject& parent, const char* name, Vector3 local, bool active = true) {
  GameObject* go = Runtime::Current()->CreateGameObject(name, parent.transform());
  go->transform()->SetLocalPosition(local);
  go->SetActive(active);
  return go;
}

// The enemy's animation controller: the parameters it drives, and the shoot clip, whose firing
// moment (the shot) comes 0.1 s after its trigger, while the enemy still aims.
void EnemyAnimator(GameObject& enemy) {
  auto* anim = enemy.AddComponent<Animator>();
  anim->AddParameter("EquipPistol", AnimatorControllerParameterType::Bool);
  anim->AddParameter("Forward", AnimatorControllerParameterType::Float);
  anim->AddParameter("Aim", AnimatorControllerParameterType::Bool);
  anim->AddParameter("Shoot", AnimatorControllerParameterType::Trigger);
  anim->AddParameter("Dead", AnimatorControllerParameterType::Bool);
  anim->AddTriggerEvent("Shoot", 0.1f, "ShootBullet");
}

}  // namespace

EnemyBehaviour* BuildMissionEnemy(GameObject& mission, int number, Vector3 at, bool chaser) {
  GameObject* enemy = Child(mission, "Enemy" + std::to_string(number), at);
  auto* body = enemy->AddComponent<CapsuleCollider>();
  body->SetRadius(0.35f);
  body->SetHeight(1.8f);
  body->SetCenter({0, 0.9f, 0});
  auto* detection = enemy->AddComponent<BoxCollider>();
  detection->SetSize({14, 3, 14});
  detection->SetCenter({0, 1.5f, 0});
  detection->SetIsTrigger(true);
  // Kinematic: the enemy moves its colliders itself and nothing pushes it, and physics tracks a body
  // that moves every frame far more cheaply than static colliders that do.
  auto* rb = enemy->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  rb->SetUseGravity(false);
  EnemyAnimator(*enemy);
  enemy->AddComponent<Damage>()->DamageAmount = 8;
  enemy->AddComponent<AudioSource>();
  auto* behaviour = enemy->AddComponent<EnemyBehaviour>();
  enemy->AddComponent<Health>()->OnDeath.AddPersistentListener(behaviour, "EnemyIsDead");
  behaviour->IsThisCop = chaser;
  behaviour->GunShot = AudioClip::Get("GunShot", 0.4f);
  GameObject* pistol = LocalChild(*enemy, "Pistol", {0.3f, 1.25f, 0.35f});
  GameObject* muzzle = LocalChild(*pistol, "BulletSpawner", {0, 0.05f, 0.2f});
  LocalChild(*muzzle, "Flash", {}, false);
  behaviour->BulletSpawner = muzzle;
  behaviour->Laser = LocalChild(*pistol, "Laser", {0, 0.02f, 0.1f}, false);
  return behaviour;
}

namespace {

void BuildMission(GameObject& root, const MissionSpec& m) {
  root.transform()->SetPosition(m.place);
  std::vector<EnemyBehaviour*> enemies;
  for (size_t i = 0; i < m.enemies.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const bool chaser = std::find(m.chasers.begin(), m.chasers.end(), number) != m.chasers.end();
    enemies.push_back(BuildMissionEnemy(root, number, m.enemies[i], chaser));
  }
  std::vector<Ref<GameObject>> route;
  for (size_t i = 0; i < m.route.size(); ++i) route.emplace_back(Child(root, "WayPoints" + std::to_string(i), m.route[i]));
  for (EnemyBehaviour* e : enemies) e->WayPoints = route;
  GameObject* end = Child(root, "EndPoint", m.endPoint);
  end->layer = Layers::IgnoreRaycast;
  auto* box = end->AddComponent<BoxCollider>();
  box->SetSize(m.endSize);
  box->SetIsTrigger(true);
  end->AddComponent<Detection>()->IsThisEndPoint = true;
}

template <int N>
void MissionTemplate(GameObject& root) { BuildMission(root, kMissions[N]); }

const ObjectTemplate kTemplates[] = {
    {"Mission0", MissionTemplate<0>}, {"Mission1", MissionTemplate<1>}, {"Mission2", MissionTemplate<2>},
    {"Mission3", MissionTemplate<3>}, {"Mission4", MissionTemplate<4>}, {"Mission5", MissionTemplate<5>},
};

}  // namespace

void BuildMissions(GameSceneContext& ctx) {
  std::vector<MissionData>& list = ctx.gm->_MissionData;
  for (size_t i = 0; i < list.size() && i < std::size(kTemplates); ++i) list[i].MissionTemplate = &kTemplates[i];
}

}  // namespace qm
