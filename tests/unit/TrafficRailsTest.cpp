// The rails on one lane: a car on its rails stops behind a wreck standing in its lane (or, when the
// manager is told not to, runs into it), and behind the player.
#include <gtest/gtest.h>

#include "tests/unit/TrafficCarKit.h"

namespace qm {
namespace {

class TrafficRails : public testkit::TrafficCarTest {
 protected:
  // A wreck in the lane's middle and a car on its rails 40 m behind it, the player beside that one.
  void SetUpWreck() {
    manager->ActionWhenHit = ActionWhenHit::StopBecomePhysical;
    wreck = SpawnCar(0.5f);
    Seconds(0.2f);
    wreck->DebugBringOffRoad();
    SpawnCar(0.3f);
    follower = id;
    manager->Acceleration = 3;
    manager->Slots[static_cast<size_t>(follower)].VehicleSpeed = 0.5f;
  }
  float Gap() const {
    Vector3 a = manager->Cars[static_cast<size_t>(follower)].VehicleObj->transform()->position();
    return wreck->transform()->position().z - a.z;
  }
  AICarHandler* wreck = nullptr;
  int follower = -1;
};

// It keeps clear of it: the two sedans are 4.4 m long, so their centres stay a length and a metre apart.
TEST_F(TrafficRails, ACarOnItsRailsStopsBehindAWreckInItsLane) {
  SetUpWreck();
  Seconds(8);
  EXPECT_GT(Gap(), 4.4f + 1);
  EXPECT_LT(Gap(), manager->VehicleSpacing + 1);
  EXPECT_TRUE(manager->Cars[static_cast<size_t>(follower)].IsOnRoad);
  EXPECT_EQ(manager->Slots[static_cast<size_t>(follower)].LastBlockageReason, BlockageType::AI);
}

// Told not to stop, the car drives into the wreck, and the impact knocks it off its rails too.
TEST_F(TrafficRails, NotStoppingForWrecksTheCarRunsIntoIt) {
  manager->StopForOffRoadCars = false;
  SetUpWreck();
  Seconds(8);
  EXPECT_FALSE(manager->Cars[static_cast<size_t>(follower)].IsOnRoad);
  EXPECT_GE(JournalCount("audio-oneshot HitAudioSource"), 1);
}

TEST_F(TrafficRails, ACarOnItsRailsWaitsForThePlayerStandingInItsLane) {
  AICarHandler* ai = SpawnCar(0.3f);
  manager->Acceleration = 3;
  Vector3 at = car->transform()->position();
  player->transform()->SetPosition(at + Vector3(0, 0, 20));
  Seconds(8);
  float gap = player->transform()->position().z - car->transform()->position().z;
  EXPECT_GT(gap, 3.0f);
  EXPECT_LT(gap, 7.0f);
  EXPECT_EQ(manager->Slots[static_cast<size_t>(id)].LastBlockageReason, BlockageType::Player);
  EXPECT_TRUE(ai->SelfVehicleData->IsOnRoad);
}

}  // namespace
}  // namespace qm
