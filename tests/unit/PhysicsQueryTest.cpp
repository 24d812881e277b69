// Ray casts, sphere casts and sphere overlaps: hits, layer masks, trigger handling, the
// ignore-ray layer, mesh colliders and bad input.
#include "engine/physics/PhysicsInternal.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

using testkit::ExpectNear;

// Casts rays and spheres, and overlaps spheres, against scenes whose faces lie at known distances,
// then compares the collider, distance, point and normal with values worked out by hand. Lane lays
// out four boxes that differ in layer and trigger flag, and several tests share it to show which
// of them a query accepts. Later tests move, teleport and destroy objects between queries, so a
// stale entry in the search grid shows up as a wrong name or a missing one. Names stand in for
// objects there, with "-" for a miss.
class PhysicsQueries : public testkit::PhysicsScene {
 protected:
  // Along +z from the origin: a trigger at 5, a box on layer 8 at 10, a box on layer 2 (Ignore
  // Raycast) at 15, a default box at 20.
  void Lane() {
    // Each box is 1 deep, so its near face lies half a metre before its centre: 4.5, 9.5, 14.5 and
    // 19.5. The tests rely on these numbers.
    trigger = Object("Trigger", {0, 0, 5});
    Box(trigger, {2, 2, 1})->SetIsTrigger(true);
    layered = Object("Layered", {0, 0, 10});
    layered->layer = 8;
    Box(layered, {2, 2, 1});
    ignored = Object("Ignored", {0, 0, 15});
    ignored->layer = Layers::IgnoreRaycast;
    Box(ignored, {2, 2, 1});
    plain = Object("Plain", {0, 0, 20});
    Box(plain, {2, 2, 1});
  }
  std::string FirstHit(int mask, QueryTriggerInteraction q, float distance = 100) {
    RaycastHit hit;
    if (!Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, distance, mask, q)) return "-";
    return hit.collider->gameObject()->name;
  }
  // Null until Lane has run, so a test must call it before using them.
  GameObject *trigger = nullptr, *layered = nullptr, *ignored = nullptr, *plain = nullptr;
};

TEST_F(PhysicsQueries, RaycastReportsTheFirstAcceptedHit) {
  Lane();
  RaycastHit hit;
  // The direction has length 2 on purpose: a distance of 9.5 rather than 4.75 shows that it is
  // normalised and that distances are in metres.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, 100, Physics::DefaultRaycastLayers,
                               QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject(), layered);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  ExpectNear(hit.point, {0, 0, 9.5f}, 1e-3f, "point");
  ExpectNear(hit.normal, {0, 0, -1}, 1e-3f, "normal faces the ray");
  // A collider without a body reports no rigidbody and its own transform.
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.transform, layered->transform());

  // Each row changes the mask, trigger rule, global switch or length, and names the first box that
  // should answer. With layer 8 masked out of the default layers the ray skips Layered, passes
  // Ignored because the default mask lacks its layer, and ends at Plain. With AllLayers instead,
  // Ignored answers. A length of 4 stops short of the trigger's face at 4.5.
  struct Case {
    const char* what;
    int mask;
    QueryTriggerInteraction q;
    bool globalTriggers;
    float distance;
    const char* expected;
  } cases[] = {
      {"global default hits triggers", Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, true, 100, "Trigger"},
      {"global default switched off", Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, false, 100, "Layered"},
      {"collide overrides the global", Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide, false, 100, "Trigger"},
      {"ignore overrides the global", Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, true, 100, "Layered"},
      {"masking layer 8 out", Physics::DefaultRaycastLayers & ~(1 << 8), QueryTriggerInteraction::Ignore, true, 100, "Plain"},
      {"every layer reaches Ignore Raycast", Physics::AllLayers & ~(1 << 8), QueryTriggerInteraction::Ignore, true, 100, "Ignored"},
      {"one layer only", 1 << 8, QueryTriggerInteraction::Collide, true, 100, "Layered"},
      {"too short", Physics::AllLayers, QueryTriggerInteraction::Collide, true, 4, "-"},
      {"nothing in the mask", 0, QueryTriggerInteraction::Collide, true, 100, "-"},
  };
  for (const Case& c : cases) {
    // The switch is global, so it is set anew for every row. The last row leaves it on.
    Physics::SetQueriesHitTriggers(c.globalTriggers);
    EXPECT_EQ(FirstHit(c.mask, c.q, c.distance), c.expected) << c.what;
  }
}

TEST_F(PhysicsQueries, BadRaysHitNothing) {
  Lane();
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, -1));
  // NaN compares false with everything, so a plain check for a negative length would let it
  // through.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, std::nanf("")));
  EXPECT_FALSE(Physics::Raycast({std::nanf(""), 0, 0}, {0, 0, 1}, hit));
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, -1, {0, 0, 1}, hit));
  // Same lane, same direction: this hit shows that the misses above come from the bad values and
  // not from an empty scene.
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << "an unlimited ray still hits";
}

