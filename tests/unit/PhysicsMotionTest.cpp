// The physics of a city in motion stays off the heap: 100 bodies of the game's city (50 wheeled
// cars driving laps under motor torque and steering, 50 crates dropped into their lanes) step for
// ten minutes of game time after a minute of warm-up, which lets Bullet's recycled blocks and the
// contact buffers reach the peak that this traffic needs. Every minute the cars must have kept
// driving and the bodies kept colliding with each other and with the city, or the count proves
// nothing.
#include "scenes/CityLayout.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MovingTraffic.h"
#include "tests/unit/CityWorld.h"

namespace qm {
namespace {

constexpr int kStepsPerMinute = 3000;  // of 0.02 s

TEST(PhysicsMotion, HundredMovingBodiesStepTenMinutesWithoutAllocating) {
  if (!alloc::Available()) GTEST_SKIP() << "the allocation counter is not available in sanitizer builds";
  CityWorld city;
  testsupport::MovingTraffic traffic(city.rt, City::kStreetLines, 50, 50);
  ASSERT_EQ(traffic.bodyCount(), 100);
  for (int i = 0; i < kStepsPerMinute; ++i) traffic.Step();

  const long long bulletBlocks = PhysicsWorld::heapAllocations();
  long long total = 0;
  for (int minute = 1; minute <= 10; ++minute) {
    const double distance = traffic.carDistance();
    const long long withBodies = traffic.collisions(true), withCity = traffic.collisions(false);
    const alloc::Scope allocations;
    for (int i = 0; i < kStepsPerMinute; ++i) traffic.Step();
    total += allocations.count();
    EXPECT_EQ(allocations.count(), 0) << "minute " << minute;
    // At least 5 m/s on average for every car, a crate or a car struck every second or so, and
    // nothing through the ground or over the edge.
    EXPECT_GT(traffic.carDistance() - distance, 50 * 60 * 5.0) << "minute " << minute;
    EXPECT_GT(traffic.collisions(true) - withBodies, 300) << "minute " << minute;
    EXPECT_GT(traffic.collisions(false) - withCity, 300) << "minute " << minute;
    EXPECT_GE(traffic.carsFasterThan(2.0f), 40) << "minute " << minute;
    EXPECT_GE(traffic.cratesAwake(), 10) << "minute " << minute;
    EXPECT_EQ(traffic.bodiesLost(City::kMapHalfSize), 0) << "minute " << minute;
  }
  EXPECT_EQ(total, 0);
  EXPECT_EQ(PhysicsWorld::heapAllocations(), bulletBlocks) << "Bullet's blocks come from its free lists";
}

}  // namespace
}  // namespace qm
