// A test fixture: the city built the way the game scene builds it, with stand-ins for the objects
// the menus create before it (the game manager and the two showroom displays).
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/Layers.h"
#include "game/MyGameManager.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

// The layer names are project-wide; building the city names "Player" and "Road". Tests put the
// table back as a fresh program has it, so later tests see what they would see alone.
struct LayerNamesRestorer {
  ~LayerNamesRestorer() { LayerMask::ResetLayerNames(); }
};

struct CityWorld {
  LayerNamesRestorer restoreLayers;  // first member: runs after the runtime is gone
  Environment env;
  Runtime rt{env};
  MyGameManager* gm = nullptr;

  explicit CityWorld(bool withTraffic = false) {
    rt.RegisterScene({1, "GameScene", [this, withTraffic](Runtime& r) {
                        GameSceneContext ctx{r};
                        ctx.world = MakeObject(r, "World", nullptr);
                        // Inactive, so the game manager's own lifecycle stays out of these tests.
                        GameObject* holder = MakeObject(r, "MyGameManager", nullptr, false);
                        gm = holder->AddComponent<MyGameManager>();
                        gm->GarageObj = MakeObject(r, "GarageObj", nullptr, false);
                        gm->WeaponStoreObj = MakeObject(r, "WeaponStoreObj", nullptr, false);
                        ctx.gm = gm;
                        BuildCity(ctx);
                        if (withTraffic) BuildTraffic(ctx);
                      }});
    rt.LoadSceneImmediately(1);
  }

  GameObject* Find(const std::string& name) const {
    for (const auto& go : rt.objects())
      if (go->name == name) return go.get();
    return nullptr;
  }
  NavMeshData& nav() const { return Find("NavMesh")->GetComponent<NavMeshSurface>()->data(); }
  const LaneNetwork& lanes() const { return Find("TrafficLaneManager")->GetComponent<TrafficLaneManager>()->Network; }
};

// One city for a whole test suite: building it is the slow part.
class CitySuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { world_ = new CityWorld; }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }
  static CityWorld& world() { return *world_; }

 private:
  static inline CityWorld* world_ = nullptr;
};

}  // namespace qm