TEST_F(PhysicsQueries, RaycastAllIsSortedAndBoundedByTheBuffer) {
  Lane();
  RaycastHit hits[8];
  const int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits, 100, Physics::AllLayers,
                                         QueryTriggerInteraction::Collide);
  // An ASSERT, since the loop reads that many entries of the buffer.
  ASSERT_EQ(n, 4);
  const char* order[] = {"Trigger", "Layered", "Ignored", "Plain"};
  for (int i = 0; i < n; ++i) EXPECT_EQ(hits[i].collider->gameObject()->name, order[i]);
  RaycastHit two[2];
  ASSERT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, two, 100, Physics::AllLayers,
                                     QueryTriggerInteraction::Collide), 2);
  EXPECT_EQ(two[0].collider->gameObject(), trigger) << "a full buffer keeps the nearest hits";
  EXPECT_EQ(two[1].collider->gameObject(), layered);
  // Without an explicit mask the box on the Ignore Raycast layer drops out, leaving the trigger,
  // the layered box and the plain one.
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).size(), 3u);
}

TEST_F(PhysicsQueries, SphereCastFindsWhatARayMissesAndSkipsStartingOverlaps) {
  // The post spans x 0.55 to 1.05 with its near face at z 9.75. A ray along x 0 misses it, but a
  // sphere of radius 1 meets its edge after 9.75 - sqrt(1 - 0.55²), about 8.91, which lies between
  // the two bounds below.
  GameObject* post = Object("Post", {0.8f, 0, 10});
  Box(post, {0.5f, 4, 0.5f});
  GameObject* around = Object("Around", {0, 0, 0});
  Box(around, {1, 1, 1});
  RaycastHit hit;
  // Starts at z 0.6, just past the surrounding box's face at 0.5, so only the post could answer.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0.6f}, {0, 0, 1}, hit, 20)) << "the thin ray passes beside the post";
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 1.0f, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.collider->gameObject(), post) << "the box the sphere starts in is not reported";
  EXPECT_GT(hit.distance, 8.5f);
  EXPECT_LT(hit.distance, 9.75f);
  EXPECT_NEAR(hit.point.z, 9.75f, 0.05f) << "the point lies on the post's near face";
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 1.0f, {0, 0, 1}, hit, 5));
}

TEST_F(PhysicsQueries, OverlapSphereListsEachTouchingColliderOnce) {
  GameObject* a = Object("NearBox", {2.4f, 0, 0});
  Box(a, {1, 1, 1});  // face at 1.9
  GameObject* b = Object("FarBox", {3.2f, 0, 0});
  Box(b, {1, 1, 1});  // face at 2.7
  GameObject* c = Object("Pill", {0, 0, 2.5f});
  auto* cap = c->AddComponent<CapsuleCollider>();
  cap->SetDirection(0);
  // At z 2.5 with this radius the capsule comes within 2.1 of the origin, just inside the query's
  // 2.2.
  cap->SetRadius(0.4f);
  cap->SetHeight(3);
  GameObject* zone = Object("Zone", {-2, 0, 0});
  Box(zone, {1, 1, 1})->SetIsTrigger(true);
  GameObject* body = Object("Body", {0, -3.2f, 0});  // top at -2.7, out of reach
  Box(body, {1, 1, 1});
  GameObject* part = Object("Part", {0, 1.2f, 0}, {}, body->transform());  // top at -1.9
  Box(part, {0.2f, 0.2f, 0.2f});
  // Added after both colliders, so the body has two shapes of which only Part is in reach. The
  // query must judge each shape by itself and not report the whole body.
  body->AddComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* floor = Object("Floor", {0, -0.5f, 0});
  floor->layer = 9;
  floor->AddComponent<MeshCollider>()->SetSharedMesh(CollisionMesh::Quad(10, 10));

  auto names = [](std::span<Collider*> found) {
    std::vector<std::string> v;
    for (Collider* c : found) v.push_back(c->gameObject()->name);
    // Sorted because the test doesn't rely on the order in which overlaps are reported.
    std::sort(v.begin(), v.end());
    return v;
  };
  Collider* buffer[16];
  int n = Physics::OverlapSphereNonAlloc(Vector3::zero(), 2.2f, buffer);
  EXPECT_EQ(names({buffer, size_t(n)}), (std::vector<std::string>{"Floor", "NearBox", "Part", "Pill", "Zone"}));
  // The mask removes the floor on layer 9 and the trigger rule removes the zone, so three of the
  // five remain.
  n = Physics::OverlapSphereNonAlloc(Vector3::zero(), 2.2f, buffer, ~(1 << 9), QueryTriggerInteraction::Ignore);
  EXPECT_EQ(names({buffer, size_t(n)}), (std::vector<std::string>{"NearBox", "Part", "Pill"}));
  // Five colliders touch, but the span has room for two: the result is the number written, not the
  // number found.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc(Vector3::zero(), 2.2f, std::span<Collider*>(buffer, 2)), 2);
  EXPECT_TRUE(Physics::CheckSphere({3.2f, 0, 0}, 0.1f));
  EXPECT_FALSE(Physics::CheckSphere({0, 5, 0}, 1.0f));
}

