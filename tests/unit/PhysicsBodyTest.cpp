// Rigid-body semantics: drag, force modes, torque about own axes, explosions, kinematic bodies,
// constraints, centre of mass, sleeping and teleports.
#include <functional>
#include <string>

#include "engine/physics/PhysicsInternal.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

using testkit::ExpectNear;

class PhysicsBody : public testkit::PhysicsScene {};

TEST_F(PhysicsBody, DragFollowsTheEngineModelNotBulletDamping) {
  Rigidbody* rb = SphereBody("Ball", {0, 10, 0});
  rb->SetUseGravity(false);
  rb->SetDrag(2.0f);
  rb->SetAngularDrag(0.5f);
  rb->SetVelocity({10, 0, 0});
  rb->SetAngularVelocity({0, 4, 0});
  Frames(10);
  // Each 0.02 s step divides the speed by 1 + drag * 0.02. Ten steps with drag 2 give 10 / 1.04^10
  // = 6.756, and with angular drag 0.5 they give 4 / 1.01^10 = 3.621.
  const float lin = 10.0f * std::pow(1.0f / (1.0f + 2.0f * 0.02f), 10.0f);
  const float ang = 4.0f * std::pow(1.0f / (1.0f + 0.5f * 0.02f), 10.0f);
  EXPECT_NEAR(rb->velocity().x, lin, 1e-3f);
  EXPECT_NEAR(rb->angularVelocity().y, ang, 1e-3f);
}

TEST_F(PhysicsBody, ForceModesChangeVelocityAtTheNextStep) {
  // Force and Impulse divide by the mass, Force and Acceleration multiply by the step time. The
  // four modes therefore give 0.04, 0.08, 2 and 4 for the same push.
  struct Case {
    ForceMode mode;
    float expected;  // velocity after one step of a 2 kg body pushed with 4 along +z
  } cases[] = {{ForceMode::Force, 4.0f / 2.0f * 0.02f},
               {ForceMode::Acceleration, 4.0f * 0.02f},
               {ForceMode::Impulse, 4.0f / 2.0f},
               {ForceMode::VelocityChange, 4.0f}};
  for (const Case& c : cases) {
    Rigidbody* rb = SphereBody("Ball", {0, 5, 0}, 0.5f, 2.0f);
    rb->SetUseGravity(false);
    Frames(1);
    rb->AddForce({0, 0, 4}, c.mode);
    EXPECT_EQ(rb->velocity(), Vector3::zero()) << "velocity changes only when the step runs";
    Frames(1);
    ExpectNear(rb->velocity(), {0, 0, c.expected}, 1e-4f, "linear");
    EXPECT_GT(rb->transform()->position().z, 0.0f) << "+z in the engine is +z after the step";
    // Each case puts its ball in the same place, so the old one has to be gone before the next is
    // made.
    Destroy(rb->gameObject());
    Frames(1);
  }
}

