// The city's named objects, tags, trigger volumes, layers and what it hands to the game manager.
#include <gtest/gtest.h>

#include "engine/nav/NavMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "scenes/CityLayout.h"
#include "tests/unit/CityWorld.h"

namespace qm {
namespace {

// These tests read one shared city, so none of them may alter it. The test that drives a body
// builds a city of its own.
class CityScene : public CitySuite {};

// The point is taken into the collider's local space first, so a rotated box is tested along its
// own axes. Points on a face count as inside.
bool InsideBox(const BoxCollider& box, Vector3 world) {
  Vector3 local = box.transform()->InverseTransformPoint(world) - box.center();
  Vector3 h = box.size() * 0.5f;
  return std::fabs(local.x) <= h.x && std::fabs(local.y) <= h.y && std::fabs(local.z) <= h.z;
}

TEST_F(CityScene, TriggerVolumesByTagAndIndex) {
  struct Family {
    const char* tag;
    int count;
  } families[] = {{"Water", 2}, {"Tree", 16}, {"Boundry", 4}, {"Jumper", 3}, {"HeliCol", 1}};
  // Names run from index 0 without gaps, and the name one past the end must be missing: Water0 and
  // Water1 exist, Water2 does not.
  for (const Family& f : families) {
    for (int i = 0; i < f.count; ++i) {
      std::string name = f.tag + std::to_string(i);
      GameObject* go = world().Find(name);
      ASSERT_NE(go, nullptr) << name;
      EXPECT_EQ(go->tag, f.tag) << name;
      auto* box = go->GetComponent<BoxCollider>();
      ASSERT_NE(box, nullptr) << name;
      EXPECT_TRUE(box->isTrigger()) << name;
      // Scenario teleports onto a volume put the object at its position: that must be inside it.
      EXPECT_TRUE(InsideBox(*box, go->transform()->position())) << name;
      // Rays with the default mask skip this layer, which is how RaysSeeTheSolidWorldOnly can
      // reach the sea floor through the water.
      EXPECT_EQ(go->layer, Layers::IgnoreRaycast) << name;
    }
    EXPECT_EQ(world().Find(f.tag + std::to_string(f.count)), nullptr) << f.tag << " has more volumes than expected";
  }
}

TEST_F(CityScene, GameManagerPlacesAndShowrooms) {
  MyGameManager& gm = *world().gm;
  ASSERT_EQ(gm.Respawn_Objects.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    ASSERT_TRUE(gm.Respawn_Objects[i]);
    EXPECT_EQ(gm.Respawn_Objects[i]->name, "Respawn" + std::to_string(i));
    // On a street, so a respawned vehicle lands on the road.
    NavMeshHit hit;
    // The mask holds only the road area's bit, so another walkable surface within the 1 m search
    // does not count.
    EXPECT_TRUE(world().nav().SamplePosition(gm.Respawn_Objects[i]->transform()->position(), hit, 1.0f,
                                             1 << City::kNavAreaRoad))
        << i;
  }
  ASSERT_TRUE(gm.DummyHelicopter);
  EXPECT_EQ(gm.DummyHelicopter->name, "DummyHelicopter");
  EXPECT_TRUE(InsideBox(*world().Find("HeliCol0")->GetComponent<BoxCollider>(), gm.DummyHelicopter->transform()->position()));

  // The own vehicle starts on the garage forecourt, facing the street, reachable by road.
  NavMeshHit hit;
  EXPECT_TRUE(world().nav().SamplePosition(gm.transformForVehicle.position, hit, 1.0f, 1 << City::kNavAreaRoad));
  EXPECT_NEAR(gm.transformForVehicle.rotation.eulerAngles().y, City::kVehicleSpawnYaw, 1e-3f);

  struct Showroom {
    Ref<GameObject> display;
    Vector3 at;
    const char* hall;
  } rooms[] = {{gm.GarageObj, City::kGarageShowroom, "GarageFloor"},
               {gm.WeaponStoreObj, City::kStoreShowroom, "WeaponStoreFloor"}};
  for (const Showroom& r : rooms) {
    ASSERT_TRUE(r.display);
    // CityWorld hands both displays over as bare inactive objects, so a match shows that BuildCity
    // put them in place.
    EXPECT_EQ(r.display->transform()->position(), r.at) << r.hall;
    // Standing on the hall's floor, inside its walls.
    auto* floor = world().Find(r.hall)->GetComponent<BoxCollider>();
    // The display point is at the floor's surface, so it is lowered 5 cm to fall within the
    // floor's collider. The same check keeps it within the floor's edges.
    EXPECT_TRUE(InsideBox(*floor, r.at - Vector3(0, 0.05f, 0))) << r.hall;
  }
}

TEST_F(CityScene, StreetsAreOnTheRoadLayer) {
  int road = LayerMask::NameToLayer("Road");
  // A missing layer name gives a negative number. Stopping here keeps the comparisons below from
  // matching on that.
  ASSERT_GE(road, 0);
  EXPECT_GE(LayerMask::NameToLayer("Player"), 0);
  EXPECT_NE(road, LayerMask::NameToLayer("Player"));
  for (const char* name : {"StreetEW0_1", "StreetNS3_2", "Intersection1_2", "GarageForecourt", "SlipwayRoad", "Slipway"})
    EXPECT_EQ(world().Find(name)->layer, road) << name;
  // The sidewalk shares its street's name prefix but needs a different layer, because rays that
  // look for road must miss it.
  for (const char* name : {"StreetEW0_1_SidewalkN", "Building0", "GroundNorth", "Pier"})
    EXPECT_NE(world().Find(name)->layer, road) << name;
}

TEST_F(CityScene, NamesAreUniqueWhereScenariosUseThem) {
  for (const char* name : {"City", "NavMesh", "TrafficLaneManager", "DummyHelicopter", "Water0", "Tree15", "HeliCol0",
                           "Respawn6", "Jumper2", "Boundry3"}) {
    int n = 0;
    // CityWorld::Find returns the first match and would not notice a duplicate, so the whole
    // object list is counted instead.
    for (const auto& go : world().rt.objects()) n += go->name == name;
    EXPECT_EQ(n, 1) << name;
  }
}

TEST_F(CityScene, RaysSeeTheSolidWorldOnly) {
  struct Case {
    Vector3 from;
    int mask;
    const char* hits;  // name of the object hit, or null for a miss
    float y;
  } cases[] = {
      {{0, 50, -120}, Physics::DefaultRaycastLayers, "StreetEW0_1", City::kRoadTop},
      {{0, 50, -120}, LayerMask::GetMask({"Road"}), "StreetEW0_1", City::kRoadTop},
      {{0, 50, -128.5f}, LayerMask::GetMask({"Road"}), nullptr, 0},  // a sidewalk is not road
      // The sea's water volume lets rays through to the sea floor.
      {{0, 50, -170}, Physics::DefaultRaycastLayers, "SeaFloor", City::kSeaFloorY},
      {{0, 50, 0}, Physics::DefaultRaycastLayers, "PondFloor", City::kParkPond.y},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    // The ray starts at y = 50 and reaches 100 down, to y = -50. The hit is read only after the
    // result is checked, as a miss has no collider to name.
    bool got = Physics::Raycast(c.from, Vector3::down(), hit, 100, c.mask);
    ASSERT_EQ(got, c.hits != nullptr) << c.from.x << "," << c.from.z;
    if (!got) continue;
    EXPECT_EQ(hit.collider->gameObject()->name, c.hits);
    EXPECT_NEAR(hit.point.y, c.y, 1e-3f);
  }
}

// Records the trigger volumes its object enters.
class VolumeLog : public Component {
  QM_COMPONENT(VolumeLog)
 public:
  // Names are kept in order of entry, so the front one is the first volume touched.
  std::vector<std::string> entered;
  void OnTriggerEnter(Collider* c) override { entered.push_back(c->gameObject()->name); }
};

TEST(CityPhysics, ABodyDrivenOffTheQuayFallsIntoTheSea) {
  CityWorld city;
  GameObject* car = city.rt.CreateGameObject("TestCar");
  car->transform()->SetPosition({10, 1.0f, -140});
  car->AddComponent<SphereCollider>()->SetRadius(0.8f);
  auto* body = car->AddComponent<Rigidbody>();
  body->SetMass(1200);
  body->SetVelocity({0, 0, -12});  // southwards across the quay, over its edge
  auto* log = car->AddComponent<VolumeLog>();
  // At 1/60 s a frame this is two seconds, enough for up to 24 m from z = -140 at the starting
  // speed of 12.
  for (int i = 0; i < 120; ++i) city.rt.RunFrame();
  EXPECT_LT(car->transform()->position().z, City::kQuayEdgeZ);
  EXPECT_LT(car->transform()->position().y, City::kWaterTopY);
  ASSERT_FALSE(log->entered.empty());
  EXPECT_EQ(log->entered.front(), "Water0");
}

TEST(CityWithoutGameManager, StillBuildsItsWorld) {
  // Declared before the runtime so that it is destroyed after it, and the layer names are reset
  // last.
  LayerNamesRestorer restoreLayers;
  Environment env;
  Runtime rt(env);
  rt.RegisterScene({1, "GameScene", [](Runtime& r) {
                      // Unlike in CityWorld, gm stays unset in this context, so BuildCity must
                      // cope without respawn points or showrooms to hand over.
                      GameSceneContext ctx{r};
                      ctx.world = MakeObject(r, "World", nullptr);
                      BuildCity(ctx);  // no game manager at all
                    }});
  rt.LoadSceneImmediately(1);
  EXPECT_NE(rt.Find("TrafficLaneManager"), nullptr);
  EXPECT_NE(NavMesh::active(), nullptr);
}

}  // namespace
}  // namespace qm
