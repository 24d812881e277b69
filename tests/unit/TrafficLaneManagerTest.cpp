// The lane manager in the city: spawning, the flow of 100 cars through the junctions, distance tiers
// with their body settings, the hand-back of far cars, sparks and despawning.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/WheelCollider.h"
#include "scenes/CityLayout.h"
#include "tests/support/AllocationCounter.h"
#include "tests/unit/CityWorld.h"
#include "traffic/AICarHandler.h"

namespace qm {
namespace {

// Whether two car bodies (footprints of 1.8 x 4.4 m, seen from above) overlap.
bool Overlap(const Transform& a, const Transform& b) {
  const Vector2 half{0.9f, 2.2f};
  // Separating-axis test: two rectangles are apart exactly when their shadows on one of their side
  // directions leave a gap, so each car's right and forward are tried in turn.
  Vector3 axesA[2] = {a.right(), a.forward()}, axesB[2] = {b.right(), b.forward()};
  Vector3 d = b.position() - a.position();
  for (const Vector3* axes : {axesA, axesB})
    for (int k = 0; k < 2; ++k) {
      // Height is dropped and the length restored, since the axis of a pitched or rolled car gets
      // shorter when flattened.
      Vector3 n(axes[k].x, 0, axes[k].z);
      n = n.normalized();
      // Half the length of a car's shadow on n. For two parallel cars side by side, n to the right
      // gives 0.9 + 0.9 = 1.8, so centres 2 m apart are clear, while 1.7 m apart the next axis has
      // to decide.
      auto extent = [&](const Vector3* ax) {
        return half.x * std::fabs(Vector3::Dot(ax[0], n)) + half.y * std::fabs(Vector3::Dot(ax[1], n));
      };
      if (std::fabs(Vector3::Dot(d, n)) > extent(axesA) + extent(axesB)) return false;
    }
  return true;
}

// One city serves the whole suite, so SetUp must undo what the previous test left: it removes the
// cars, restores the hit action and leaves the player as the sole monitored transform. Other
// state, such as the spark index, carries over. The tests rely on cars being numbered from 0 again
// when they index Cars and Slots.
class TrafficCity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { world_ = new CityWorld(true); }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }
  void SetUp() override {
    manager().DespawnAllTraffic();
    manager().ActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
    manager().MonitoredTransforms.clear();
    player_ = world_->Find("Player");
    if (!player_) player_ = world_->rt.CreateGameObject("Player");
    player_->transform()->SetPosition({0, 0.5f, -121.75f});
    manager().AddMonitoredTransform(player_->transform());
    Frames(1);
  }
  static TrafficLaneManager& manager() { return *world_->Find("TrafficLaneManager")->GetComponent<TrafficLaneManager>(); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->rt.RunFrame();
  }
  static void Spawn(int n) {
    for (int i = 0; i < n; ++i) manager().SpawnRandomVehicle(-1, -1);
  }
  static Vector3 CarPosition(int id) { return manager().Cars[static_cast<size_t>(id)].VehicleObj->transform()->position(); }
  static AICarHandler* Handler(int id) { return manager().Cars[static_cast<size_t>(id)].VehicleObj->GetComponent<AICarHandler>(); }

  static inline CityWorld* world_ = nullptr;
  GameObject* player_ = nullptr;
};

TEST_F(TrafficCity, SpawnsEveryRequestedCarOnOrdinaryRoadsAwayFromThePlayer) {
  Spawn(100);
  TrafficLaneManager& m = manager();
  ASSERT_EQ(m.ActiveVehicleCount(), 100);
  EXPECT_EQ(m.PendingSpawns(), 0);
  for (int id = 0; id < 100; ++id) {
    const VehicleTrafficData& car = m.Cars[static_cast<size_t>(id)];
    const AIVehicleLaneData& slot = m.Slots[static_cast<size_t>(id)];
    EXPECT_EQ(car.VehicleObj->name, "TrafficCar" + std::to_string(id));
    // A negative id marks an ordinary road; the flow test counts ids from 0 up as junctions.
    EXPECT_LT(m.Network.road(slot.RoadID).IntersectionID, 0);
    EXPECT_GE(m.DistanceToMonitored(m.Network.lane(slot.RoadID, slot.LaneID).Bezier.start()), 50);
    EXPECT_EQ(slot.VehicleID, id);
    EXPECT_FLOAT_EQ(slot.VehicleSpeed, 1);
    EXPECT_NE(slot.CalculationMode, 4) << "classified at spawn";
    EXPECT_TRUE(car.IsOnRoad);
    // The two 6000s cancel, so the expected mass is AveragePlayerMass itself.
    EXPECT_FLOAT_EQ(car.VehicleRigidbody->mass(), 6000 * m.AveragePlayerMass / 6000);
    // Compared once all 100 cars exist, so a record that moved while Cars grew would show up as a
    // stale pointer.
    EXPECT_EQ(Handler(id)->SelfVehicleData, &car);
  }
}

