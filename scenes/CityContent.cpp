// The game scene's streets, buildings, trigger volumes, showrooms, the navigation mesh (baked at
// build time, built here only when the bake is missing or stale) and the traffic lanes, built from
// the city plan.
#include <map>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "game/MyGameManager.h"
#include "scenes/CityLanes.h"
#include "scenes/CityLayout.h"
#include "scenes/CityNavMesh.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

// These numbers are only preferences: a layer that already carries the name is used wherever it
// is.
constexpr int kPlayerLayer = 8;
constexpr int kRoadLayer = 9;

// The layer carrying `name`, naming `preferred` after it when no layer does yet.
int EnsureLayer(const char* name, int preferred) {
  // If "Road" already sits on layer 12, say, 12 is returned and layer 9 is left alone. A negative
  // result means no layer has the name.
  int layer = LayerMask::NameToLayer(name);
  if (layer < 0) {
    // The preferred layer is taken over even when it has another name; the warning is the only
    // trace of that.
    if (!LayerMask::LayerToName(preferred).empty())
      Debug::LogWarning(std::string("City: layer ") + std::to_string(preferred) + " renamed to " + name);
    LayerMask::SetLayerName(preferred, name);
    layer = preferred;
  }
  return layer;
}

// Turns the city plan into scene objects. The plan supplies boxes and volumes, AddBox records each
// box by name, and Lanes looks the roads up in that record. The navigation mesh is fed from the
// plan itself, not from the objects.
class CityBuilder {
 public:
  explicit CityBuilder(GameSceneContext& ctx) : ctx_(ctx), rt_(ctx.rt) {}

  void Build() {
    City::NameLayers();
    // Must be known before the first AddBox, which copies it onto the road surfaces.
    roadLayer_ = City::RoadLayer();
    root_ = MakeObject(rt_, "City", ctx_.world);
    surface_ = MakeObject(rt_, "NavMesh", root_)->AddComponent<NavMeshSurface>();
    City::Plan plan = City::MakePlan();
    // Boxes have to come before Lanes, which would otherwise find no road objects to attach.
    for (const City::Box& b : plan.boxes) AddBox(b, Group(b.group));
    for (const City::Volume& v : plan.volumes) AddVolume(v);
    RespawnPoints();
    Helicopter();
    Showrooms();
    Lanes();
    NavigationMesh(plan);
  }

 private:
  GameObject* Group(const std::string& name) {
    if (name.empty()) return root_;
    // The group object is made the first time its name turns up and shared afterwards. An empty
    // name means the city's root.
    auto [it, added] = groups_.try_emplace(name, nullptr);
    if (added) it->second = MakeObject(rt_, name, root_);
    return it->second;
  }

  GameObject* AddBox(const City::Box& b, GameObject* parent) {
    GameObject* go = MakeObject(rt_, b.name, parent);
    // Places the box in world coordinates, so a solid nested under a volume still stands where the
    // plan says.
    go->transform()->SetPositionAndRotation(b.center, b.rotation);
    go->AddComponent<BoxCollider>()->SetSize(b.size);
    if (City::OnRoadLayer(b.part)) go->layer = roadLayer_;
    // A repeated name would replace the earlier entry, so names that lanes look up must be unique
    // in the plan.
    byName_[b.name] = go;
    return go;
  }

  // Trigger volumes stay out of ray casts (the "Ignore Raycast" layer), so sensor and ground rays
  // see the solid world only.
  void AddVolume(const City::Volume& v) {
    GameObject* go = MakeObject(rt_, v.name, Group(v.group));
    go->tag = v.tag;
    go->layer = Layers::IgnoreRaycast;
    go->transform()->SetPositionAndRotation(v.center, v.rotation);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(v.size);
    box->SetIsTrigger(true);
    // The solids are children of the trigger but don't take its layer, so rays still hit a tree's
    // trunk or a jump ramp.
    for (const City::Box& s : v.solids) AddBox(s, go);
  }

  void RespawnPoints() {
    GameObject* group = Group("RespawnPoints");
    std::vector<Ref<GameObject>> points;
    // The points are created even without a game manager; only the hand-over below depends on one.
    for (size_t i = 0; i < City::kRespawns.size(); ++i)
      points.emplace_back(MakeObject(rt_, "Respawn" + std::to_string(i), group, City::kRespawns[i]));
    if (ctx_.gm) {
      ctx_.gm->Respawn_Objects = std::move(points);
      ctx_.gm->transformForVehicle = {City::kVehicleSpawn, Quaternion::Euler(0, City::kVehicleSpawnYaw, 0)};
    }
  }

  // The parked helicopter on its pad.
  void Helicopter() {
    GameObject* heli = MakeObject(rt_, "DummyHelicopter", Group("Heliport"), City::kHeliPad);
    GameObject* body = MakeObject(rt_, "Body", heli, Vector3(0, 1.3f, -1.0f));
    // The box is 2.6 high around a centre at 1.3, so its underside rests at pad level.
    body->AddComponent<BoxCollider>()->SetSize({2.4f, 2.6f, 11.0f});
    if (ctx_.gm) ctx_.gm->DummyHelicopter = heli;
  }

  // The display objects come with the menus; they stand in the middle of their halls.
  void Showrooms() {
    if (!ctx_.gm) return;
    Place(ctx_.gm->GarageObj, City::kGarageShowroom, "GarageObj");
    Place(ctx_.gm->WeaponStoreObj, City::kStoreShowroom, "WeaponStoreObj");
  }
  static void Place(const Ref<GameObject>& obj, Vector3 where, const char* field) {
    // A missing display object costs a warning and an empty hall, not a failed build.
    if (!obj) {
      Debug::LogWarning(std::string("City: ") + field + " is not set; its showroom stays empty");
      return;
    }
    obj->transform()->SetPositionAndRotation(where, Quaternion::identity());
  }

  void NavigationMesh(const City::Plan& plan) {
    // Source, settings and file must all be set before LoadOrBuildNavMesh, which works from them.
    City::AddWalkableGeometry(plan, surface_->source);
    surface_->settings = City::NavMeshSettings();
    surface_->bakedFile = City::BakedNavMeshFile();
    surface_->LoadOrBuildNavMesh();
  }

  void Lanes() {
    auto* manager = MakeObject(rt_, "TrafficLaneManager", root_)->AddComponent<TrafficLaneManager>();
    City::BuildLanes(manager->Network, [this](const std::string& name) -> GameObject* {
      auto it = byName_.find(name);
      // Gives null for a road with no box in the scene, and BuildLanes passes that on to the
      // network as the road's object.
      return it == byName_.end() ? nullptr : it->second;
    });
  }

  GameSceneContext& ctx_;
  Runtime& rt_;
  int roadLayer_ = kRoadLayer;
  GameObject* root_ = nullptr;
  NavMeshSurface* surface_ = nullptr;
  std::map<std::string, GameObject*> groups_;
  std::unordered_map<std::string, GameObject*> byName_;
};

}  // namespace

// Repeating this changes nothing, because the second call finds both names in place.
void City::NameLayers() {
  EnsureLayer("Player", kPlayerLayer);
  EnsureLayer("Road", kRoadLayer);
}

int City::RoadLayer() { return EnsureLayer("Road", kRoadLayer); }

void BuildCity(GameSceneContext& ctx) { CityBuilder(ctx).Build(); }

}  // namespace qm
