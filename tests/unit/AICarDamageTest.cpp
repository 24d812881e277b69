// A traffic car's health and effects (smoke, fire, explosion, repair) and its hazard blinker.
#include <gtest/gtest.h>

#include "tests/unit/TrafficCarKit.h"

namespace qm {
namespace {

using testkit::TrafficCarTest;

// Each test spawns one car, acts on it through DamageVehicle, ResetVehicle or SetHazardsActive,
// lets simulated time pass where needed, and reads the car's public state. Damage is given in
// points and health as a fraction, so 25 points take health from 1 to 0.75. Health may go below
// zero: a burning car keeps losing it until it explodes, and a reset has to undo whatever stage
// was reached.
TEST_F(TrafficCarTest, QuarterDamageSmokesWithRateAndColourFromHealth) {
  AICarHandler* ai = SpawnCar();
  ai->DamageVehicle(25);
  EXPECT_FLOAT_EQ(ai->VehicleHealth, 0.75f);
  ASSERT_TRUE(ai->SmokeParticles);
  EXPECT_EQ(ai->SmokeParticles->gameObject()->name, "SmokeParticles");
  EXPECT_TRUE(ai->SmokeParticles->isEmitting());
  EXPECT_EQ(ai->SmokeParticles->transform()->parent(), car->transform());
  EXPECT_NEAR(ai->SmokeParticles->transform()->localEulerAngles().y, 180, 1e-3f);
  EXPECT_EQ(ai->SmokeParticles->transform()->localPosition(), Vector3(0, 0, 2.75f));
  // The rate fits twice the lost health: 2 * 0.25 = 0.5 here, and 2 at zero health in the next
  // test.
  EXPECT_FLOAT_EQ(ai->SmokeEmission->rateOverTime, 0.5f);
  EXPECT_FLOAT_EQ(ai->SmokeMain->startColor.r, 0.875f);
  EXPECT_FLOAT_EQ(ai->SmokeMain->startColor.a, 1);
  EXPECT_FALSE(ai->FireParticles);
  EXPECT_TRUE(record().IsOnRoad) << "damage alone does not detach";
}

TEST_F(TrafficCarTest, FullDamageBurnsAndExplodesTenSecondsLater) {
  AICarHandler* ai = SpawnCar();
  ai->DamageVehicle(100);
  ASSERT_TRUE(ai->SmokeParticles && ai->FireParticles);
  EXPECT_TRUE(ai->BurningAudioSource->isPlaying());
  EXPECT_FLOAT_EQ(ai->BurningAudioSource->volume, 1);
  EXPECT_FLOAT_EQ(ai->SmokeEmission->rateOverTime, 2);
  EXPECT_FLOAT_EQ(ai->FireEmission->rateOverTime, 5);
  // 9.8 s and then 10.1 s in all bracket the ten-second burn.
  Seconds(9.8f);
  EXPECT_FALSE(ai->IsDestroyed);
  Seconds(0.3f);
  EXPECT_TRUE(ai->IsDestroyed);
  ASSERT_TRUE(ai->Explosion);
  EXPECT_EQ(ai->Explosion->name, "Explosion");
  // Burning has taken health to about -0.5, so smoke is 2 * 1.5 = 3 and fire 5 * 1.5 = 7.5. The
  // tolerances allow for health falling in frame-sized steps.
  EXPECT_NEAR(ai->SmokeEmission->rateOverTime, 3, 0.01f);
  EXPECT_NEAR(ai->FireEmission->rateOverTime, 7.5f, 0.03f);
  auto* refs = car->GetComponent<VehicleRefData>();
  for (auto& wheel : refs->Wheels) EXPECT_FALSE(wheel->GetComponent<Rigidbody>()->isKinematic()) << "tyres thrown off";
  const auto& burnt = ai->VehicleBodyRenderer->sharedMaterials();
  ASSERT_EQ(burnt.size(), 3u);
  for (const Material* m : burnt) EXPECT_EQ(m, manager->BurntMaterial);
  // Destroyed: the brakes are held and nothing else happens.
  float health = ai->VehicleHealth;
  // Burning costs about 0.05 health a second, so a drain still running after the explosion would
  // show up here.
  Seconds(1);
  EXPECT_FLOAT_EQ(ai->VehicleHealth, health);
  EXPECT_FLOAT_EQ(ai->Inputs.InputBrake, 1);
  EXPECT_TRUE(ai->Inputs.IsHandbrakeActive);

  // A reset after an explosion must also put back the paint and the thrown tyres, which become
  // kinematic again at their stored positions.
  ai->ResetVehicle();
  Frames(1);
  EXPECT_FLOAT_EQ(ai->VehicleHealth, 1);
  EXPECT_FALSE(ai->IsDestroyed);
  EXPECT_FALSE(ai->SmokeParticles || ai->FireParticles || ai->Explosion);
  EXPECT_EQ(car->transform()->Find("SmokeParticles"), nullptr);
  EXPECT_EQ(ai->VehicleBodyRenderer->sharedMaterials(), ai->VehicleBodyMaterials);
  // Without this check the comparison above would also pass if the saved materials had themselves
  // been overwritten with the burnt one.
  EXPECT_NE(ai->VehicleBodyMaterials[0], manager->BurntMaterial);
  for (size_t i = 0; i < refs->Wheels.size(); ++i) {
    Transform* w = refs->Wheels[i]->transform();
    EXPECT_TRUE(refs->Wheels[i]->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(w->localPosition(), refs->WheelsPosition[i]);
    EXPECT_EQ(w->localRotation(), Quaternion::identity());
  }
}

TEST_F(TrafficCarTest, WithoutAnExplosionTemplateACarBurnsForever) {
  // Cleared before the car is spawned, so the car never has an explosion to use.
  manager->Explosion = nullptr;
  AICarHandler* ai = SpawnCar();
  ai->DamageVehicle(100);
  Seconds(20);
  EXPECT_FALSE(ai->IsDestroyed);
  // Twenty seconds at about 0.05 a second bring health near -1, well past the -0.5 at which a car
  // with the template explodes.
  EXPECT_LT(ai->VehicleHealth, -0.9f);
}

TEST_F(TrafficCarTest, RepairingASmokingCarLeavesItsWheelsAlone) {
  AICarHandler* ai = SpawnCar();
  auto* refs = car->GetComponent<VehicleRefData>();
  // The 30 degree turn is a marker: had the reset restored the wheels as it does after an
  // explosion, the rotation would be identity again.
  refs->Wheels[0]->transform()->SetLocalEulerAngles({30, 0, 0});
  ai->DamageVehicle(30);
  ai->ResetVehicle();
  EXPECT_FALSE(ai->SmokeParticles);
  EXPECT_NEAR(refs->Wheels[0]->transform()->localEulerAngles().x, 30, 1e-3f);
}

// Lit for about two seconds, unlit during the third, lit again in the fourth.
TEST_F(TrafficCarTest, HazardsBlinkEverySecondStartingWithALongLitPhase) {
  AICarHandler* ai = SpawnCar();
  auto* refs = car->GetComponent<VehicleRefData>();
  Vector3 shown = ai->HazardsActivePos;
  // Starts the blink timer from a known point, so the times below count from the switch-on.
  ai->TimeSinceHazardsChanged = 0;
  ai->SetHazardsActive(true);
  // The lights are shown and hidden by moving them, so being lit means standing at the active
  // position; the unlit set is parked far below the ground meanwhile.
  auto lit = [&] { return refs->HazardLightsOn->transform()->localPosition() == shown; };
  EXPECT_TRUE(lit());
  EXPECT_EQ(refs->HazardLightsOff->transform()->localPosition(), Vector3(0, -10000, 0));
  struct Phase {
    float at;
    bool lit;
  } phases[] = {{0.5f, true}, {1.5f, true}, {1.9f, true}, {2.5f, false}, {3.5f, true}, {4.5f, false}};
  float now = 0;
  for (const Phase& p : phases) {
    // The phase times are absolute, so only the difference is waited: 0.5, 1.0, 0.4, 0.6, 1.0 and
    // 1.0 s.
    Seconds(p.at - now);
    now = p.at;
    EXPECT_EQ(lit(), p.lit) << "at " << p.at << " s";
  }
  ai->SetHazardsActive(false);
  Frames(1);
  EXPECT_FALSE(lit());
  EXPECT_FALSE(ai->HazardsCurrentlyActive);
}

}  // namespace
}  // namespace qm
