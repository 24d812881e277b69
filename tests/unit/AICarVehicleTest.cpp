// The worked numbers of the traffic car's simulation and driving AI: drive demand, steering limit,
// handbrake, the sensor fan and its throttle factors, reversing when stuck, and the records' defaults.
#include <gtest/gtest.h>

#include "tests/unit/TrafficCarKit.h"

namespace qm {
namespace {

using testkit::TrafficCarTest;

TEST(TrafficRecords, FreshRecordsHoldTheirDefaults) {
  VehicleTrafficData car(nullptr, {}, nullptr, nullptr, nullptr);
  EXPECT_TRUE(car.IsOnRoad);
  EXPECT_FALSE(car.IsChangingLane);
  EXPECT_FALSE(car.IsAllowedOffRoadMovement);
  AIVehicleLaneData slot(3, 0.25f, 1, 4);
  EXPECT_EQ(slot.LastBlockageReason, BlockageType::None);
  EXPECT_EQ(static_cast<int>(slot.LastBlockageReason), 3);
  EXPECT_EQ(slot.CalculationMode, 4);
  EXPECT_EQ(TrafficRoadData().IntersectionID, -1);
  AICarVehicleConfig config;
  EXPECT_FLOAT_EQ(config.ForwardStiffness, 0);  // a template that sets no grip has none
  EXPECT_FLOAT_EQ(config.RigidbodyDrag, 0.05f);
  EXPECT_FLOAT_EQ(config.ForceAmount, 5500);
  EXPECT_FLOAT_EQ(AICarVehicleData().DistanceToReachWaypoint, 15);
}

TEST_F(TrafficCarTest, FullThrottleRaisesTheDriveDemandATenthOfTheWayEachTick) {
  AICarHandler* ai = SpawnCar();
  ai->Config.ForceAmount = AICarVehicleConfig().ForceAmount;  // the default, 5500
  ai->Inputs.InputAcceleration = 1;
  const float series[] = {550, 1045, 1490.5f, 1891.45f};
  for (float expected : series) {
    ai->UpdateVehicle();
    EXPECT_NEAR(ai->Inputs.WantedRPM, expected, 0.01f);
  }
  // Reversed at speed: the demand drops at once and the brake grips harder.
  ai->Inputs.Speed = 10;
  ai->Inputs.InputAcceleration = -0.5f;
  ai->UpdateVehicle();
  EXPECT_FLOAT_EQ(ai->Inputs.WantedRPM, 0);
  EXPECT_FLOAT_EQ(ai->Inputs.InputBrake, 1);
  EXPECT_FLOAT_EQ(ai->Config.Slip, 0.35f);
}

TEST_F(TrafficCarTest, FrontWheelsNeverSteerBeyondNinetyPercentOfFullLock) {
  AICarHandler* ai = SpawnCar();
  for (float speedPercent : {0.0f, 0.5f, 0.9f, 1.0f}) {
    ai->Inputs.SpeedPercent = speedPercent;
    ai->Inputs.InputHorizontal = 1;
    for (int i = 0; i < 50; ++i) ai->UpdateFrontWheels();
    EXPECT_NEAR(ai->Config.FrontWheels[0]->steerAngle, 18, 1e-4f) << speedPercent;
    ai->Inputs.InputHorizontal = -1;
    ai->UpdateFrontWheels();
    EXPECT_NEAR(ai->Config.FrontWheels[1]->steerAngle, 18 - 50 * 0.02f, 1e-4f) << "at most 50 degrees a second";
    for (int i = 0; i < 50; ++i) ai->UpdateFrontWheels();
  }
}

TEST_F(TrafficCarTest, HandbrakeOnlyAtFullReverseThrottleAboveThirtyMph) {
  AICarHandler* ai = SpawnCar();
  struct Case {
    float speed, throttle;
    bool handbrake;
  } cases[] = {{40, -1, true}, {30, -1, false}, {40, -0.99f, false}, {-40, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " mph, throttle " << c.throttle);
    ai->Inputs.Speed = c.speed;
    ai->Inputs.InputAcceleration = c.throttle;
    ai->UpdateVehicle();  // with the body at rest the speed reading falls by at most 1 mph
    EXPECT_EQ(ai->Inputs.IsHandbrakeActive, c.handbrake);
    if (!c.handbrake) continue;
    ai->UpdateFrontWheels();
    ai->UpdateRearWheels();
    EXPECT_FLOAT_EQ(ai->Config.FrontWheels[0]->brakeTorque, 0);
    EXPECT_FLOAT_EQ(ai->Config.RearWheels[0]->brakeTorque, ai->Config.ForceAmount);
  }
}

TEST_F(TrafficCarTest, TwoVisibleWheelsTurnOnlyTheFirst) {
  AICarHandler* ai = SpawnCar();
  ai->Config.WheelTransforms.resize(2);
  ai->Inputs.InputHorizontal = 1;
  for (int i = 0; i < 100; ++i) ai->UpdateVehicle();
  EXPECT_NEAR(ai->Config.WheelTransforms[0]->localEulerAngles().y, 20, 0.5f);
  EXPECT_NEAR(ai->Config.WheelTransforms[1]->localEulerAngles().y, 0, 1e-3f);
}

TEST(TrafficDriving, FixDegreesGivesTheOppositeDirection) {
  struct Case {
    float in, out;
  } cases[] = {{0, -180}, {90, -90}, {-90, 90}, {180, 0}, {270, 90}, {725, -175}, {-181, -1}};
  for (const Case& c : cases) EXPECT_NEAR(AICarHandler::FixDegrees(c.in), c.out, 1e-3f) << c.in;
}

// The sensor fan with its default 80 degrees in four rays, for a target straight ahead.
TEST_F(TrafficCarTest, SensorFanSteersAwayAndSlowsForObstacles) {
  AICarHandler* ai = SpawnCar();
  Vector3 at = car->transform()->position(), ahead = at + car->transform()->forward() * 50;
  struct Case {
    const char* what;
    std::vector<float> hits;  // the four rays, -40 to +20 degrees; -1 for no hit
    float steering, speedFactor;
    bool blocked;
  } cases[] = {
      {"nothing", {-1, -1, -1, -1}, 0, 1, false},
      {"left edge", {5, -1, -1, -1}, 0.1f, 1, false},
      {"left", {-1, 5, -1, -1}, 0.6f, 1, false},
      {"right", {-1, -1, -1, 5}, -0.6f, 1, false},
      {"ahead at 12 m", {-1, -1, 12, -1}, -0.25f * (1 - 12.0f / 30), 0.3f, false},
      {"ahead at 8 m", {-1, -1, 8, -1}, -0.25f * (1 - 8.0f / 30), 0.1f, true},
      {"ahead at 2 m", {-1, -1, 2, -1}, -0.25f * (1 - 2.0f / 30), 0.1f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ai->RaycastHitDistance = c.hits;
    ai->Inputs = AICarInputs();
    ai->Inputs.Speed = 20;
    float d;
    ai->AIInputCalculation(at, ahead, d);
    EXPECT_NEAR(d, 50, 1e-3f);
    EXPECT_NEAR(ai->Inputs.RaycastHorizontalAdjustment, c.steering, 1e-4f);
    EXPECT_NEAR(ai->Inputs.InputHorizontal, c.steering, 1e-4f);
    EXPECT_NEAR(ai->Inputs.RaycastSpeedAdjustment, c.speedFactor, 1e-4f);
    float expected = Mathf::Clamp(1 - std::fabs(2 * c.steering * 20 / ai->Config.MaxSpeed), -1.0f, 1.0f) * c.speedFactor;
    EXPECT_NEAR(ai->Inputs.InputAcceleration, expected, 1e-4f);
    EXPECT_EQ(ai->Inputs.WantToReverseTimer > 0, c.blocked);
  }
}

TEST_F(TrafficCarTest, HeadingErrorGivesFullSteeringFromTwentyDegrees) {
  AICarHandler* ai = SpawnCar();
  Transform* t = car->transform();
  Vector3 at = t->position();
  struct Case {
    float bearing, steering;
  } cases[] = {{0, 0}, {10, 0.5f}, {-10, -0.5f}, {20, 1}, {90, 1}, {-90, -1}, {170, 1}};
  for (const Case& c : cases) {
    ai->Inputs = AICarInputs();
    ai->RaycastHitDistance.clear();
    float d;
    Vector3 target = at + Quaternion::AngleAxis(c.bearing, Vector3::up()) * t->forward() * 30;
    ai->AIInputCalculation(at, target, d);
    EXPECT_NEAR(ai->Inputs.InputHorizontal, c.steering, 1e-3f) << c.bearing;
  }
}

// Pressing the throttle without moving for 2 s backs the car up; the reversing lasts 5 s after
// the blockage ends, and the next one needs between 2 and 10 s of being blocked.
TEST_F(TrafficCarTest, ReversesAfterTwoSecondsBlockedAndWaitsLongerBeforeTheNext) {
  AICarHandler* ai = SpawnCar();
  Vector3 at = car->transform()->position(), ahead = at + car->transform()->forward() * 50;
  ai->RaycastHitDistance.clear();
  float d;
  auto tick = [&](float speed, float throttle) {
    ai->Inputs.Speed = speed;
    if (!ai->Inputs.WantToReverse) ai->Inputs.InputAcceleration = throttle;
    ai->AIInputCalculation(at, ahead, d);
  };
  int ticks = 0;
  while (!ai->Inputs.WantToReverse && ticks < 1000) tick(0, 0.5f), ++ticks;
  EXPECT_NEAR(ticks, 100, 1) << "2 s of 0.02 s ticks (float sums may need one more)";
  EXPECT_FLOAT_EQ(ai->Inputs.InputAcceleration, -0.2f);
  EXPECT_FLOAT_EQ(ai->Inputs.WantToReverseTimer, 5);
  // Steering is mirrored while backing up.
  Vector3 right = at + car->transform()->right() * 50;
  ai->Inputs.Speed = 10;
  ai->AIInputCalculation(at, right, d);
  EXPECT_FLOAT_EQ(ai->Inputs.InputHorizontal, -1);
  for (ticks = 1; ai->Inputs.WantToReverse && ticks < 1000; ++ticks) tick(10, 0.5f);
  EXPECT_NEAR(ticks, 250, 1) << "5 s after the blockage ended";
  EXPECT_FLOAT_EQ(ai->Inputs.WantToReverseTimer, -8);
  for (ticks = 0; !ai->Inputs.WantToReverse && ticks < 1000; ++ticks) tick(0, 0.5f);
  EXPECT_NEAR(ticks, 500, 1) << "from -8 up to 2";
}

// Off its rails, every model takes a full-lock turn at 20 mph without rolling over, also with the
// extra grip of a brake against the direction of travel (Slip 0.35).
TEST_F(TrafficCarTest, EveryModelTakesAFullLockTurnAtTwentyMphUpright) {
  manager->ActionWhenHit = qm::ActionWhenHit::StopBecomePhysical;
  for (int model = 0; model < kTrafficModelCount; ++model) {
    SCOPED_TRACE(testing::Message() << "model " << model);
    AICarHandler* ai = SpawnCar(0.3f, model);
    ai->DetachVehicleFromRails();
    Frames(25);
    ASSERT_FALSE(record().IsOnRoad);
    ai->HazardsDisabledTrasform = nullptr;  // no blinking to watch
    float lowestUp = 1;
    // The lane manager leaves a wreck to physics: the test drives it, tick and step in each frame.
    auto drive = [&](float seconds, float steering) {
      for (int i = 0; i < static_cast<int>(seconds * 50); ++i) {
        ai->Inputs.InputHorizontal = steering;
        ai->Inputs.InputAcceleration = Mathf::Clamp((20 - ai->Inputs.Speed) / 5, 0.0f, 1.0f);
        ai->UpdateVehicle();
        ai->UpdateFrontWheels();
        ai->UpdateRearWheels();
        Frames(1);
        lowestUp = std::min(lowestUp, car->transform()->up().y);
      }
    };
    drive(6, 0);
    EXPECT_GT(ai->Inputs.Speed, 17) << "up to speed";
    ai->Config.Slip = 0.35f;
    drive(6, 1);
    EXPECT_GT(lowestUp, 0.85f) << "rolled " << std::acos(lowestUp) * Mathf::Rad2Deg << " degrees";
    EXPECT_GT(ai->Inputs.Speed, 10) << "still driving round";
    manager->DespawnAllTraffic();
    Frames(1);
  }
}

}  // namespace
}  // namespace qm
