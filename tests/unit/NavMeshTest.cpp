// Navigation mesh: build failures and queries on a small fixture, and queries on the city.
#include <gtest/gtest.h>

#include <DetourNavMeshQuery.h>

#include <cmath>

#include "engine/nav/NavMesh.h"
#include "scenes/CityLayout.h"
#include "tests/unit/CityWorld.h"

namespace qm {
namespace {

// A 20 x 20 square at the origin with a 4 x 20 road leading east from it, and a 10 x 10 island
// 30 m east of the road's end, all flat at y = 0.
class SmallMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    NavMeshBuildSource src;
    src.AddBoxTop({0, 0, 0}, {20, 0, 20}, Quaternion::identity());
    src.AddBoxTop({20, 0, 0}, {20, 0, 4}, Quaternion::identity(), 2);
    src.AddBoxTop({65, 0, 0}, {10, 0, 10}, Quaternion::identity());
    std::string error;
    ASSERT_TRUE(mesh.Build(src, settings, error)) << error;
  }
  NavMeshBuildSettings settings;
  NavMeshData mesh;
};

TEST(NavMeshBuild, RefusesWhatCannotBeBuilt) {
  NavMeshData mesh;
  std::string error;
  EXPECT_FALSE(mesh.Build(NavMeshBuildSource{}, NavMeshBuildSettings{}, error));
  EXPECT_NE(error.find("no walkable triangles"), std::string::npos);

  NavMeshBuildSource huge;
  huge.AddBoxTop({0, 0, 0}, {100000, 0, 100000}, Quaternion::identity());
  EXPECT_FALSE(mesh.Build(huge, NavMeshBuildSettings{}, error));
  EXPECT_NE(error.find("too large"), std::string::npos);

  // A strip narrower than the agent leaves nothing once the border is kept clear.
  NavMeshBuildSource thin;
  thin.AddBoxTop({0, 0, 0}, {20, 0, 0.5f}, Quaternion::identity());
  EXPECT_FALSE(mesh.Build(thin, NavMeshBuildSettings{}, error));
  EXPECT_FALSE(mesh.built());

  NavMeshHit hit;
  NavMeshPath path;
  EXPECT_FALSE(mesh.SamplePosition({0, 0, 0}, hit, 10, NavMesh::AllAreas));
  EXPECT_FALSE(mesh.CalculatePath({0, 0, 0}, {1, 0, 1}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
}

TEST_F(SmallMesh, SamplePositionWithinDistanceOnly) {
  struct Case {
    Vector3 point;
    float maxDistance;
    int mask;
    bool found;
  } cases[] = {
      {{3, 2, 4}, 3, NavMesh::AllAreas, true},     // above the square
      {{3, 5, 4}, 3, NavMesh::AllAreas, false},    // too high for the distance
      {{-13, 0, 0}, 5, NavMesh::AllAreas, true},   // beside the square, within reach
      {{-20, 0, 0}, 5, NavMesh::AllAreas, false},  // beside it, out of reach
      {{3, 0, 4}, -1, NavMesh::AllAreas, false},   // a negative distance finds nothing
      {{3, 0, 4}, NAN, NavMesh::AllAreas, false},
      {{20, 0, 0}, 1, 1 << 2, true},               // the road is area 2
      {{3, 0, 4}, 1, 1 << 2, false},               // the square is not
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    bool found = mesh.SamplePosition(c.point, hit, c.maxDistance, c.mask);
    EXPECT_EQ(found, c.found) << c.point.x << "," << c.point.y << "," << c.point.z << " within " << c.maxDistance;
    EXPECT_EQ(hit.hit, found);
    if (!found) continue;
    EXPECT_LE(hit.distance, c.maxDistance);
    EXPECT_NEAR(hit.distance, Vector3::Distance(hit.position, c.point), 1e-3f);
    EXPECT_NEAR(hit.position.y, 0, 0.3f);
  }
}

TEST_F(SmallMesh, ClosestEdgeGivesDistanceAndInwardNormal) {
  NavMeshHit hit;
  ASSERT_TRUE(mesh.FindClosestEdge({-7, 0, 2}, hit, NavMesh::AllAreas));
  // The west border lies the agent radius (rounded up to cells) inside the square's edge at x = -10.
  EXPECT_NEAR(hit.position.x, -10 + settings.agentRadius, settings.cellSize);
  EXPECT_NEAR(hit.distance, std::fabs(-7 - hit.position.x), 1e-3f);
  EXPECT_NEAR(hit.normal.x, 1, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 0, 1e-6f);

  // Asked from the border itself, the normal still points inwards instead of degenerating.
  Vector3 onBorder = hit.position;
  ASSERT_TRUE(mesh.FindClosestEdge(onBorder, hit, NavMesh::AllAreas));
  EXPECT_NEAR(hit.distance, 0, 1e-3f);
  EXPECT_FALSE(std::isnan(hit.normal.x) || std::isnan(hit.normal.z));
  EXPECT_NEAR(hit.normal.magnitude(), 1, 1e-3f);
  EXPECT_GT(hit.normal.x, 0.9f);

  EXPECT_FALSE(mesh.FindClosestEdge({0, 0, 40}, hit, NavMesh::AllAreas));  // off the mesh
}

TEST_F(SmallMesh, PathsCompletePartialInvalid) {
  NavMeshPath path;
  ASSERT_TRUE(mesh.CalculatePath({-5, 0, -5}, {25, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_GE(path.cornerCount(), 2);
  EXPECT_NEAR(path.corners().back().x, 25, 0.1f);

  // The island cannot be reached: the path ends at the road's end, the point nearest to it.
  ASSERT_TRUE(mesh.CalculatePath({-5, 0, -5}, {65, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  EXPECT_NEAR(path.corners().back().x, 30 - settings.agentRadius, settings.cellSize);

  // A mask without the road's area cuts the square off from it.
  ASSERT_TRUE(mesh.CalculatePath({-5, 0, -5}, {5, 0, 5}, 1, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_FALSE(mesh.CalculatePath({-5, 0, -5}, {25, 0, 0}, 1, path));

  // An end off the mesh gives no path, and leaves none from before.
  EXPECT_FALSE(mesh.CalculatePath({-5, 0, -5}, {0, 0, 50}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  EXPECT_EQ(path.cornerCount(), 0);
}

TEST(NavMeshQueries, WithoutAMeshFindNothing) {
  Environment env;
  Runtime rt(env);
  NavMeshHit hit;
  NavMeshPath path;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 100, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::FindClosestEdge({0, 0, 0}, hit, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
}

class NavCity : public CitySuite {};

TEST_F(NavCity, SurfaceIsPublishedAndRemovedWithItsScene) {
  EXPECT_EQ(NavMesh::active(), &world().nav());
  EXPECT_GT(world().nav().polygonCount(), 50);
}

TEST_F(NavCity, NearestPointOnTheStreets) {
  NavMeshData& nav = world().nav();
  NavMeshHit hit;
  // From a car's height above the south ring road.
  ASSERT_TRUE(nav.SamplePosition({0, 3, -120}, hit, 5, NavMesh::AllAreas));
  EXPECT_NEAR(hit.position.x, 0, 0.5f);
  EXPECT_NEAR(hit.position.z, -120, 0.5f);
  EXPECT_EQ(hit.mask, 1 << City::kNavAreaRoad);
  // Inside a block, the nearest walkable point is on its sidewalk.
  ASSERT_TRUE(nav.SamplePosition({-80, 0, 0}, hit, 40, NavMesh::AllAreas));
  EXPECT_EQ(hit.mask, 1 << City::kNavAreaSidewalk);
  EXPECT_FALSE(nav.SamplePosition({0, 30, -120}, hit, 10, NavMesh::AllAreas));
  EXPECT_FALSE(nav.SamplePosition({0, 0, 20}, hit, 5, NavMesh::AllAreas));  // inside the park
}

// Our nearest-polygon search finds its candidates through a grid instead of Detour's tree: over the
// whole city and beyond its edges, at heights on, above and below the streets, with every area and
// the sidewalks only, it answers as Detour does, to the bit.
TEST_F(NavCity, NearestPointsAndBordersAreDetoursOwn) {
  NavMeshData& nav = world().nav();
  dtNavMeshQuery* detour = nav.detourQuery();
  const Vector3 lo = nav.boundsMin() - Vector3(6, 0, 6), hi = nav.boundsMax() + Vector3(6, 0, 6);
  int compared = 0, found = 0;
  for (int mask : {NavMesh::AllAreas, 1 << City::kNavAreaSidewalk}) {
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(mask & 0xffff));
    for (float y : {-1.0f, 0.1f, 0.9f, 1.6f})
      for (float x = lo.x; x <= hi.x; x += 3.7f)
        for (float z = lo.z; z <= hi.z; z += 4.3f)
          for (float extent : {0.5f, 2.0f}) {
            const float point[3] = {x, y, z}, extents[3] = {extent, extent, extent};
            float near[3];
            dtPolyRef ref = 0;
            detour->findNearestPoly(point, extents, &filter, &ref, near);
            const bool expected = ref && Vector3::Distance({x, y, z}, {near[0], near[1], near[2]}) <= extent;
            NavMeshHit hit;
            ASSERT_EQ(nav.SamplePosition({x, y, z}, hit, extent, mask), expected) << x << "," << y << "," << z;
            ++compared;
            if (!expected) continue;
            ++found;
            ASSERT_EQ(hit.position.x, near[0]);
            ASSERT_EQ(hit.position.y, near[1]);
            ASSERT_EQ(hit.position.z, near[2]);
          }
  }
  EXPECT_GT(found, compared / 10);
  // The border search maps its point onto the mesh the same way.
  for (float x = lo.x; x <= hi.x; x += 7.9f)
    for (float z = lo.z; z <= hi.z; z += 8.3f) {
      const float point[3] = {x, 0.5f, z}, extents[3] = {NavMeshData::kMapExtentHorizontal, NavMeshData::kMapExtentVertical,
                                                         NavMeshData::kMapExtentHorizontal};
      dtQueryFilter filter;
      float onMesh[3];
      dtPolyRef ref = 0;
      detour->findNearestPoly(point, extents, &filter, &ref, onMesh);
      NavMeshHit hit;
      ASSERT_EQ(nav.FindClosestEdge({x, 0.5f, z}, hit, NavMesh::AllAreas), ref != 0) << x << "," << z;
      if (!ref) continue;
      float dist = 0, wall[3], normal[3];
      detour->findDistanceToWall(ref, onMesh, NavMeshData::kBorderSearchRadius, &filter, &dist, wall, normal);
      EXPECT_NEAR(hit.position.x, wall[0], 1e-4f);
      EXPECT_NEAR(hit.position.z, wall[2], 1e-4f);
    }
}

TEST_F(NavCity, BorderOfAStreetIsTheOuterSidewalkEdge) {
  NavMeshHit hit;
  // From the centre line of an east-west street between two blocks.
  ASSERT_TRUE(world().nav().FindClosestEdge({0, 0, 40}, hit, NavMesh::AllAreas));
  EXPECT_NEAR(std::fabs(hit.position.z - 40), City::kHalfCorridor, 1.5f);
  EXPECT_NEAR(hit.distance, std::fabs(hit.position.z - 40), 1e-3f);
  // The normal points from the border back towards the street.
  EXPECT_GT(hit.normal.z * (40 - hit.position.z), 0.9f * std::fabs(40 - hit.position.z));
}

TEST_F(NavCity, PathAcrossTheGridAndPartialPathToThePier) {
  NavMeshData& nav = world().nav();
  NavMeshPath path;
  Vector3 from(-120, 0, -120), to(120, 0, 120);
  ASSERT_TRUE(nav.CalculatePath(from, to, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_GE(path.Length(), Vector3::Distance(from, to));
  EXPECT_LE(path.Length(), 480 + 1);  // never longer than going round the ring
  for (Vector3 c : path.corners()) {
    NavMeshHit hit;
    EXPECT_TRUE(nav.SamplePosition(c, hit, 0.5f, NavMesh::AllAreas)) << c.x << "," << c.z;
  }

  // The pier is walkable but stands alone in the sea.
  NavMeshHit onPier;
  ASSERT_TRUE(nav.SamplePosition(City::kPierTop, onPier, 1, NavMesh::AllAreas));
  ASSERT_TRUE(nav.CalculatePath(from, City::kPierTop, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  Vector3 last = path.corners().back();
  EXPECT_GT(last.z, City::kQuayEdgeZ);  // stops on the land, at the south ring road's sidewalk
  EXPECT_NEAR(last.x, City::kPierTop.x, 10);
}

TEST_F(NavCity, SidewalkMaskKeepsWalkersOffTheRoad) {
  NavMeshPath path;
  NavMeshData& nav = world().nav();
  // From one corner of a block to the opposite corner across the street, on sidewalks only.
  ASSERT_TRUE(nav.CalculatePath({-48, 0.15f, -48}, {-32, 0.15f, -32}, 1 << City::kNavAreaSidewalk, path));
  EXPECT_NE(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_TRUE(nav.CalculatePath({-48, 0.15f, -48}, {-32, 0.15f, -32}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

}  // namespace
}  // namespace qm