TEST_F(PhysicsBody, GravityPullsDownAndPosesRoundTripUnchanged) {
  Rigidbody* rb = BoxBody("Crate", {1, 20, 3});
  // A turn about all three axes at once would show a swapped axis or a wrong sign in the
  // conversion to and from the physics world.
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  rb->transform()->SetRotation(q);
  Frames(1);
  EXPECT_LT(rb->velocity().y, 0.0f);
  EXPECT_NEAR(rb->transform()->position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(rb->transform()->position().z, 3.0f, 1e-4f);
  EXPECT_LT(Quaternion::Angle(rb->transform()->rotation(), q), 0.05f) << "no spin without torque";
}

TEST_F(PhysicsBody, TorqueAboutOwnAxesTurnsTheEngineWay) {
  struct Case {
    const char* what;
    Vector3 localTorque;
    Vector3 forwardAfter;  // roughly where the body's forward points after a quarter turn
  } cases[] = {
      // The body starts yawed 90 degrees: it looks along +x.
      {"positive yaw turns right (clockwise seen from above)", {0, 1, 0}, {0, 0, -1}},
      {"negative yaw turns left", {0, -1, 0}, {0, 0, 1}},
      {"positive pitch about its own right axis dips the nose", {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    // The yaw of 90 degrees makes the body's own right axis differ from the world's x axis, so in
    // the pitch case a torque wrongly applied about world axes gives a different result.
    GameObject* go = Object("Spinner", {0, 5, 0}, Quaternion::Euler(0, 90, 0));
    Sphere(go, 0.5f);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // Without drag the angular velocity stays constant, which the quarter turn below counts on.
    rb->SetAngularDrag(0);
    ExpectNear(go->transform()->forward(), {1, 0, 0}, 1e-5f, "yaw 90 looks along +x");
    Frames(1);
    // Unit angular velocity about the own axis, held for a quarter turn.
    rb->AddRelativeTorque(c.localTorque, ForceMode::VelocityChange);
    Frames(1);
    const Vector3 w = rb->angularVelocity();
    // The body has already turned for one step, but about the torque's own axis, so rotating the
    // local torque by the current pose still gives the same world axis.
    ExpectNear(w, go->transform()->rotation() * c.localTorque, 1e-3f, c.what);
    // A quarter turn at 1 rad/s takes 1.571 s, or 78 whole steps; one has already run, so 77
    // remain. The 1.56 rad reached falls slightly short, which the 0.06 tolerance allows for.
    Frames(static_cast<int>(Mathf::PI / 2 / 0.02f) - 1);
    ExpectNear(go->transform()->forward(), c.forwardAfter, 0.06f, c.what);
    Destroy(go);
    Frames(1);
  }
}

TEST_F(PhysicsBody, ForceAtAnOffsetPointAddsSpinAndPointVelocity) {
  Rigidbody* rb = BoxBody("Plank", {0, 5, 0}, {2, 0.2f, 0.5f});
  rb->SetUseGravity(false);
  Frames(1);
  // Pushing the right end forwards turns the plank left (negative yaw).
  rb->AddForceAtPosition({0, 0, 1}, {1, 5, 0}, ForceMode::Impulse);
  Frames(1);
  EXPECT_LT(rb->angularVelocity().y, -0.1f);
  // The linear part does not depend on where the push lands: an impulse of 1 on 1 kg gives 1 m/s.
  // The offset only adds the spin.
  EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-3f);
  const Vector3 right = rb->GetPointVelocity(rb->worldCenterOfMass() + Vector3{1, 0, 0});
  EXPECT_GT(right.z, rb->velocity().z) << "the pushed end moves faster than the centre";
}

TEST_F(PhysicsBody, ExplosionsMeasureToTheNearestColliderAndLiftWithTheModifier) {
  const float radius = 10, force = 100;
  // A 1 kg body without gravity, kicked by an explosion at the origin (impulse mode: the velocity
  // after the step is the push).
  struct Case {
    const char* what;
    std::function<Rigidbody*()> make;
    float lift;
    // The strength is force * (1 - distance / radius), with the distance taken to the nearest
    // surface. A ball of radius 0.5 at 2.5 is 2 away and gets 100 * (1 - 0.2) = 80; at 10.3 it is
    // 9.8 away and gets 2; at 10.6 it is 10.1 away and gets nothing.
    Vector3 expected;
  } cases[] = {
      {"measured to the surface, not the centre", [&] { return SphereBody("Ball", {2.5f, 0, 0}); }, 0, {80, 0, 0}},
      {"farther, weaker", [&] { return SphereBody("Ball", {7.5f, 0, 0}); }, 0, {30, 0, 0}},
      {"a centre beyond the radius with the surface within",
       [&] { return SphereBody("Ball", {10.3f, 0, 0}); }, 0, {2, 0, 0}},
      {"a surface beyond the radius", [&] { return SphereBody("Ball", {10.6f, 0, 0}); }, 0, {}},
      // Nearest point (0, 0, 4.5), 4.5 away; the push points there from 3 below the explosion.
      {"the modifier turns the push, not its strength", [&] { return SphereBody("Ball", {0, 0, 5}); }, 3,
       Vector3{0, 3, 4.5f}.normalized() * 55.0f},
      {"inside a body: full strength through the centre of mass",
       [&] { return BoxBody("Crate", {0, 0, 0.5f}, {2, 2, 2}); }, 1, Vector3{0, 1, 0.5f}.normalized() * 100.0f},
      // Two equal boxes at x 8 and 30: the centre of mass lies at 19, the near box's face at 7.5.
      {"the nearest of several colliders",
       [&] {
         // The children are placed relative to the parent at 19, which gives 8 and 30. The
         // distance of 7.5 to the front box yields 100 * (1 - 0.75) = 25.
         GameObject* go = Object("Train", {19, 0, 0});
         Box(Object("Front", {-11, 0, 0}, {}, go->transform()), Vector3::one());
         Box(Object("Back", {11, 0, 0}, {}, go->transform()), Vector3::one());
         return go->AddComponent<Rigidbody>();
       },
       0, {25, 0, 0}},
  };
  for (const Case& c : cases) {
    Rigidbody* rb = c.make();
    // Gravity has to be off, or each step would add a fall to the velocity that is compared with
    // the push.
    rb->SetUseGravity(false);
    Frames(1);
    rb->AddExplosionForce(force, Vector3::zero(), radius, c.lift, ForceMode::Impulse);
    Frames(1);
    ExpectNear(rb->velocity(), c.expected, 1e-3f, c.what);
    EXPECT_NEAR(rb->angularVelocity().magnitude(), 0, 1e-5f) << c.what << ": pushed at the centre of mass";
    Destroy(rb->gameObject());
    Frames(1);
  }
}

TEST_F(PhysicsBody, KinematicBodyFollowsItsTransformAndPushes) {
  Ground();
  GameObject* pusher = Object("Pusher", {0, 1, -3});
  Box(pusher, {1, 2, 1});
  auto* kin = pusher->AddComponent<Rigidbody>();
  kin->SetIsKinematic(true);
  Rigidbody* ball = SphereBody("Ball", {0, 0.5f, 0});
  Seconds(0.5f);
  EXPECT_NEAR(pusher->transform()->position().y, 1.0f, 1e-5f) << "no gravity on a kinematic body";
  kin->AddForce({0, 1000, 0});
  // 60 moves of 0.1 carry the pusher from z = -3 to 3. At 0.02 s a step that is 5 m/s, and its
  // front face ends at 3.5, so a ball that was pushed and not passed through lies beyond 3.2.
  for (int i = 0; i < 60; ++i) {
    pusher->transform()->SetPosition(pusher->transform()->position() + Vector3{0, 0, 0.1f});
    Frames(1);
  }
  EXPECT_NEAR(pusher->transform()->position().z, 3.0f, 1e-4f);
  EXPECT_GT(ball->transform()->position().z, 3.2f) << "the moving kinematic body shoves the ball ahead";
}

TEST_F(PhysicsBody, ConstraintsFreezeWorldAxes) {
  Rigidbody* slider = SphereBody("Slider", {0, 5, 0});
  // Gravity stays on for this body, so the check on y really tests the constraint. The x axis
  // remains free and covers about 0.5 m in 26 steps at 1 m/s.
  slider->SetConstraints(RigidbodyConstraints::FreezePositionY);
  slider->SetVelocity({1, 0, 0});
  Rigidbody* spinner = BoxBody("Spinner", {5, 5, 0});
  spinner->SetUseGravity(false);
  spinner->SetConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
  Frames(1);
  // The torque acts equally on all three axes, so the zero x and z spin below comes from the
  // constraints and not from a missing push.
  spinner->AddTorque({3, 3, 3}, ForceMode::VelocityChange);
  Frames(25);
  EXPECT_NEAR(slider->transform()->position().y, 5.0f, 1e-4f) << "gravity cannot move a frozen axis";
  EXPECT_GT(slider->transform()->position().x, 0.4f);
  const Vector3 w = spinner->angularVelocity();
  EXPECT_NEAR(w.x, 0, 1e-5f);
  EXPECT_NEAR(w.z, 0, 1e-5f);
  EXPECT_GT(w.y, 1.0f) << "yaw stays free";
}

TEST_F(PhysicsBody, CentreOfMassComesFromTheCollidersUntilSet) {
  GameObject* go = Object("Body", {0, 10, 0});
  // The box is offset by 1 on y, which puts the derived centre of mass at local (0, 1, 0) and
  // world y 11. Lowering it by 1.5 gives local -0.5 and world 9.5.
  Box(go, {1, 1, 1}, {0, 1, 0});
  auto* rb = go->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  ExpectNear(rb->centerOfMass(), {0, 1, 0}, 1e-5f);
  ExpectNear(rb->worldCenterOfMass(), {0, 11, 0}, 1e-5f);
  rb->SetCenterOfMass(rb->centerOfMass() + Vector3{0, -1.5f, 0});
  ExpectNear(rb->worldCenterOfMass(), {0, 9.5f, 0}, 1e-5f);
  Frames(1);
  ExpectNear(go->transform()->position(), {0, 10, 0}, 1e-5f, "moving the centre does not move the object");
  rb->AddForceAtPosition({1, 0, 0}, rb->worldCenterOfMass(), ForceMode::Impulse);
  Frames(1);
  EXPECT_LT(rb->angularVelocity().magnitude(), 1e-5f) << "a push through the centre of mass does not spin";
  // A centre that was set stays in force until this call, which goes back to the one derived from
  // the colliders.
  rb->ResetCenterOfMass();
  ExpectNear(rb->centerOfMass(), {0, 1, 0}, 1e-5f);
}

TEST_F(PhysicsBody, RestingBodiesFallAsleepAndForcesWakeThem) {
  Ground();
  Rigidbody* rb = BoxBody("Crate", {0, 0.5f, 0});
  // Long enough for the crate to come to rest and for the sleep delay to pass.
  Seconds(4);
  EXPECT_TRUE(rb->IsSleeping());
  rb->AddForce({0, 200, 0});
  // The force wakes the body at once, before any step has run. 200 N on 1 kg far exceeds its
  // weight, so two steps are enough to lift it.
  EXPECT_FALSE(rb->IsSleeping());
  Frames(2);
  EXPECT_GT(rb->transform()->position().y, 0.5f);
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_EQ(rb->velocity(), Vector3::zero());
}

TEST_F(PhysicsBody, TeleportPutsTheBodyAtRestWhileAPlainMoveKeepsItsVelocity) {
  Rigidbody* rb = SphereBody("Ball", {0, 5, 0});
  rb->SetUseGravity(false);
  rb->SetVelocity({3, 0, 0});
  Frames(1);
  rb->transform()->SetPosition({20, 5, 0});
  Frames(1);
  // The step after the move still applies the velocity: 20 + 3 * 0.02 = 20.06.
  EXPECT_NEAR(rb->transform()->position().x, 20.06f, 1e-3f);
  EXPECT_NEAR(rb->velocity().x, 3.0f, 1e-4f);
  rb->transform()->SetPosition({-20, 5, 0});
  // Teleported() clears the velocity immediately, without waiting for a step. Without this call
  // the new position would count as a plain move, as above.
  world().Teleported(rb->gameObject());
  EXPECT_EQ(rb->velocity(), Vector3::zero());
  Frames(1);
  ExpectNear(rb->transform()->position(), {-20, 5, 0}, 1e-4f);
}

// Nothing can touch a kinematic body with collision detection off, so it leaves Bullet's world; the
// queries still see it where it is, its moves still give it a velocity, and it comes back in place
// and at rest. A dynamic body with detection off stays with Bullet, which moves it.
TEST_F(PhysicsBody, KinematicBodiesWithoutCollisionsLeaveBulletButNotTheQueries) {
  Ground();
  GameObject* car = Object("Car", {0, 1, 0});
  Box(car, {2, 1.5f, 4});
  // The trigger is a child 3 ahead of the car's centre, so car and sensor can be told apart by
  // name in the queries below.
  Box(Object("Sensor", {0, 0, 3}, {}, car->transform()), {2, 1, 2})->SetIsTrigger(true);
  auto* rb = car->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  auto* log = car->AddComponent<testkit::ContactLog>();
  Rigidbody* crate = BoxBody("Crate", {0, 0.5f, 12});
  Rigidbody* ghost = BoxBody("Ghost", {10, 2, 0});
  ghost->SetDetectCollisions(false);
  Seconds(1);
  const btCollisionWorld& bullet = world().impl().dynamics;
  // The baseline is counted while the car still takes part in collisions; the later checks compare
  // against it.
  const int withCar = bullet.getNumCollisionObjects();
  EXPECT_LT(ghost->transform()->position().y, -0.5f) << "the dynamic body falls through the ground";

  rb->SetDetectCollisions(false);
  Frames(1);
  EXPECT_EQ(bullet.getNumCollisionObjects(), withCar - 2) << "the car and its trigger left Bullet";
  log->Clear();
  // Casts down from 5 above the point and returns the name of the first object hit, or "-" for
  // none.
  auto found = [](Vector3 at, QueryTriggerInteraction q) {
    RaycastHit hit;
    return Physics::Raycast(at + Vector3{0, 5, 0}, {0, -1, 0}, hit, 10, ~0, q) ? hit.collider->gameObject()->name : std::string("-");
  };
  for (int i = 0; i < 150; ++i) {  // 5 m/s, through the crate
    car->transform()->Translate({0, 0, 0.1f});
    Frames(1);
    // The queries run once, in the middle of the drive. The car is then at z = 2.1 and its sensor
    // at 5.1, both still well clear of the crate at 12.
    if (i != 20) continue;
    const Vector3 at = car->transform()->position();
    EXPECT_EQ(found(at, QueryTriggerInteraction::Ignore), "Car") << "rays";
    EXPECT_EQ(found(at + Vector3{0, 0, 3}, QueryTriggerInteraction::Collide), "Sensor") << "its trigger";
    Collider* near[4];
    // The sensor spans z 4.1 to 6.1 and the car ends at 4.1, so a sphere of radius 0.5 around 5.1
    // touches the sensor alone.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc(at + Vector3{0, 0, 3}, 0.5f, near, ~0, QueryTriggerInteraction::Collide), 1);
    RaycastHit hit;
    EXPECT_TRUE(Physics::SphereCast(at + Vector3{5, 0, 0}, 0.3f, {-1, 0, 0}, hit, 10, ~0, QueryTriggerInteraction::Ignore));
    // 0.1 per 0.02 s step is 5 m/s.
    EXPECT_NEAR(rb->velocity().z, 5.0f, 1e-3f) << "the velocity of its move";
  }
  EXPECT_TRUE(log->entries.empty()) << "no contact or trigger event";
  ExpectNear(crate->transform()->position(), {0, 0.5f, 12}, 0.01f, "the crate was not pushed");

  rb->SetDetectCollisions(true);
  Frames(1);
  EXPECT_EQ(bullet.getNumCollisionObjects(), withCar);
  // 150 moves of 0.1 end at z = 15. The car's back is then at 13, clear of the crate's far face at
  // 12.5, so returning to Bullet causes no overlap.
  ExpectNear(car->transform()->position(), {0, 1, 15}, 1e-4f, "back in place");
  EXPECT_EQ(rb->velocity(), Vector3::zero()) << "and at rest";
  // Driving back 6 m takes the car's rear from z = 13 to 7, through the crate's place. Its
  // underside is at y = 0.25, clear of the ground, so the crate accounts for the single
  // CollisionEnter.
  for (int i = 0; i < 60; ++i) {
    car->transform()->Translate({0, 0, -0.1f});
    Frames(1);
  }
  EXPECT_EQ(log->Count("CollisionEnter"), 1);
  EXPECT_LT(crate->transform()->position().z, 10.0f) << "and pushes again";
}

TEST_F(PhysicsBody, ADynamicBodyBelowAnotherMovesOnItsOwn) {
  Rigidbody* car = BoxBody("Car", {0, 5, 0}, {2, 1, 4});
  car->SetUseGravity(false);
  GameObject* tyre = Object("Tyre", {0, 0, 3}, {}, car->transform());  // beside the car, clear of it
  Sphere(tyre, 0.3f);
  auto* tyreBody = tyre->AddComponent<Rigidbody>();
  tyreBody->SetIsKinematic(true);
  Seconds(0.2f);
  car->SetVelocity({10, 0, 0});
  Seconds(0.5f);
  EXPECT_NEAR(tyre->transform()->position().x, car->transform()->position().x, 1e-3f) << "mounted, it rides along";
  EXPECT_NEAR(tyreBody->velocity().x, 10.0f, 0.01f) << "a riding kinematic body moves with a velocity";
  // The tyre remains a child of the car in the hierarchy. Once it is dynamic its body decides
  // where it is, so the parent's motion must no longer carry it along.
  tyreBody->SetIsKinematic(false);
  tyreBody->SetUseGravity(false);
  Frames(1);
  EXPECT_NEAR(tyreBody->velocity().x, 10.0f, 0.01f) << "released, it keeps the speed it had";
  // Giving the tyre a speed of its own, zero, separates it from the car, which keeps moving; the
  // distance that opens up shows whether the parent still drags it.
  tyreBody->SetVelocity(Vector3::zero());
  tyreBody->Sleep();  // a resting body is not written by the step, so nothing repairs a drag
  const float released = tyre->transform()->position().x;
  Seconds(1);
  EXPECT_GT(car->transform()->position().x, released + 5);
  EXPECT_NEAR(tyre->transform()->position().x, released, 0.01f) << "stopped, it no longer follows the car";
}

TEST_F(PhysicsBody, ContinuousDetectionStopsFastBodiesAtThinWalls) {
  for (auto mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous}) {
    GameObject* wall = Object("Wall", {0, 0, 10});
    Box(wall, {10, 10, 0.1f});
    Rigidbody* bullet = SphereBody("Bullet", {0, 0, 0}, 0.1f);
    bullet->SetUseGravity(false);
    bullet->SetCollisionDetectionMode(mode);
    // 300 m/s covers 6 m in one step. The discrete body goes from 6 to 12 and never overlaps the
    // 0.1 thick wall at 10, so only a swept test can catch it.
    bullet->SetVelocity({0, 0, 300});
    Frames(3);
    if (mode == CollisionDetectionMode::Discrete) EXPECT_GT(bullet->transform()->position().z, 10.0f) << "tunnels";
    else EXPECT_LT(bullet->transform()->position().z, 10.0f) << "stopped at the wall";
    Destroy(wall);
    Destroy(bullet->gameObject());
    Frames(1);
  }
}

TEST_F(PhysicsBody, MovePositionMovesKinematicBodiesWithAVelocity) {
  Ground();
  GameObject* lift = Object("Lift", {0, 0.25f, 0});
  Box(lift, {4, 0.5f, 4});
  auto* rb = lift->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  Rigidbody* crate = BoxBody("Crate", {0, 1.0f, 0});
  Seconds(1);
  // 50 moves of 0.04 raise the lift by 2, from 0.25 to 2.25, at 0.04 / 0.02 = 2 m/s. Its top is
  // then at 2.5, which puts the centre of the unit crate at 3.0.
  for (int i = 0; i < 50; ++i) {
    rb->MovePosition(rb->position() + Vector3{0, 0.04f, 0});
    Frames(1);
  }
  EXPECT_NEAR(lift->transform()->position().y, 2.25f, 1e-3f) << "the transform follows the move";
  EXPECT_NEAR(rb->velocity().y, 2.0f, 1e-2f);
  EXPECT_NEAR(crate->transform()->position().y, 3.0f, 0.05f) << "the crate rides up on the lift";
  rb->MoveRotation(Quaternion::Euler(0, 30, 0));
  Frames(1);
  EXPECT_LT(Quaternion::Angle(lift->transform()->rotation(), Quaternion::Euler(0, 30, 0)), 0.01f);
}

TEST_F(PhysicsBody, InspectionReadsAndWritesTheBodysFields) {
  Rigidbody* rb = SphereBody("Ball", {0, 5, 0}, 0.5f, 3.0f);
  rb->SetUseGravity(false);
  rb->SetVelocity({1, 2, 3});
  auto read = [&](const char* name) {
    Vector3 v;
    float f = 0;
    bool b = false;
    // Only the variable that matches the field's kind is filled and the others keep their
    // defaults, so a caller must pick the tuple element that fits the field.
    FieldFinder finder(name, [&](const FieldHandle& h) {
      if (h.kind == FieldKind::Vector3) v = *static_cast<Vector3*>(h.ptr);
      if (h.kind == FieldKind::Float) f = *static_cast<float*>(h.ptr);
      if (h.kind == FieldKind::Bool) b = *static_cast<bool*>(h.ptr);
    });
    // Reflect offers the body's fields to the finder, which calls back for the one with the given
    // name; found tells whether there was one.
    rb->Reflect(finder);
    EXPECT_TRUE(finder.found) << name;
    return std::tuple{v, f, b};
  };
  EXPECT_EQ(std::get<0>(read("velocity")), (Vector3{1, 2, 3}));
  EXPECT_EQ(std::get<1>(read("mass")), 3.0f);
  EXPECT_FALSE(std::get<2>(read("useGravity")));
  // These reads only check that the names exist; their values are ignored.
  read("angularVelocity"), read("drag"), read("angularDrag"), read("isKinematic");
  FieldFinder drag("drag", [](const FieldHandle& h) {
    *static_cast<float*>(h.ptr) = 4.0f;
    h.Commit();  // a property: the write goes through SetDrag
  });
  rb->Reflect(drag);
  Frames(1);
  // With drag 4 one step leaves 1 / 1.08 = 0.926 of the x speed.
  EXPECT_NEAR(rb->velocity().x, 1.0f / (1.0f + 4.0f * 0.02f), 1e-4f) << "a drag written by name acts at the next step";
}

TEST_F(PhysicsBody, BadNumbersAreRefusedWithALogLine) {
  Rigidbody* rb = SphereBody("Ball", {0, 5, 0});
  rb->SetUseGravity(false);
  Frames(1);
  const float nan = std::nanf("");
  rb->AddForce({nan, 0, 0});
  rb->AddTorque({0, std::numeric_limits<float>::infinity(), 0});
  rb->SetVelocity({nan, 1, 1});
  rb->SetMass(-3);
  rb->transform()->SetPosition({nan, 0, 0});
  // Two steps run with the bad values pending, so a NaN that got through would show up in the
  // velocity or position below.
  Frames(2);
  EXPECT_EQ(rb->velocity(), Vector3::zero());
  // The refused mass leaves the previous one in place, here the default of 1.
  EXPECT_EQ(rb->mass(), 1.0f);
  EXPECT_EQ(rb->position(), (Vector3{0, 5, 0}));
  rb->transform()->SetPosition({1, 5, 0});
  Frames(1);
  EXPECT_NEAR(rb->position().x, 1.0f, 1e-5f) << "a good pose is taken again";
  // This object starts with a bad position instead of moving to one, so there is no earlier good
  // pose to keep. The ray below shows that its collider appears once a valid position arrives.
  GameObject* lost = Object("Lost", {nan, 0, 0});
  Box(lost, {1, 1, 1});
  Frames(1);
  lost->transform()->SetPosition({0, 0, 20});
  Frames(1);
  EXPECT_TRUE(Physics::Raycast({0, 0, 10}, {0, 0, 1}, 20));
  int errors = 0;
  for (auto& line : env.log.lines()) errors += line.level == LogLevel::Error;
  // Five bad values were given to the ball alone: force, torque, velocity, mass and position. Each
  // must leave at least one error line.
  EXPECT_GE(errors, 5);
  EXPECT_LT(errors, 12) << "one line per refusal, not one per step";
}

}  // namespace
}  // namespace qm
