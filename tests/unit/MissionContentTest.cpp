// The mission templates in the city: mission n holds at least n + 1 enemies, its guards' route of
// at least two waypoints lies on walkable ground, and its end point stands on a road the player
// can drive to.
#include "engine/nav/NavMesh.h"
#include "game/Detection.h"
#include "tests/unit/CityWorld.h"

namespace qm {
namespace {

class MissionContent : public CitySuite {};

TEST_F(MissionContent, EveryMissionHasItsEnemiesARouteOnWalkableGroundAndAnEndPoint) {
  CityWorld& w = world();
  GameSceneContext ctx{w.rt};
  ctx.gm = w.gm;
  for (int i = 0; i < 6; ++i) w.gm->_MissionData.push_back({"call", nullptr});
  BuildMissions(ctx);
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE("Mission" + std::to_string(n));
    const ObjectTemplate* t = w.gm->_MissionData[n].MissionTemplate;
    ASSERT_NE(t, nullptr);
    GameObject* mission = w.rt.Instantiate(*t, nullptr);
    EXPECT_EQ(mission->name, "Mission" + std::to_string(n));
    int enemies = 0;
    while (mission->FindDescendant("Enemy" + std::to_string(enemies + 1))) ++enemies;
    EXPECT_GE(enemies, n + 1);
    if (n == 0) {
      EXPECT_EQ(enemies, 1);
    }
    int points = 0;
    while (GameObject* p = mission->FindDescendant("WayPoints" + std::to_string(points))) {
      NavMeshHit hit;
      EXPECT_TRUE(w.nav().SamplePosition(p->transform()->position(), hit, 0.3f, NavMesh::AllAreas)) << p->name;
      ++points;
    }
    EXPECT_GE(points, 2);
    GameObject* end = mission->FindDescendant("EndPoint");
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->GetComponent<Detection>()->IsThisEndPoint);
    NavMeshHit road;
    EXPECT_TRUE(w.nav().SamplePosition(end->transform()->position(), road, 2.0f, NavMesh::AllAreas));
    Destroy(mission);
    w.rt.RunFrame();
  }
}

}  // namespace
}  // namespace qm
