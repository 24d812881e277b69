// Contact and trigger events: enter, stay and exit with contact points and relative velocity,
// delivery to child colliders' objects and their body's object, the layer matrix, teleports, poses
// written every step, and callbacks that destroy or deactivate what they touch.
#include <algorithm>

#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

using testkit::ContactLog;
using testkit::ExpectNear;

// Sets up small scenes, advances them frame by frame and checks what each object was told about
// its contacts. Where events matter, ContactLog components are attached before the frames that
// raise them, and their entries are then counted by event name. Counts add up over a whole test,
// so a fresh start within one needs Clear. Two helper components act from inside callbacks: one
// removes whatever enters its trigger, the other rewrites a rotation in FixedUpdate. Tests about
// ignored collider pairs and disabled colliders read resting heights and ray casts instead of
// logs.
class PhysicsContacts : public testkit::PhysicsScene {};

TEST_F(PhysicsContacts, CollisionEnterCarriesTheImpactVelocityAndNormalsOnBothSides) {
  GameObject* ground = Ground();
  auto* groundLog = ground->AddComponent<ContactLog>();
  // Such a ball rests with its centre at 0.5, so it starts 0.1 above contact. At 10 m/s it closes
  // that gap in 0.01 s, before gravity can add much speed.
  Rigidbody* ball = SphereBody("Ball", {0, 0.6f, 0});
  auto* ballLog = ball->gameObject()->AddComponent<ContactLog>();
  ball->SetVelocity({0, -10, 0});
  Frames(3);
  // These must be ASSERTs: front() below is undefined on an empty log.
  ASSERT_EQ(ballLog->Count("CollisionEnter"), 1);
  ASSERT_EQ(groundLog->Count("CollisionEnter"), 1);
  const auto& hitBall = ballLog->entries.front();
  EXPECT_EQ(hitBall.other, "Ground");
  EXPECT_GE(hitBall.contacts, 1);
  // The velocity is the other party's minus one's own: 0 - (-10) = 10 here, and -10 in the
  // ground's entry. The tolerance of 0.5 leaves room for the speed gravity adds before the hit.
  EXPECT_NEAR(hitBall.relativeVelocity.y, 10.0f, 0.5f) << "the ground seen from the falling ball closes at 10";
  ExpectNear(hitBall.normal, {0, 1, 0}, 1e-3f, "normal points from the ground to the ball");
  const auto& hitGround = groundLog->entries.front();
  EXPECT_NEAR(hitGround.relativeVelocity.y, -10.0f, 0.5f);
  ExpectNear(hitGround.normal, {0, -1, 0}, 1e-3f, "and from the ball to the ground");
  EXPECT_EQ(hitGround.otherObject, ball->gameObject());

  Seconds(0.5f);
  EXPECT_GT(ballLog->Count("CollisionStay"), 0);
  EXPECT_EQ(ballLog->Count("CollisionExit"), 0);
  ball->SetVelocity({0, 8, 0});
  // At 8 m/s upwards the ball is still rising after 0.3 s, so it can't land again and blur the
  // count of exits.
  Seconds(0.3f);
  EXPECT_EQ(ballLog->Count("CollisionExit"), 1);
  EXPECT_EQ(groundLog->Count("CollisionExit"), 1);
}