// 100 cars for 40 s: nobody drives through anybody, at junctions or elsewhere, and the traffic
// keeps moving (no car stands for good, nothing deadlocks).
TEST_F(TrafficCity, HundredCarsFlowWithoutDrivingThroughEachOther) {
  Spawn(100);
  TrafficLaneManager& m = manager();
  std::vector<Vector3> start(100), last(100);
  // Path length summed frame by frame, so a car that circles back to its start still counts as
  // driven.
  std::vector<float> driven(100, 0);
  for (int id = 0; id < 100; ++id) start[static_cast<size_t>(id)] = last[static_cast<size_t>(id)] = CarPosition(id);
  int overlaps = 0;
  int junctionEntries = 0;
  for (int frame = 0; frame < 60 * 40; ++frame) {
    Frames(1);
    for (int a = 0; a < 100; ++a) {
      Vector3 pa = CarPosition(a);
      driven[static_cast<size_t>(a)] += Vector3::Distance(pa, last[static_cast<size_t>(a)]);
      last[static_cast<size_t>(a)] = pa;
      for (int b = a + 1; b < 100; ++b) {
        float d = Vector3::Distance(pa, CarPosition(b));
        // Two footprints can touch only when their centres are within two half-diagonals, 2 x 2.38
        // = 4.76 m, so 5 m sorts out far pairs before the costlier test. The distance includes
        // height, so a car well above another is no overlap. Details are reported for the first
        // overlap alone; the counter below goes on.
        if (d < 5 && overlaps == 0 && Overlap(*m.Cars[static_cast<size_t>(a)].VehicleObj->transform(), *m.Cars[static_cast<size_t>(b)].VehicleObj->transform())) {
          auto& sa = m.Slots[static_cast<size_t>(a)];
          auto& sb = m.Slots[static_cast<size_t>(b)];
          ADD_FAILURE() << "frame " << frame << ": car " << a << " on " << m.Network.road(sa.RoadID).Name << " lane " << sa.LaneID
                        << " and car " << b << " on " << m.Network.road(sb.RoadID).Name << " lane " << sb.LaneID << " overlap";
        }
        overlaps += d < 5 && Overlap(*m.Cars[static_cast<size_t>(a)].VehicleObj->transform(), *m.Cars[static_cast<size_t>(b)].VehicleObj->transform()) ? 1 : 0;
      }
    }
    // Sampled twice a second, 80 times in all, so a car that stays in a junction counts again at
    // each sample.
    if (frame % 30 == 0)
      for (const auto& s : m.Slots) junctionEntries += m.Network.road(s.RoadID).IntersectionID >= 0 ? 1 : 0;
  }
  EXPECT_EQ(overlaps, 0) << "frames times pairs of cars that overlapped";
  int moving = 0;
  // 150 m in 40 s is an average of 3.75 m/s; up to ten cars may fall short of it.
  for (float d : driven) moving += d > 150 ? 1 : 0;
  EXPECT_GE(moving, 90) << "cars that drove at least 150 m in 40 s";
  EXPECT_GT(junctionEntries, 100) << "cars seen crossing junctions";
  for (int id = 0; id < 100; ++id) EXPECT_TRUE(m.Cars[static_cast<size_t>(id)].IsOnRoad);
}

TEST_F(TrafficCity, TiersFollowTheDistanceAndSetBodyAndWheels) {
  Spawn(1);
  TrafficLaneManager& m = manager();
  VehicleTrafficData& car = m.Cars[0];
  struct Case {
    float distance;
    bool onRoad;
    int tier;
    bool kinematic, gravity, collisions, wheels;
  } cases[] = {
      {10, true, 0, true, false, true, false},    {60, true, 1, true, false, true, false},
      {150, true, 2, true, false, false, false},  {250, true, 3, true, false, false, false},
      {10, false, 0, false, true, true, true},    {150, false, 2, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << (c.onRoad ? " on the rails" : " off the rails"));
    Vector3 at = CarPosition(0);
    // Straight above the car, so the distance is the case's number whichever way the car faces.
    player_->transform()->SetPosition(at + Vector3(0, c.distance, 0));
    car.IsOnRoad = c.onRoad;
    // Makes the distance check due at once; otherwise the update could keep the previous case's
    // tier.
    m.Slots[0].TimeUntilNextDistanceCheck = 0;
    m.Update();  // one calculation tick, without moving anything else
    EXPECT_EQ(m.Slots[0].CalculationMode, c.tier);
    Rigidbody* body = car.VehicleRigidbody.get();
    EXPECT_EQ(body->isKinematic(), c.kinematic);
    EXPECT_EQ(body->useGravity(), c.gravity);
    EXPECT_EQ(body->detectCollisions(), c.collisions);
    EXPECT_EQ(Handler(0)->CacheIsWheelColliderActive, c.wheels);
    EXPECT_EQ(Handler(0)->Config.FrontWheels[0]->enabled(), c.wheels);
  }
}

