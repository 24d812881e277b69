// Lane curves, and the city's lane network: continuous, linked at every intersection, no dead ends.
#include <gtest/gtest.h>

#include <set>

#include "scenes/CityLanes.h"
#include "scenes/CityLayout.h"
#include "tests/unit/CityWorld.h"

namespace qm {
namespace {

TEST(LaneCurve, FractionsMeasureLength) {
  LaneCurve line = LaneCurve::Straight({0, 0, 0}, {0, 0, 30});
  EXPECT_NEAR(line.length(), 30, 1e-3f);
  EXPECT_NEAR(line.GetPosition(0.5f).z, 15, 1e-3f);
  EXPECT_NEAR(line.GetLength(0.25f), 7.5f, 1e-3f);
  // Fractions outside 0 to 1 are clamped to the ends of the curve.
  EXPECT_EQ(line.GetPosition(-1), line.start());
  EXPECT_EQ(line.GetPosition(2), line.end());

  // A quarter turn of radius 10: its length is close to the arc's, and equal steps of the fraction
  // are equal steps along it, although the Bezier parameter is not evenly spaced.
  const float k = 0.5523f * 10;
  // The control points lie 5.523 along the tangent at each end, the usual cubic fit to a quarter
  // circle. The length should therefore be near 5 pi, or 15.71, and a tenth of it near 1.57.
  LaneCurve turn({0, 0, 0}, {0, 0, k}, {10 - k, 0, 10}, {10, 0, 10});
  EXPECT_NEAR(turn.length(), 3.14159f * 5, 0.05f);
  float step = turn.length() / 10;
  for (int i = 0; i < 10; ++i)
    EXPECT_NEAR(Vector3::Distance(turn.GetPosition(i / 10.0f), turn.GetPosition((i + 1) / 10.0f)), step, step * 0.02f);
  EXPECT_NEAR(turn.GetDirection(0).z, 1, 1e-3f);
  EXPECT_NEAR(turn.GetDirection(1).x, 1, 1e-3f);
  EXPECT_NEAR(turn.GetDirection(0.5f).magnitude(), 1, 1e-4f);
  // Raising the probe 1 m off the flat curve leaves its nearest point unchanged, so the fraction
  // that made it must come back.
  EXPECT_NEAR(turn.FindClosestFraction(turn.GetPosition(0.3f) + Vector3(0, 1, 0)), 0.3f, 0.01f);
}

TEST(LaneNetwork, ValidateFindsBrokenLinks) {
  LaneNetwork net;
  int a = net.AddRoad("A"), b = net.AddRoad("B", 0);
  net.AddLane(a, LaneCurve::Straight({0, 0, 0}, {0, 0, 10}));
  net.AddLane(b, LaneCurve::Straight({0, 0, 10}, {0, 0, 20}));
  net.AddLane(b, LaneCurve::Straight({3, 0, 10}, {3, 0, 20}));
  net.AddLane(b, LaneCurve::Straight({0, 0, 10}, {10, 0, 10}));
  std::string error;
  net.AddLink(a, 0, b, 0);
  net.AddLink(a, 0, b, 0);  // once only
  EXPECT_EQ(net.linkCount(), 1);
  EXPECT_TRUE(net.Validate(0.01f, error)) << error;
  EXPECT_EQ(net.intersectionCount(), 1);

  // Lane 1 starts 3 m to the side of A's end, lane 2 starts in the right place but heads off at 90
  // degrees, and lane 7 does not exist, as B has lanes 0 to 2.
  struct Case {
    int toLane;
    const char* fault;
  } cases[] = {{1, "ends 3"}, {2, "turns sharply"}, {7, "missing lane"}};
  for (const Case& c : cases) {
    // Each fault goes into a fresh copy, so the message can only come from that one bad link.
    LaneNetwork copy = net;
    copy.AddLink(a, 0, b, c.toLane);
    EXPECT_FALSE(copy.Validate(0.01f, error));
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
  }
}

// A class of its own makes gtest build one city for this suite. The tests share it, so none of
// them may change it.
class CityLanes : public CitySuite {};

TEST_F(CityLanes, EveryLaneContinuesAndIsFed) {
  const LaneNetwork& net = world().lanes();
  std::string error;
  EXPECT_TRUE(net.Validate(1e-3f, error)) << error;
  // 24 street segments of four lanes, 16 intersections.
  EXPECT_EQ(net.roadCount(), 40);
  EXPECT_EQ(net.intersectionCount(), 16);
  // Links are stored on the lane they leave, so the lanes they enter are gathered first and each
  // lane is then looked up in this set.
  std::set<std::pair<int, int>> fed;
  for (const auto& road : net.roads())
    for (const auto& lane : road.Lanes)
      for (const auto& j : lane.JointLanes) fed.insert({j.RoadID, j.LaneID});
  for (int r = 0; r < net.roadCount(); ++r) {
    const auto& road = net.road(r);
    EXPECT_EQ(road.RoadObj ? road.RoadObj->name : "", road.Name);
    for (int l = 0; l < static_cast<int>(road.Lanes.size()); ++l) {
      EXPECT_FALSE(road.Lanes[static_cast<size_t>(l)].JointLanes.empty()) << road.Name << " lane " << l << " leads nowhere";
      EXPECT_TRUE(fed.count({r, l})) << road.Name << " lane " << l << " is never entered";
      // Ordinary roads and intersection lanes alternate.
      for (const auto& j : road.Lanes[static_cast<size_t>(l)].JointLanes)
        EXPECT_NE(net.road(j.RoadID).IntersectionID >= 0, road.IntersectionID >= 0) << road.Name;
    }
  }
}

TEST_F(CityLanes, TrafficKeepsLeftOnStraightStreets) {
  const LaneNetwork& net = world().lanes();
  for (const auto& road : net.roads()) {
    if (road.IntersectionID >= 0) continue;
    ASSERT_EQ(road.Lanes.size(), 4u) << road.Name;
    // Lanes 0 and 2 are taken to run on opposite sides at equal distance, which makes their
    // midpoint the middle of the street.
    Vector3 centre = (road.Lanes[0].Bezier.GetPosition(0.5f) + road.Lanes[2].Bezier.GetPosition(0.5f)) * 0.5f;
    for (const auto& lane : road.Lanes) {
      // The left vector is the direction turned a quarter to the left: heading (0, 0, 1) gives
      // (-1, 0, 0). A lane at x = -1.75 from the centre then has offset +1.75, while traffic on
      // the right would give a negative offset and fail.
      Vector3 d = lane.Bezier.GetDirection(0.5f), left(-d.z, 0, d.x);
      float offset = Vector3::Dot(lane.Bezier.GetPosition(0.5f) - centre, left);
      EXPECT_TRUE(std::fabs(offset - 1.75f) < 1e-3f || std::fabs(offset - 5.25f) < 1e-3f) << road.Name << " " << offset;
      EXPECT_NEAR(lane.Bezier.length(), 80 - 2 * City::kStopLine, 1e-2f);
    }
  }
}

TEST_F(CityLanes, ADriveAlongTheLinksNeverBreaks) {
  const LaneNetwork& net = world().lanes();
  LaneNetwork::Link at{0, 0};
  Vector3 pos = net.lane(at).Bezier.start();
  float driven = 0;
  for (int step = 0; step < 200; ++step) {
    const auto& lane = net.lane(at);
    // Here pos is where the previous lane ended, so the lane just linked to must start there.
    ASSERT_NEAR(Vector3::Distance(pos, lane.Bezier.GetPosition(0)), 0, 1e-3f);
    driven += lane.Bezier.length();
    pos = lane.Bezier.GetPosition(1);
    // Cycle through the joints, so the drive turns as well as goes straight on.
    at = lane.JointLanes[static_cast<size_t>(step) % lane.JointLanes.size()];
  }
  EXPECT_GT(driven, 5000);
}

// The grid search finds what a look at every lane finds.
TEST_F(CityLanes, ClosestLaneSearchAgreesWithAFullScan) {
  const LaneNetwork& net = world().lanes();
  for (int k = 0; k < 200; ++k) {
    // The points are repeatable but scattered over -210 to 209 on both ground axes, with heights 0
    // to 4: k = 10 gives (160, 0, -140).
    Vector3 p(static_cast<float>((k * 37) % 420) - 210, static_cast<float>(k % 5), static_cast<float>((k * 91) % 420) - 210);
    float best = 1e30f;
    for (const auto& road : net.roads())
      for (const auto& lane : road.Lanes)
        best = std::min(best, Vector3::Distance(lane.Bezier.GetPosition(lane.Bezier.FindClosestFraction(p)), p));
    LaneNetwork::Link found;
    float fraction, distance;
    ASSERT_TRUE(net.FindClosestLane(p, found, fraction, distance));
    // Distances are compared, not lanes, since several lanes can be equally near, as where they
    // start from one point.
    EXPECT_NEAR(distance, best, 1e-3f) << p.x << "," << p.z;
    EXPECT_NEAR(Vector3::Distance(net.lane(found).Bezier.GetPosition(fraction), p), distance, 1e-3f);
  }
}

}  // namespace
}  // namespace qm
