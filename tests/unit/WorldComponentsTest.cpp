// Draw-distance rules, the sleeping props' manager and the pedestrians' death handler.
#include <gtest/gtest.h>

#include "actors/LimitRenderDistance.h"
#include "actors/UnfreezeManager.h"
#include "actors/WalkingPeopleHealth.h"
#include "engine/packages/Health.h"
#include "engine/packages/PedestrianWalker.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "tests/unit/ActorsTestKit.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

using testkit::Read;

// Checks scene components by building small object trees in code, letting them run and reading
// back what they did to cameras, renderers, colliders and bodies. The order of setup matters:
// where a component acts on waking, it is put on an inactive object, given its data and only then
// activated. The draw-distance fixture also names two layers in a table that outlives the test, so
// its destructor resets the names. Destroyed objects are given a frame before the tests look at
// what is left.
class DrawDistanceTest : public testkit::ActorScene {
 protected:
  DrawDistanceTest() {
    LayerMask::SetLayerName(8, "Player");
    LayerMask::SetLayerName(9, "Road");
  }
  ~DrawDistanceTest() override { LayerMask::ResetLayerNames(); }

  // Builds the object inactive, so that the rules are in place when activation makes the component
  // apply them. With withCamera false it returns null and the component sits on an object that has
  // no camera.
  Camera* CameraWithRules(std::vector<LayerRenderLimitData> rules, bool withCamera = true) {
    GameObject* go = Dormant("TPSCamera");
    Camera* cam = withCamera ? go->AddComponent<Camera>() : nullptr;
    go->AddComponent<LimitRenderDistance>()->RenderLimitData = std::move(rules);
    go->SetActive(true);
    return cam;
  }
  // Matches any part of a line, so the expected text need not be the whole message.
  bool Logged(const std::string& text) const {
    for (const LogLine& l : env.log.lines())
      if (l.text.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DrawDistanceTest, RulesSetTheirLayersALaterRuleWinsAndUnknownNamesAreSkipped) {
  struct Case {
    // The numbers after the rules are the distances expected once these have run in order: in the
    // second row Player goes from 150 to 120, in the fourth a later 0 wipes out Road's 300. The
    // last number is for layers that no rule names.
    std::vector<LayerRenderLimitData> rules;
    float player, road, water, other;
  };
  const Case cases[] = {
      {{{"Player", 150}, {"Road", 300}}, 150, 300, 0, 0},
      {{{"Player", 150}, {"Road", 300}, {"Player", 120}}, 120, 300, 0, 0},
      {{{"Nowhere", 50}, {"Road", 300}, {"", 70}}, 0, 300, 0, 0},
      {{{"Water", 40}, {"Road", 300}, {"Road", 0}}, 0, 0, 40, 0},
      {{}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Camera* cam = CameraWithRules(c.rules);
    const std::vector<float>& d = cam->layerCullDistances();
    ASSERT_EQ(d.size(), 32u);
    EXPECT_EQ(d[8], c.player);
    EXPECT_EQ(d[9], c.road);
    EXPECT_EQ(d[Layers::Water], c.water);
    for (int layer : {0, 1, 2, 5, 10, 31}) EXPECT_EQ(d[static_cast<size_t>(layer)], c.other) << "layer " << layer;
  }
}

TEST_F(DrawDistanceTest, AnEmptyListClearsEarlierDistancesAndNoCameraIsLoggedAndChangesNothing) {
  GameObject* go = Dormant("MainCamera");
  auto* cam = go->AddComponent<Camera>();
  // 75 on every layer differs from the 0 the component writes, so the check can tell cleared
  // distances from untouched ones.
  std::vector<float> before(32, 75.0f);
  cam->SetLayerCullDistances(before);
  go->AddComponent<LimitRenderDistance>();
  go->SetActive(true);
  EXPECT_EQ(cam->layerCullDistances(), std::vector<float>(32, 0.0f));

  // A bystander camera: a component without its own must not reach for another one in the scene.
  Camera* other = rt.CreateGameObject("OtherCamera")->AddComponent<Camera>();
  other->SetLayerCullDistances(before);
  CameraWithRules({{"Player", 10}}, false);
  EXPECT_TRUE(Logged("LimitRenderDistance was not attached to a camera!"));
  EXPECT_EQ(other->layerCullDistances(), before);
  Frames(2);
}

class UnfreezeManagerTest : public testkit::ActorScene {
 protected:
  // The renderer sits on a child, so hiding a prop has to search below it and not just look at the
  // prop's own object.
  SleepingProp* Prop(const std::string& name, GameObject* parent) {
    GameObject* go = rt.CreateGameObject(name, parent->transform());
    go->AddComponent<Rigidbody>();
    rt.CreateGameObject("Model", go->transform())->AddComponent<Renderer>();
    return go->AddComponent<SleepingProp>();
  }
  // Passing true finds the renderer on inactive objects too, so the answer depends on its enabled
  // flag alone. The prop must have a renderer, as Prop gives it.
  static bool Shown(SleepingProp* p) { return p->GetComponentInChildren<Renderer>(true)->enabled(); }
};

TEST_F(UnfreezeManagerTest, PopulateListTakesActivePropsBelowAndShowHideReachEveryListedProp) {
  GameObject* root = rt.CreateGameObject("UnfreezeManager");
  auto* manager = root->AddComponent<UnfreezeManager>();
  EXPECT_EQ(UnfreezeManager::Instance, manager);
  // Four props for four cases: right below the manager, one level deeper, below it but inactive,
  // and under another root. Only the first two may be listed, in this order.
  SleepingProp* a = Prop("UnfreezeRigidbodies0", root);
  GameObject* street = rt.CreateGameObject("Street", root->transform());
  SleepingProp* b = Prop("UnfreezeRigidbodies1", street);
  SleepingProp* hidden = Prop("Stored", root);
  // Has to come before PopulateList, which picks the props by their state at the time of the call.
  hidden->gameObject()->SetActive(false);
  SleepingProp* outside = Prop("Elsewhere", rt.CreateGameObject("Park"));

  manager->PopulateList();
  EXPECT_EQ(Read(manager, "UnfreezeRigidbodies"), "#2");
  EXPECT_EQ(Read(manager, "UnfreezeRigidbodies[0]"), "UnfreezeRigidbodies0");
  EXPECT_EQ(Read(manager, "UnfreezeRigidbodies[1]"), "UnfreezeRigidbodies1");

  manager->HideAllPhysicalObjects();
  EXPECT_FALSE(Shown(a));
  EXPECT_FALSE(Shown(b));
  EXPECT_TRUE(Shown(outside));
  // A prop destroyed since the list was made is passed over.
  Destroy(a->gameObject());
  Frames(1);
  manager->ShowAllPhysicalObjects();
  EXPECT_TRUE(Shown(b));

  Destroy(root);
  Frames(1);
  EXPECT_EQ(UnfreezeManager::Instance, nullptr);
}

class PedestrianTest : public testkit::ActorScene {};

TEST_F(PedestrianTest, DiedShrinksTheCapsuleAndFreezesTheBodyTwiceTheSame) {
  GameObject* go = rt.CreateGameObject("Pedestrian0");
  auto* capsule = go->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.3f);
  capsule->SetHeight(1.8f);
  capsule->SetCenter({0, 0.9f, 0});
  auto* body = go->AddComponent<Rigidbody>();
  auto* people = go->AddComponent<WalkingPeopleHealth>();
  people->GetDamages();
  EXPECT_FALSE(body->isKinematic());
  // The second round shows that a repeated death changes nothing more: the radius goes from 0.3 to
  // 0.1 and stays there, which a relative shrink would not do.
  for (int i = 0; i < 2; ++i) {
    std::string error;
    // Called by name, the way the walking test hooks Died up to the OnDeath event.
    ASSERT_TRUE(rt.CallEntryPoint(people, "Died", {}, &error)) << error;
    EXPECT_FLOAT_EQ(capsule->radius(), 0.1f);
    EXPECT_FLOAT_EQ(capsule->height(), 0.1f);
    EXPECT_EQ(capsule->center(), (Vector3{0, 0.9f, 0}));
    EXPECT_TRUE(body->isKinematic());
    Frames(3);
  }

  // A pedestrian built without a body is reported and the game goes on.
  auto* bare = rt.CreateGameObject("Pedestrian1")->AddComponent<WalkingPeopleHealth>();
  bare->Died();
  Frames(1);
}

class PedestrianWalkTest : public testkit::PhysicsScene {};

TEST_F(PedestrianWalkTest, WalksItsRouteBackAndForthAndLiesStillOnceDead) {
  Ground();
  GameObject* go = Object("Pedestrian0", {0, 0.05f, 0});
  // Inactive until the listener and the route are set, so that the components wake on a finished
  // pedestrian.
  go->SetActive(false);
  auto* capsule = go->AddComponent<CapsuleCollider>();
  capsule->SetRadius(0.3f);
  capsule->SetHeight(1.75f);
  capsule->SetCenter({0, 0.875f, 0});
  auto* body = go->AddComponent<Rigidbody>();
  body->SetMass(70);
  // Keeps contacts from tipping the capsule over while it walks.
  body->SetConstraints(RigidbodyConstraints::FreezeRotation);
  auto* health = go->AddComponent<Health>();
  auto* death = go->AddComponent<WalkingPeopleHealth>();
  health->OnDeath.AddPersistentListener(death, "Died");
  auto* walker = go->AddComponent<PedestrianWalker>();
  walker->Route = {{0, 0, 0}, {0, 0, 5}};
  go->SetActive(true);

  Seconds(2);
  // 2 s at 1.3 m/s make 2.6 m; less the 0.4 m that leaves 2.2 m, give or take 0.35 m.
  EXPECT_NEAR(body->position().z, 1.3f * 2 - 0.4f, 0.35f) << "about 1.3 m/s towards the far end";
  EXPECT_NEAR(body->position().x, 0, 0.01f);
  EXPECT_NEAR(go->transform()->forward().z, 1, 1e-3f) << "facing where it goes";
  Seconds(4);
  // The 5 m leg takes about 4 s, so after 6 s the walker is on its way back to point 0 and its z
  // speed is negative.
  EXPECT_EQ(walker->NextPoint, 0) << "turned back at the far end";
  EXPECT_LT(body->velocity().z, -1);

  health->TakeDamage(1000);
  // No frame runs between the blow and this check, so the death event has to reach Died within
  // TakeDamage.
  EXPECT_TRUE(body->isKinematic());
  const Vector3 fell = body->position();
  Seconds(1);
  testkit::ExpectNear(body->position(), fell, 1e-4f, "the dead lie still");
}

}  // namespace
}  // namespace qm