TEST_F(TrafficCity, AFarCarOffTheRailsIsRepairedAndPutBackOnItsLane) {
  Spawn(1);
  TrafficLaneManager& m = manager();
  player_->transform()->SetPosition(CarPosition(0) + Vector3(5, 0, 0));
  // 40 frames are two thirds of a second, longer than the half second between tier checks, so the
  // car has been classed with the player near before it is hit.
  Frames(40);
  AICarHandler* ai = Handler(0);
  ai->OnWeaponAttack(60);
  EXPECT_FALSE(m.Cars[0].IsOnRoad);
  Frames(2);
  EXPECT_FALSE(m.Cars[0].VehicleRigidbody->isKinematic());
  player_->transform()->SetPosition({500, 0, 500});
  Frames(60 * 3 + 5);
  EXPECT_TRUE(m.Cars[0].IsOnRoad);
  EXPECT_FALSE(m.Cars[0].IsAllowedOffRoadMovement);
  EXPECT_FLOAT_EQ(ai->VehicleHealth, 1);
  EXPECT_TRUE(m.Cars[0].VehicleRigidbody->isKinematic());
  EXPECT_FALSE(m.Cars[0].VehicleRigidbody->useGravity());
  EXPECT_EQ(m.Slots[0].CalculationMode, 3);
  // Far cars are placed at their tier checks, twice a second.
  EXPECT_LT(Vector3::Distance(CarPosition(0), m.Cars[0].LastTargetPosition), m.CruiseSpeed * m.OnRoadCheckInterval + 0.5f);
}

TEST_F(TrafficCity, SparksCycleThroughThePoolOfFive) {
  TrafficLaneManager& m = manager();
  ASSERT_EQ(m.Sparks.size(), 5u);
  m.CurrentSparkIndex = 0;
  for (int i = 0; i < 7; ++i) m.PlaySpark({static_cast<float>(i), 1, 0});
  EXPECT_EQ(m.CurrentSparkIndex, 2);
  EXPECT_EQ(m.Sparks[0].Obj->name, "Spark0");
  EXPECT_TRUE(m.Sparks[1].Particle->isPlaying());
  // The calls with x from 0 to 4 fill the pool, 5 goes to slot 0 and 6 to slot 1; slot 2 keeps its
  // first spark and comes next.
  EXPECT_FLOAT_EQ(m.Sparks[1].Obj->transform()->position().x, 6);
  EXPECT_FLOAT_EQ(m.Sparks[2].Obj->transform()->position().x, 2);
}

// Cars leaving their rails in play (wheels on, a physical body meeting the city, a rejoin chain of
// route builds, sparks) use room made when they spawned: the first hits of the game allocate nothing.
TEST_F(TrafficCity, CarsKnockedOffTheirRailsInPlayAllocateNothing) {
  if (!alloc::Available()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
  Spawn(100);
  Frames(60);
  TrafficLaneManager& m = manager();
  // Filled before counting starts, since push_back itself allocates.
  std::vector<AICarHandler*> near;
  for (int id = 0; id < 100; ++id)
    if (m.Slots[static_cast<size_t>(id)].CalculationMode < 2) near.push_back(Handler(id));
  ASSERT_GE(near.size(), 8u);
  const int offBefore = m.OffRoadCount();
  // Counting runs from here until count() is read. In between, results are kept in plain integers
  // and the expectations wait until afterwards, because a gtest message could allocate.
  const alloc::Scope allocations;
  for (size_t k = 0; k < 8; ++k) near[k]->OnWeaponAttack(0);
  Frames(10);
  const int offAfter = m.OffRoadCount();
  int chains = 0;
  // Read after 10 frames, while the delays are still pending; the 600 frames that follow give them
  // time to run out and build routes.
  for (size_t k = 0; k < 8; ++k) chains += near[k]->PendingRejoinDelays();
  Frames(600);
  const long long allocated = allocations.count();
  int routes = 0;
  for (size_t k = 0; k < 8; ++k) routes += near[k]->PathData.HasPathGenerated ? 1 : 0;
  EXPECT_EQ(allocated, 0);
  // Without these three checks, zero allocations would also pass if nothing had happened; two of
  // the eight cars may stay out of each count.
  EXPECT_GE(offAfter, offBefore + 6) << "the knocked cars left their rails";
  EXPECT_GE(chains, 6) << "and started their rejoin chains";
  EXPECT_GE(routes, 6) << "which built their routes";
}

TEST_F(TrafficCity, DespawnRemovesEveryCar) {
  Spawn(10);
  Frames(2);
  manager().DespawnAllTraffic();
  Frames(1);
  EXPECT_EQ(manager().Cars.size(), 0u);
  EXPECT_EQ(world_->Find("TrafficCar0"), nullptr);
  // Each lane lists its own active cars; a leftover entry would refer to a car that no longer
  // exists.
  for (const auto& road : manager().TrafficMaps[0].RoadData)
    for (const auto& lane : road.Lanes) EXPECT_TRUE(lane.ActiveAIVehicles.empty());
}

}  // namespace
}  // namespace qm
