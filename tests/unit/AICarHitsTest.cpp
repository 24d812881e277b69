// Hits on a traffic car: the impact gate, sounds, sparks and damage by relative speed, weapon hits,
// and what each hit response does with the car.
#include <gtest/gtest.h>

#include "engine/physics/Collision.h"
#include "tests/unit/TrafficCarKit.h"

namespace qm {
namespace {

// Most tests build a Collision by hand and pass it to HandleCollision, which fixes the impact
// speed and the other object exactly; weapon hits go in through OnWeaponAttack, and the last test
// lets the physics step produce the impact. The manager's ActionWhenHit decides whether the car
// leaves its rails, blinks or becomes physical. Results are read from the car, its traffic record,
// the audio journal and the log. Hit() needs a spawned car, because it places its single contact
// relative to it.
class TrafficHitTest : public testkit::TrafficCarTest {
 protected:
  Collision Hit(float speed, GameObject* other) {
    Collision c;
    c.relativeVelocity = {speed, 0, 0};
    c.gameObject = other;
    c.contactCount = 1;
    c.contactBuffer[0].point = car->transform()->position() + Vector3(1, 1, 0);
    return c;
  }
  GameObject* Wall() {
    GameObject* wall = rt.Find("Wall");
    return wall ? wall : rt.CreateGameObject("Wall");
  }
};

TEST_F(TrafficHitTest, PlayerCarAtThirtyFiveBangsSparksDamagesAndDetaches) {
  AICarHandler* ai = SpawnCar();
  // Waits longer than the tenth of a second during which a further collision is ignored, so the
  // hit below is sure to count.
  Seconds(0.2f);
  Collision c = Hit(35, player);
  ai->HandleCollision(&c);
  // The volume is 35 / 40 = 0.875 for the big clip; the small clip in the next test gives 5 / 15 =
  // 0.333.
  EXPECT_EQ(JournalCount("audio-oneshot HitAudioSource BigHitClip 0.875"), 1);
  EXPECT_TRUE(manager->Sparks[0].Particle->isPlaying());
  EXPECT_EQ(manager->Sparks[0].Obj->transform()->position(), c.contactBuffer[0].point);
  // A hit costs one hundredth of health per metre per second: 1 - 35 / 100 = 0.65.
  EXPECT_NEAR(ai->VehicleHealth, 0.65f, 1e-5f);
  EXPECT_TRUE(ai->SmokeParticles);
  EXPECT_FALSE(record().IsOnRoad);
  EXPECT_EQ(LogCount("Developer notice! Call RestorePlayerVelocity in your vehicle script here!"), 1);
  EXPECT_EQ(manager->HitAudioSource->transform()->position(), c.contactBuffer[0].point);
  EXPECT_GE(manager->HitAudioSource->pitch, 0.9f);
  EXPECT_LE(manager->HitAudioSource->pitch, 1.1f);
}

TEST_F(TrafficHitTest, AWallAtFiveBangsSoftlyWithoutSparkOrDamage) {
  AICarHandler* ai = SpawnCar();
  Seconds(0.2f);
  Collision c = Hit(5, Wall());
  ai->HandleCollision(&c);
  EXPECT_EQ(JournalCount("audio-oneshot HitAudioSource SmallHitClip 0.333"), 1);
  EXPECT_FALSE(manager->Sparks[0].Particle->isPlaying());
  EXPECT_FLOAT_EQ(ai->VehicleHealth, 1);
  // Even an impact too soft to do damage takes the car off its rails.
  EXPECT_FALSE(record().IsOnRoad);
  EXPECT_EQ(LogCount("Developer notice!"), 0);
}

TEST_F(TrafficHitTest, CollisionsWithinATenthOfASecondOfTheLastAreIgnored) {
  AICarHandler* ai = SpawnCar();
  Seconds(0.2f);
  Collision c = Hit(20, player);
  ai->HandleCollision(&c);
  float health = ai->VehicleHealth;
  Frames(2);  // 0.04 s
  ai->HandleCollision(&c);
  EXPECT_FLOAT_EQ(ai->VehicleHealth, health);
  EXPECT_EQ(JournalCount("audio-oneshot"), 1);
  Frames(4);  // 0.12 s since the first
  // Only 0.08 s have passed since the ignored hit, so this one counts only if ignored collisions
  // do not restart the waiting time.
  ai->HandleCollision(&c);
  EXPECT_FLOAT_EQ(ai->VehicleHealth, health - 0.2f);
  EXPECT_EQ(JournalCount("audio-oneshot"), 2);
}

TEST_F(TrafficHitTest, WeaponHitsOffTheRailsStartAnotherRejoinChain) {
  AICarHandler* ai = SpawnCar();
  ai->OnWeaponAttack(10);
  EXPECT_EQ(ai->PendingRejoinDelays(), 1);
  // No time passes between the two shots, yet both count: 1 - 0.1 - 0.4 = 0.5. The
  // tenth-of-a-second gate does not hold back weapon hits.
  ai->OnWeaponAttack(40);
  EXPECT_NEAR(ai->VehicleHealth, 0.5f, 1e-5f);
  EXPECT_EQ(ai->PendingRejoinDelays(), 2);
}

TEST_F(TrafficHitTest, EachHitResponseTreatsTheCarItsOwnWay) {
  struct Case {
    ActionWhenHit response;
    bool onRoad, hazards, kinematic;
  } cases[] = {
      {ActionWhenHit::NothingIgnoreCollisions, true, false, true},
      {ActionWhenHit::StopBecomePhysical, false, true, false},
      {ActionWhenHit::SmartAIDynamicallyRejoin, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.response));
    manager->ActionWhenHit = c.response;
    // The start value grows with id, so the cars spawned by successive cases do not share a
    // starting place.
    AICarHandler* ai = SpawnCar(0.2f + 0.3f * static_cast<float>(id + 1));
    Seconds(0.2f);
    // Runs the hit response without an impact, which is why health must stay at 1.
    ai->DebugBringOffRoad();
    EXPECT_EQ(record().IsOnRoad, c.onRoad);
    EXPECT_EQ(ai->IsHazardsActive, c.hazards);
    EXPECT_EQ(record().VehicleRigidbody->isKinematic(), c.kinematic);
    EXPECT_FLOAT_EQ(ai->VehicleHealth, 1) << "no collision, no damage";
  }
}

TEST_F(TrafficHitTest, IgnoringCollisionsTheCarStaysOnItsRailsUntilItExplodes) {
  manager->ActionWhenHit = ActionWhenHit::NothingIgnoreCollisions;
  AICarHandler* ai = SpawnCar();
  ai->OnWeaponAttack(80);
  // The first shot leaves 0.2 and the second -0.6, past the explosion point of about -0.5, so the
  // car explodes at once without the ten-second burn.
  ai->OnWeaponAttack(80);
  EXPECT_TRUE(ai->IsDestroyed);
  EXPECT_TRUE(record().IsOnRoad);
  EXPECT_TRUE(record().VehicleRigidbody->isKinematic());
}

TEST_F(TrafficHitTest, AWreckIsNotDrivenButBlinks) {
  manager->ActionWhenHit = ActionWhenHit::StopBecomePhysical;
  AICarHandler* ai = SpawnCar();
  ai->OnWeaponAttack(10);
  // Long enough for a rejoining car to begin on a route; a stopped one must have no path, no
  // throttle and no route build running.
  Seconds(3);
  EXPECT_FALSE(ai->PathData.HasPathGenerated);
  EXPECT_FLOAT_EQ(ai->Inputs.InputAcceleration, 0);
  EXPECT_TRUE(ai->Config.FrontWheels[0]->enabled());
  EXPECT_EQ(ai->RunningRouteBuilds(), 0);
}

TEST_F(TrafficHitTest, AnUnknownHitResponseIsLoggedAndChangesNothing) {
  AICarHandler* ai = SpawnCar();
  // Set after the spawn, so the car must read the response at the moment of the hit.
  manager->ActionWhenHit = static_cast<ActionWhenHit>(7);
  ai->OnWeaponAttack(10);
  EXPECT_EQ(LogCount("action when hit does is not setup on how to handle a collision!"), 1);
  EXPECT_TRUE(record().IsOnRoad);
  EXPECT_TRUE(record().VehicleRigidbody->isKinematic());
}

TEST_F(TrafficHitTest, ADestroyedCarIgnoresHits) {
  AICarHandler* ai = SpawnCar();
  manager->ActionWhenHit = ActionWhenHit::NothingIgnoreCollisions;
  // One shot of 150 points brings health to -0.5, which is already enough to destroy the car.
  // Collisions are ignored at this point so that it is still on its rails afterwards.
  ai->OnWeaponAttack(150);
  ASSERT_TRUE(ai->IsDestroyed);
  // With this response and the wait below, a live car would be knocked off by the hit, so staying
  // on the road can only come from being destroyed.
  manager->ActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  Seconds(0.2f);
  float health = ai->VehicleHealth;
  Collision c = Hit(40, player);
  ai->HandleCollision(&c);
  ai->OnWeaponAttack(50);
  EXPECT_FLOAT_EQ(ai->VehicleHealth, health);
  EXPECT_TRUE(record().IsOnRoad);
  EXPECT_EQ(JournalCount("audio-oneshot"), 0);
}

// A real impact: a body on the player's layer driven into the car in the physics step.
TEST_F(TrafficHitTest, ABodyOnThePlayerLayerRammingTheCarKnocksItOff) {
  AICarHandler* ai = SpawnCar();
  Seconds(0.2f);
  GameObject* ram = rt.CreateGameObject("Ram");
  ram->layer = player->layer;
  // Five metres to the side at 20 m/s is at most a quarter of a second away, so the impact falls
  // well within the half second simulated.
  ram->transform()->SetPosition(car->transform()->position() + Vector3(5, 1, 0));
  ram->AddComponent<BoxCollider>()->SetSize({1.8f, 1.2f, 4});
  auto* body = ram->AddComponent<Rigidbody>();
  body->SetMass(1500);
  // Without gravity the ram keeps its height on the way to the car.
  body->SetUseGravity(false);
  body->SetVelocity({-20, 0, 0});
  Seconds(0.5f);
  EXPECT_FALSE(record().IsOnRoad);
  EXPECT_LT(ai->VehicleHealth, 1);
  // The whole impact may make just one bang, even if the bodies touch again straight after.
  EXPECT_EQ(JournalCount("audio-oneshot HitAudioSource"), 1);
}

}  // namespace
}  // namespace qm