TEST_F(PhysicsQueries, MeshCollidersAreHitAndCarryBodies) {
  GameObject* road = Object("Road", {0, 0, 0});
  road->AddComponent<MeshCollider>()->SetSharedMesh(CollisionMesh::Quad(20, 20));
  GameObject* ramp = Object("Ramp", {0, 0, 30}, Quaternion::Euler(-20, 0, 0));
  ramp->AddComponent<MeshCollider>()->SetSharedMesh(CollisionMesh::Box({4, 1, 6}));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 10, 4}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject(), road);
  ExpectNear(hit.point, {3, 0, 4}, 1e-3f, "point");
  ExpectNear(hit.normal, {0, 1, 0}, 1e-3f, "normal");
  EXPECT_GE(hit.triangleIndex, 0);
  ASSERT_TRUE(Physics::Raycast({0, 10, 30}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject(), ramp);
  // Tilted by 20 degrees, the top face's normal is about (0, 0.94, -0.34), hence the bounds 0.9
  // and -0.3.
  EXPECT_GT(hit.normal.y, 0.9f);
  EXPECT_LT(hit.normal.z, -0.3f) << "a ramp tilted up towards +z faces back along -z";

  // The quad has no thickness, so a crate resting at half its height shows that a falling body is
  // stopped by a bare surface.
  Rigidbody* crate = BoxBody("Crate", {0, 2, 0});
  Seconds(2);
  EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);

  auto broken = std::make_shared<CollisionMesh>();
  broken->vertices = {{0, 0, 0}, {1, 0, 0}};
  // Index 7 points past the two vertices. The mesh must be reported in the log, which is searched
  // below, instead of being read out of bounds.
  broken->triangles = {0, 1, 7};
  Object("Broken")->AddComponent<MeshCollider>()->SetSharedMesh(broken);
  EXPECT_FALSE(Physics::Raycast({0, 10, -50}, {0, -1, 0}, hit));
  bool logged = false;
  for (auto& line : env.log.lines()) logged = logged || line.text.find("out of range") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(PhysicsQueries, QueriesFindCollidersWhereTheyAreNow) {
  // A small town of statics so the queries have cells to walk.
  for (int i = 0; i < 20; ++i) Box(Object("House" + std::to_string(i), {i * 20.0f, 5, 100}), {8, 10, 8});
  GameObject* sign = Object("Sign", {50, 1, 0});
  Box(sign, {1, 2, 0.2f});
  auto hitName = [](Vector3 from, Vector3 dir, float len) {
    RaycastHit hit;
    return Physics::Raycast(from, dir, hit, len) ? hit.collider->gameObject()->name : std::string("-");
  };
  EXPECT_EQ(hitName({50, 1, -5}, {0, 0, 1}, 10), "Sign") << "found before any step";
  sign->transform()->SetPosition({150, 1, 0});
  // A plain transform write is given a frame before queries are expected to see it, whereas
  // Teleported below needs none.
  Frames(1);
  EXPECT_EQ(hitName({50, 1, -5}, {0, 0, 1}, 10), "-") << "a static collider moved by its transform";
  EXPECT_EQ(hitName({150, 1, -5}, {0, 0, 1}, 10), "Sign");
  sign->transform()->SetPosition({-30, 1, 0});
  world().Teleported(sign);
  EXPECT_EQ(hitName({-30, 1, -5}, {0, 0, 1}, 10), "Sign") << "a teleport shows at once";

  Rigidbody* ball = SphereBody("Ball", {100, 30, 50});
  ball->SetVelocity({20, 0, 0});
  Seconds(1);
  const Vector3 at = ball->transform()->position();
  // 20 m/s for a second takes the ball from x 100 to about 120. This makes sure it has left its
  // start, or the miss expected there would prove nothing.
  ASSERT_GT(at.x, 115.0f);
  EXPECT_EQ(hitName(at + Vector3{0, 5, 0}, {0, -1, 0}, 10), "Ball") << "a falling body, found where it is";
  EXPECT_EQ(hitName({100, 35, 50}, {0, -1, 0}, 10), "-");

  Box(Object("FarAway", {5000, 0, 5000}), {10, 10, 10});
  // The near face is at z 4995, 95 m along a 200 m ray.
  EXPECT_EQ(hitName({5000, 0, 4900}, {0, 0, 1}, 200), "FarAway") << "beyond the town's grid";
  EXPECT_EQ(hitName({-500, 5, 100}, {1, 0, 0}, Mathf::Infinity), "House0") << "a long ray from outside";
  EXPECT_EQ(hitName({1000, 5, 100}, {-1, 0, 0}, Mathf::Infinity), "House19");
  Collider* found[4];
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({5000, 0, 5000}, 1, found), 1);
  RaycastHit hit;
  EXPECT_TRUE(Physics::SphereCast({-500, 5, 100}, 0.5f, {1, 0, 0}, hit, 1000));
  EXPECT_EQ(hit.collider->gameObject()->name, "House0");
  // The house's face is at x -4 and the sphere touches it with its centre 0.5 earlier: 500 - 4 -
  // 0.5 = 495.5.
  EXPECT_NEAR(hit.distance, 500 - 4 - 0.5f, 1e-2f);
}