TEST_F(PhysicsContacts, ChildCollidersReportToTheirObjectAndTheirBodysObject) {
  Ground();
  GameObject* car = Object("Car", {0, 0.6f, 0});
  auto* body = car->AddComponent<Rigidbody>();
  GameObject* bumper = Object("Bumper", {0, 0, 0}, {}, car->transform());
  Box(bumper, {1, 1, 1});
  auto* carLog = car->AddComponent<ContactLog>();
  auto* bumperLog = bumper->AddComponent<ContactLog>();
  Frames(1);
  EXPECT_EQ(bumper->GetComponent<BoxCollider>()->attachedRigidbody(), body);
  body->SetVelocity({0, -5, 0});
  Frames(3);
  // The car has no collider of its own, so its event can only have come through the body that the
  // bumper's collider is attached to.
  EXPECT_EQ(carLog->Count("CollisionEnter"), 1);
  EXPECT_EQ(bumperLog->Count("CollisionEnter"), 1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject(), bumper);
  EXPECT_EQ(hit.rigidbody, body);
  // For a collider under a body, the hit's transform is the body's, while the collider still names
  // the child.
  EXPECT_EQ(hit.transform, car->transform());

  // Turned into a trigger, the only collider no longer holds the body up.
  bumper->GetComponent<BoxCollider>()->SetIsTrigger(true);
  Frames(2);
  EXPECT_EQ(carLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(bumperLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(bumperLog->Count("CollisionExit"), 1) << "the touch as solids ends";
  Seconds(1);
  // A second of free fall covers about 4.9 m, so -1 is a loose bound that a body still resting on
  // the ground can't meet.
  EXPECT_LT(car->transform()->position().y, -1.0f);
}

TEST_F(PhysicsContacts, TriggersReportEnterAndExitAsABodyPassesAndWhenTeleported) {
  GameObject* zone = Object("Water0", {0, 0, 10});
  Box(zone, {4, 4, 4})->SetIsTrigger(true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* walker = Object("Walker", {0, 0, 0});
  Box(walker, {0.5f, 2, 0.5f});
  auto* rb = walker->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  auto* walkerLog = walker->AddComponent<ContactLog>();
  // The zone spans z 8 to 12 and the walker is 0.5 deep, so they overlap from 7.75 to 12.25. In
  // steps of 0.2 that is i = 39 (7.8) to i = 61 (12.2), which gives far more than the 5 stays
  // asked for below, and the walk ends well clear at 19.8.
  for (int i = 0; i < 100; ++i) {
    walker->transform()->SetPosition({0, 0, i * 0.2f});
    Frames(1);
  }
  EXPECT_EQ(walkerLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(walkerLog->Count("TriggerExit"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerExit"), 1);
  EXPECT_GT(walkerLog->Count("TriggerStay"), 5);
  EXPECT_EQ(walkerLog->entries.front().other, "Water0");

  walkerLog->Clear();
  walker->transform()->SetPosition({0, 0, 10});
  // Called after the position is written, so that the world takes up the new pose. The contact
  // itself is still left to the next step.
  world().Teleported(walker);
  EXPECT_EQ(walkerLog->Count("TriggerEnter"), 0) << "raised by the next step, not by the teleport";
  Frames(1);
  EXPECT_EQ(walkerLog->Count("TriggerEnter"), 1);
  walker->transform()->SetPosition({0, 0, 50});
  world().Teleported(walker);
  Frames(1);
  EXPECT_EQ(walkerLog->Count("TriggerExit"), 1);
}

TEST_F(PhysicsContacts, StaticAndKinematicPairsRaiseNothingButTriggersOfKinematicBodiesDo) {
  GameObject* ground = Ground();
  auto* groundLog = ground->AddComponent<ContactLog>();
  GameObject* wall = Object("StaticTrigger", {0, 0, 0});
  Box(wall, {2, 2, 2})->SetIsTrigger(true);
  // The box reaches from y -0.1 to 0.9, so it already cuts into the floor, yet a kinematic body
  // against a static collider must stay silent. At x 5 it is clear of the trigger, which ends at x
  // 1.
  GameObject* rail = Object("RailCar", {5, 0.4f, 0});
  Box(rail, {1, 1, 1});
  rail->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* railLog = rail->AddComponent<ContactLog>();
  Frames(5);
  EXPECT_TRUE(groundLog->entries.empty()) << "a static trigger in a static floor, a kinematic box on it";
  EXPECT_TRUE(railLog->entries.empty());
  // Still sunk in the floor but now inside the trigger too: only the trigger pair may report.
  rail->transform()->SetPosition({0, 0.4f, 0});
  Frames(1);
  EXPECT_EQ(railLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(groundLog->Count("CollisionEnter"), 0);
}

TEST_F(PhysicsContacts, IgnoredLayersPassThroughEachOther) {
  GameObject* ground = Ground();
  ground->layer = 9;
  Rigidbody* ghost = SphereBody("Ghost", {0, 2, 0});
  ghost->gameObject()->layer = 8;
  auto* log = ghost->gameObject()->AddComponent<ContactLog>();
  Physics::IgnoreLayerCollision(8, 9);
  // Set as (8, 9) and read as (9, 8): the matrix is symmetric.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  Seconds(1.5f);
  EXPECT_LT(ghost->transform()->position().y, -2.0f);
  EXPECT_TRUE(log->entries.empty());
  Physics::IgnoreLayerCollision(8, 9, false);
  ghost->transform()->SetPosition({0, 2, 0});
  // The log is still empty here, so the single enter counted below belongs to the landing after
  // the layers collide again.
  world().Teleported(ghost->gameObject());
  Seconds(1.5f);
  EXPECT_NEAR(ghost->transform()->position().y, 0.5f, 0.05f) << "back on the floor";
  EXPECT_EQ(log->Count("CollisionEnter"), 1);
}

TEST_F(PhysicsContacts, IgnoredColliderPairsPassThroughEachOther) {
  Ground();
  GameObject* plate = Object("Plate", {0, 1, 0});
  // The plate's top is at 1.1, so a ball of radius 0.5 rests on it at 1.6. Both balls start above
  // the plate, 2 m apart, and only the ignored pair tells them apart.
  BoxCollider* plateCol = Box(plate, {4, 0.2f, 4});
  Rigidbody* a = SphereBody("A", {-1, 2, 0});
  Rigidbody* b = SphereBody("B", {1, 2, 0});
  Physics::IgnoreCollision(a->GetComponent<SphereCollider>(), plateCol);
  Seconds(1.5f);
  EXPECT_NEAR(a->transform()->position().y, 0.5f, 0.05f) << "through the plate onto the ground";
  EXPECT_NEAR(b->transform()->position().y, 1.6f, 0.05f) << "resting on the plate";
}

// Deactivates or destroys the other party from inside the callback.
class Wrecker : public Component {
  QM_COMPONENT(Wrecker)
 public:
  bool destroy = false;
  int enters = 0;
  void OnTriggerEnter(Collider* other) override {
    ++enters;
    // Runs while the other visitors' events from the same step may still be waiting, so delivery
    // has to survive an object vanishing halfway through.
    if (destroy) Destroy(other->gameObject());
    else other->gameObject()->SetActive(false);
  }
};

TEST_F(PhysicsContacts, CallbacksMayDeactivateOrDestroyWhatTheyTouch) {
  for (bool destroy : {false, true}) {
    GameObject* zone = Object("Zone", {0, 0, 0});
    Box(zone, {3, 3, 3})->SetIsTrigger(true);
    auto* wrecker = zone->AddComponent<Wrecker>();
    wrecker->destroy = destroy;
    auto* zoneLog = zone->AddComponent<ContactLog>();
    // Ref turns null once its object is destroyed, which lets the loop below tell a destroyed
    // visitor from an inactive one. A raw pointer would dangle.
    std::vector<Ref<GameObject>> visitors;
    for (int i = 0; i < 3; ++i) {
      // The visitors sit at x -0.5, 0 and 0.5 with radius 0.2, leaving gaps of 0.1: they touch the
      // zone but not each other.
      Rigidbody* rb = SphereBody("Visitor" + std::to_string(i), {float(i) * 0.5f - 0.5f, 0, 0}, 0.2f);
      rb->SetUseGravity(false);
      rb->gameObject()->AddComponent<ContactLog>();
      visitors.push_back(rb->gameObject());
    }
    Frames(3);
    // Exactly three: no visitor is skipped because an earlier one vanished, and none enters twice.
    EXPECT_EQ(wrecker->enters, 3);
    for (GameObject* v : visitors) {
      EXPECT_EQ(v == nullptr, destroy);
      if (destroy) continue;
      EXPECT_FALSE(v->activeInHierarchy());
      EXPECT_EQ(v->GetComponent<ContactLog>()->Count("TriggerExit"), 0) << "an inactive object hears nothing";
    }
    // The zone hears the visitors leave once they are gone from the world.
    EXPECT_EQ(zoneLog->Count("TriggerExit"), destroy ? 0 : 3);
    Destroy(zone);
    for (GameObject* v : visitors) Destroy(v);  // null for the destroyed ones
    Frames(2);
    // The second pass reuses the same place, so a collider left over from the first would spoil
    // its counts.
    EXPECT_TRUE(world().colliders().empty());
  }
}

// Writes its object's rotation every physics step, as a flight model setting its own tilt does.
class RotationWriter : public Component {
  QM_COMPONENT(RotationWriter)
 public:
  enum class Mode { Same, Level, Rocking };
  Mode mode = Mode::Same;
  void FixedUpdate() override {
    Transform* t = transform();
    if (mode == Mode::Same) t->SetRotation(t->rotation());
    if (mode == Mode::Level) t->SetRotation(Quaternion::Euler(0, t->eulerAngles().y, 0));
    // Odd steps write 0.01 degrees and even steps 0, so the pose differs at every step. The
    // counter advances in this mode only.
    if (mode == Mode::Rocking) t->SetRotation(Quaternion::Euler(++steps % 2 ? 0.01f : 0.0f, 0, 0));
  }

 private:
  int steps = 0;
};

TEST_F(PhysicsContacts, ABodyWhoseRotationIsWrittenEveryStepRestsInSteadyContact) {
  struct Case {
    const char* what;
    RotationWriter::Mode mode;
  } cases[] = {{"the rotation it has", RotationWriter::Mode::Same},
               {"level, whatever tilt the step gave it", RotationWriter::Mode::Level},
               {"rocking by 0.01 degrees", RotationWriter::Mode::Rocking}};
  for (const Case& c : cases) {
    GameObject* ground = Ground();
    // A flat body with its centre of mass high and to one side, as a helicopter's is.
    GameObject* go = Object("Skid", {0, 0.05f, 0});
    Box(go, {2, 0.4f, 4}, {0, 0.2f, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(100);
    // One metre up and one metre back, still above the 4 m long base, so the body leans its weight
    // on one end without tipping over.
    rb->SetCenterOfMass({0, 1, -1});
    go->AddComponent<RotationWriter>()->mode = c.mode;
    auto* log = go->AddComponent<ContactLog>();
    Seconds(1);
    // The first second lets the body drop its 0.05 m and settle. Clearing discards the landing, so
    // any later enter or exit is a flicker.
    log->Clear();
    // The box's underside lies at the object's own height, so y below 0 is depth in the ground.
    // Starting from 0 records only sinking.
    float lowest = 0;
    for (int i = 0; i < 300; ++i) {
      Frames(1);
      lowest = std::min(lowest, go->transform()->position().y);
    }
    EXPECT_EQ(log->Count("CollisionExit"), 0) << c.what;
    EXPECT_EQ(log->Count("CollisionEnter"), 0) << c.what;
    EXPECT_GT(lowest, -1e-3f) << c.what << ": it does not sink";
    // Lifted clear by a write, it leaves the ground at that step.
    go->transform()->SetPosition({0, 0.05f, 0});
    Frames(1);
    EXPECT_EQ(log->Count("CollisionExit"), 1) << c.what;
    Destroy(ground);
    Destroy(go);
    Frames(1);
  }
}

TEST_F(PhysicsContacts, DisabledCollidersLeaveTheWorldAndComeBack) {
  GameObject* box = Object("Box", {0, 0, 5});
  BoxCollider* col = Box(box, {1, 1, 1});
  // The box's near face is at 4.5, well within the 10 m. No frame runs between the toggles below,
  // so enabling and activation must reach queries at once; only Destroy is given a frame first.
  auto hits = [] { return Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f); };
  EXPECT_TRUE(hits());
  col->SetEnabled(false);
  EXPECT_FALSE(hits());
  col->SetEnabled(true);
  EXPECT_TRUE(hits());
  box->SetActive(false);
  EXPECT_FALSE(hits());
  box->SetActive(true);
  EXPECT_TRUE(hits());
  Destroy(box);
  Frames(1);
  EXPECT_FALSE(hits());
}

}  // namespace
}  // namespace qm
