// The route back to the lane: its timing, its samples and waypoints, its failures, the hand-back when
// navigation gives up, and a car that drives it.
#include <gtest/gtest.h>

#include "tests/unit/TrafficCarKit.h"

namespace qm {
namespace {

using testkit::TrafficCarTest;

TEST_F(TrafficCarTest, TheFirstBuildStartsTwoSecondsAfterTheHit) {
  AICarHandler* ai = SpawnCar();
  ai->OnWeaponAttack(10);
  Seconds(1.96f);
  EXPECT_EQ(ai->RunningRouteBuilds(), 0);
  Seconds(0.06f);
  EXPECT_EQ(ai->RunningRouteBuilds(), 1);
}

// The car stands on its rails (so no build follows) 25 m before its destination on a straight road:
// three samples 16.7 m apart, each crossed to a waypoint a quarter of the road's width from its left
// border (the west one, for a car heading north), then the ground under the destination.
TEST_F(TrafficCarTest, AStraightFiftyMetreRouteIsSampledThreeTimesAndKeptLeft) {
  AICarHandler* ai = SpawnCar(0.375f);
  Vector3 start = car->transform()->position(), destination = start + Vector3(0, 0, 50);
  ai->GeneratePath(destination);
  int frames = 0;
  while (ai->RunningRouteBuilds() > 0 && frames < 500) Frames(1), ++frames;
  // Three frames for the ends, one per sample, 12 probes, a crossing and a pause per sample.
  EXPECT_EQ(frames, 3 + 3 + 3 * 14);
  auto samples = ai->LastRouteSamples();
  ASSERT_EQ(samples.size(), 3u);
  const float along[] = {0, 50.0f / 3, 100.0f / 3};
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(samples[i].z - start.z, along[i], 0.3f) << i;
  const auto& route = ai->PathData.GeneratedPath;
  ASSERT_EQ(route.size(), 4u);
  float border = kRoadWidth / 2 - nav->settings.agentRadius;
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(route[i].x, -border + 2 * border * 0.25f, 0.5f) << i;
  EXPECT_NEAR(Vector3::Distance(route[3], destination), 0, 0.05f);
  EXPECT_TRUE(ai->PathData.HasPathGenerated);
  EXPECT_EQ(ai->PathData.CurPathId, 0);
  EXPECT_EQ(ai->PathData.GetPath(), nullptr);
  EXPECT_EQ(LogCount("Failed"), 0);
}

TEST_F(TrafficCarTest, ADestinationWithNothingBelowEndsTheBuildAndKeepsTheOldRoute) {
  AICarHandler* ai = SpawnCar();
  ai->PathData.GeneratedPath = {{1, 2, 3}};
  ai->GeneratePath({0, 0, 1000});
  Frames(1);
  EXPECT_EQ(ai->RunningRouteBuilds(), 0);
  EXPECT_FALSE(ai->PathData.HasPathGenerated);
  EXPECT_EQ(ai->PathData.GeneratedPath.size(), 1u);
}

// Off the rails, builds follow each other without pause; a car so high above the mesh that the
// build's ground ray misses it (but planning still finds the mesh) ends its chain.
TEST_F(TrafficCarTest, BuildsChainUntilOneEndsInItsFirstPhase) {
  AICarHandler* ai = SpawnCar();
  ai->OnWeaponAttack(10);
  Seconds(2.2f);
  for (int i = 0; i < 200; ++i) {
    Frames(1);
    EXPECT_EQ(ai->RunningRouteBuilds(), 1) << "frame " << i;
  }
  EXPECT_TRUE(ai->PathData.HasPathGenerated);
  record().VehicleRigidbody->SetIsKinematic(true);
  car->transform()->SetPosition(car->transform()->position() + Vector3(0, 120, 0));
  Seconds(3);
  EXPECT_EQ(ai->RunningRouteBuilds(), 0);
  EXPECT_FALSE(record().IsOnRoad);
}

TEST_F(TrafficCarTest, GivingUpHandsTheCarBackToItsRails) {
  AICarHandler* ai = SpawnCar();
  ai->OnWeaponAttack(10);
  Seconds(0.1f);
  ai->PathData.HasPathGenerated = true;
  ai->PathData.HasReachedDestination = true;
  ai->UpdateAIInputs();
  EXPECT_TRUE(record().IsOnRoad);
  EXPECT_TRUE(record().VehicleRigidbody->isKinematic());
  EXPECT_FALSE(ai->CacheIsWheelColliderActive);
  EXPECT_FALSE(ai->PathData.HasPathGenerated);
  EXPECT_FLOAT_EQ(ai->TimeSinceLastImpact, 0.1f);
  Frames(2);
  EXPECT_LT(Vector3::Distance(car->transform()->position(), record().LastTargetPosition), 0.01f) << "back at its rail position";
  // The chain started by the hit still builds a route, which gives it no successor on the rails;
  // the flag stays, so the next detachment hands the car back at the next tick.
  Seconds(3);
  EXPECT_TRUE(record().IsOnRoad);
  EXPECT_TRUE(ai->PathData.HasPathGenerated);
  EXPECT_EQ(ai->RunningRouteBuilds(), 0);
  ai->OnWeaponAttack(10);
  EXPECT_FALSE(record().IsOnRoad);
  Frames(1);
  EXPECT_TRUE(record().IsOnRoad);
}

TEST_F(TrafficCarTest, PlanningWithoutWaypointsGivesUp) {
  AICarHandler* ai = SpawnCar();
  ai->OnWeaponAttack(10);
  Frames(1);
  ai->PathData.HasPathGenerated = true;
  ai->PathData.GeneratedPath.clear();
  ai->UpdateAIInputs();
  EXPECT_TRUE(ai->PathData.HasReachedDestination);
}

// Knocked 7 m to the side, the car drives on its own wheels towards its lane and stays upright.
TEST_F(TrafficCarTest, AKnockedOffCarDrivesItsRouteOnItsWheels) {
  manager->Acceleration = 3;
  AICarHandler* ai = SpawnCar(0.2f);
  Seconds(0.2f);
  ai->DebugBringOffRoad();
  Frames(1);
  car->transform()->SetPosition(car->transform()->position() + Vector3(7, 0.2f, 0));
  rt.NotifyTeleported(car);
  Vector3 from = car->transform()->position();
  Seconds(2);
  EXPECT_LT(Vector3::Distance(car->transform()->position(), from), 0.5f) << "nothing happens before the route";
  Seconds(5);
  EXPECT_GT(Vector3::Distance(car->transform()->position(), from), 5);
  EXPECT_GT(car->transform()->up().y, 0.9f);
  EXPECT_TRUE(ai->Config.RearWheels[0]->isGrounded());
  EXPECT_GT(ai->Inputs.Speed, 3);
  EXPECT_GT(ai->PathData.GeneratedPath.size(), 1u);
}

}  // namespace
}  // namespace qm