TEST_F(PhysicsQueries, MovingBodiesAreFoundInEveryCellTheyCrossAndNowhereOnceGone) {
  // Statics from 0 to 400 m size the grid; a column of kinematic cars then drives east through
  // its cells, out beyond its edge, and back, while half of them are destroyed on the way.
  for (int i = 0; i < 21; ++i) Box(Object("House" + std::to_string(i), {i * 20.0f, 5, 200}), {8, 10, 8});
  std::vector<GameObject*> cars;
  for (int i = 0; i < 12; ++i) {
    // Cars 4.5 m long at 9 m spacing leave 4.5 m gaps, so a ray down through one car can't meet
    // its neighbour.
    GameObject* car = Object("Car" + std::to_string(i), {0, 1, i * 9.0f});
    Box(car, {2, 1.5f, 4.5f});
    car->AddComponent<Rigidbody>()->SetIsKinematic(true);
    cars.push_back(car);
  }
  Frames(1);
  const auto& grid = world().impl().grid;
  // Taken once the cars are in the grid, as the mark that all the driving below must not exceed.
  const size_t capacity = grid.nodeCapacity();
  auto hitAt = [](Vector3 at) {
    RaycastHit hit;
    return Physics::Raycast(at + Vector3{0, 10, 0}, {0, -1, 0}, hit, 20) ? hit.collider->gameObject()->name : std::string("-");
  };
  auto drive = [&](float dx, int frames) {
    for (int f = 0; f < frames; ++f) {
      for (GameObject* car : cars)
        if (car) car->transform()->Translate({dx, 0, 0});
      Frames(1);
      for (GameObject* car : cars) {
        if (!car) continue;
        // An ASSERT inside a lambda leaves only the lambda: after a failure the test goes on with
        // the next call.
        ASSERT_EQ(hitAt(car->transform()->position()), car->name) << "frame " << f;
      }
    }
  };
  drive(4.0f, 60);   // into the cells the houses cover
  std::vector<Vector3> gone;
  for (size_t i = 0; i < cars.size(); i += 2) {
    // The position is noted before the car is destroyed, and the slot is nulled afterwards so that
    // drive skips it.
    gone.push_back(cars[i]->transform()->position());
    rt.Destroy(cars[i]);
    cars[i] = nullptr;
  }
  drive(4.0f, 60);   // beyond the grid's edge at 400 m
  ASSERT_GT(cars[1]->transform()->position().x, 450.0f);
  // The survivors go from x 480 back to 186, passing x 240 where the others were destroyed. They
  // keep to their own lanes, so a ray at those spots could only find a stale entry.
  drive(-4.9f, 60);  // and back
  for (Vector3 at : gone) EXPECT_EQ(hitAt(at), "-") << "a destroyed car is no longer found";
  EXPECT_EQ(grid.nodeCapacity(), capacity) << "moving bodies stay within the room reserved for them";
}

TEST_F(PhysicsQueries, LayerNamesHaveTheUsualDefaultsAndCanBeNamed) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
  EXPECT_EQ(LayerMask::LayerToName(5), "UI");
  EXPECT_EQ(LayerMask::NameToLayer("Road"), -1);
  ASSERT_TRUE(LayerMask::SetLayerName(9, "Road"));
  ASSERT_TRUE(LayerMask::SetLayerName(8, "Player"));
  // Layers are bits of a 32-bit mask, so 31 is the highest.
  EXPECT_FALSE(LayerMask::SetLayerName(32, "Nope"));
  // An unknown name adds no bit: 256 | 512 = 768.
  EXPECT_EQ(LayerMask::GetMask({"Player", "Road", "Unknown"}), (1 << 8) | (1 << 9));
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  // Layer names outlive the call that sets them, so they are put back to keep later tests on the
  // defaults.
  LayerMask::ResetLayerNames();
  EXPECT_EQ(LayerMask::NameToLayer("Road"), -1);
}

}  // namespace
}  // namespace qm
