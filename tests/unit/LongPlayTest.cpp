// A long stretch of play as a player plays it, across the seams between the game flow, the traffic,
// the helicopter and the combat actors. Each of six rounds takes over a traffic car and drives it
// through the traffic, rams one car and shoots another, fights a mission to its end, dies and is
// revived, sinks the car in the sea, and flies the helicopter twice (left in mid-air, then flown
// into the ground). After every round: no warning or error in the log, nothing left behind, the
// panels that fit a player on foot. At the end the traffic still runs on its rails and a steady
// frame of it allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/Runner.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/Rigidbody.h"
#include "game/MyGameManager.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

class LongPlay : public ::testing::Test {
 protected:
  void Run(const std::string& line) { runner.RunLine(line); }
  template <class... A>
  void Run(const A&... parts) {
    std::ostringstream line;
    (line << ... << parts);
    Run(line.str());
  }

  GameObject* Find(const std::string& name) {
    for (auto& go : app.runtime()->objects())
      if (go->name == name && !go->IsDestroyRequested()) return go.get();
    return nullptr;
  }
  bool Shown(const std::string& name) {
    GameObject* go = Find(name);
    return go && go->activeInHierarchy();
  }
  static MyGameManager& Game() { return *MyGameManager::Instance; }
  static TrafficLaneManager& Traffic() { return *TrafficLaneManager::Instance; }

  // ---- the rounds

  void Begin() {
    Run("store set review 5");
    Run("store set MissionToPlay 0");
    Run("launch");
    Run("wait 2.1");
    Run("settle");
    Run("press Btn_MainMenuToGarage");
    Run("press Btn_Play");
    Run("wait 5.6");
    Run("adnet close");
    Run("frames 2");
    // The pistol, so that shots reach.
    Run("press GamePlayPanel/Btn_OpenStore");
    Run("press Btn_OnclickWeaponbtn_2");
    Run("press SelectWeaponBtn");
    Run("press StorePanel/Btn_CloseStore");
  }

  void GetOut() {
    if (!Game().isPlayerInVehicle) return;
    if (Game().CurrentHelicopter) Run("press HeliControls/Btn_EnterExitHeli");
    else Run(Game().BikeIsCurrentVehicle ? "press BikeControlPanel/Btn_EnterExit" : "press CarControlPanel/Btn_EnterExit");
  }

  // The nearest active traffic car (on its rails when asked), or -1.
  int NearestTrafficCar(Vector3 from, bool onRails) {
    int best = -1;
    float bestDistance = 1e9f;
    for (size_t id = 0; id < Traffic().Cars.size(); ++id) {
      const VehicleTrafficData& car = Traffic().Cars[id];
      if (!car.VehicleObj || !car.VehicleObj->activeInHierarchy() || (onRails && !car.IsOnRoad)) continue;
      const float d = Vector3::Distance(car.VehicleObj->transform()->position(), from);
      if (d < bestDistance) best = static_cast<int>(id), bestDistance = d;
    }
    return best;
  }
  Transform* CarTransform(int id) { return Traffic().Cars[static_cast<size_t>(id)].VehicleObj->transform(); }
  Vector3 AvatarPosition() { return Game().MyGangsta->transform()->position(); }

  void TakeOverATrafficCar() {
    GetOut();
    const int id = NearestTrafficCar(AvatarPosition(), true);
    ASSERT_GE(id, 0);
    const Vector3 beside = CarTransform(id)->position() - CarTransform(id)->right() * 2.2f;
    Run("teleport MyGangsta ", beside.x, " ", beside.y, " ", beside.z);
    Run("steps 2");
    if (Shown("Enter1stTimeBtn")) Run("press Enter1stTimeBtn");
    EXPECT_TRUE(Game().isPlayerInVehicle) << "took over " << CarTransform(id)->gameObject()->name;
  }

  // Steers at the point and holds a speed, a command every few frames, for at most `seconds`.
  void DriveTo(Vector2 target, float speed, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 20); ++i) {
      GameObject* car = Find("PlayerVehicle");
      if (!car || !Game().isPlayerInVehicle) return;
      const Transform* t = car->transform();
      const Vector3 to = Vector3(target.x, 0, target.y) - Vector3(t->position().x, 0, t->position().z);
      if (to.magnitude() < 5) break;
      Vector3 ahead = t->forward();
      ahead.y = 0;
      const float angle = Vector3::SignedAngle(ahead, to, Vector3::up());
      const auto* body = car->GetComponent<Rigidbody>();
      const float now = body ? Vector3::Dot(body->velocity(), t->forward()) : 0;
      Run("axis Horizontal ", Mathf::Clamp(angle / 25.0f, -1.0f, 1.0f));
      Run("axis Vertical ", Mathf::Clamp((speed - now) / 3.0f, -1.0f, 1.0f));
      Run("frames 3");
    }
    Run("axis Horizontal 0");
    Run("axis Vertical 0");
  }

  // Round the south of the city on its streets, in the left-hand lanes.
  void DriveThroughTheTraffic() {
    DriveTo({-110, -41.75f}, 12, 15);
    DriveTo({-118.25f, -110}, 12, 10);
    DriveTo({110, -118.25f}, 12, 25);
    DriveTo({118.25f, -50}, 12, 10);
  }

  // From 10 m behind a car on its rails, at 20 m/s.
  void RamATrafficCar() {
    const int id = NearestTrafficCar(AvatarPosition(), true);
    if (id < 0 || !Game().isPlayerInVehicle || Game().CurrentHelicopter) return;
    const Transform* t = CarTransform(id);
    const Vector3 behind = t->position() - t->forward() * 10 + Vector3(0, 0.6f, 0), push = t->forward() * 20;
    Run("teleport PlayerVehicle ", behind.x, " ", behind.y, " ", behind.z, " ", t->eulerAngles().y);
    Run("set PlayerVehicle:Rigidbody.velocity ", push.x, ",", push.y, ",", push.z);
    Run("wait 1.5");
  }

  // On foot, 8 m from a car on its rails, three pistol shots.
  void ShootATrafficCar() {
    GetOut();
    const int id = NearestTrafficCar(AvatarPosition(), true);
    if (id < 0) return;
    const Transform* t = CarTransform(id);
    const Vector3 at = t->position() + t->right() * 8;
    Run("teleport MyGangsta ", at.x, " ", at.y, " ", at.z, " ", t->eulerAngles().y - 90);
    for (int shot = 0; shot < 3; ++shot) {
      Run("call MyGangsta:WeaponManager.Fire");
      Run("wait 0.5");
    }
  }

  // The next call, accepted and fought to its end: mission 0 at its end point, the others by killing
  // every enemy with the pistol from a few steps away.
  void FightAMission() {
    GetOut();
    for (int i = 0; i < 40 && !Shown("MissionAssignPanel"); ++i) Run("wait 1");
    ASSERT_TRUE(Shown("MissionAssignPanel")) << "a call within 40 s";
    Run("press Btn_Accept");
    GameObject* mission = Game().CurrentMissionObj.get();
    ASSERT_TRUE(mission);
    const std::string name = mission->name;
    if (name == "Mission0") {
      Run("teleport MyGangsta Mission0/EndPoint");
      Run("steps 2");
    }
    for (int k = 1; k <= 6 && Game().MissionContinueCheck; ++k) {
      GameObject* enemy = mission->FindDescendant("Enemy" + std::to_string(k));
      for (int shot = 0; shot < 6 && enemy && !enemy->IsDestroyRequested() && Game().MissionContinueCheck; ++shot) {
        const Vector3 e = enemy->transform()->position(), at = e + Vector3(0, 0, -4);
        Run("teleport MyGangsta ", at.x, " ", at.y, " ", at.z, " 0");
        Run("call MyGangsta:WeaponManager.Fire");
        Run("wait 0.5");
      }
    }
    EXPECT_FALSE(Game().MissionContinueCheck) << name << " ended";
    Run("wait 2.5");
    Run("adnet close");
    Run("frames 2");
    Run("press Btn_ContinueAfterMission");
    Run("frames 1");
    EXPECT_FALSE(Find(name)) << name << " is removed after it";
  }

  void DieAndComeBack() {
    GetOut();
    Run("call MyGangsta:Health.TakeDamage 1000");
    EXPECT_TRUE(Shown("DeathPanel"));
    Run("press DeathPanel/Btn_WatchVideoAdForFreeCash");
    Run("frames 2");
    Run("adnet finish");
    Run("frames 2");
    Run("press DeathPanel/Btn_MakeMyGangstaAlive");
    Run("frames 2");
  }

  void SinkTheCar() {
    Run("teleport PlayerVehicle -40 0.6 -165");
    Run("wait 3.5");
    EXPECT_GT(Find("PlayerVehicle")->transform()->position().z, -150) << "back on a respawn point";
  }

  void FlyTwice() {
    Run("teleport MyGangsta HeliPad 0.5");
    Run("steps 2");
    Run("press heliEnterBtn");
    ASSERT_TRUE(Game().CurrentHelicopter);
    Run("hold Btn_SpeedUpClick");
    Run("wait 3");
    Run("release Btn_SpeedUpClick");
    Run("press HeliControls/Btn_FireBullet");
    Run("press HeliControls/Btn_FireMissile");
    Run("wait 1");
    Run("press HeliControls/Btn_EnterExitHeli");
    Run("wait 4");
    Run("teleport MyGangsta HeliPad 0.5");
    Run("steps 2");
    Run("press heliEnterBtn");
    Run("hold Btn_SpeedUpClick");
    Run("wait 2");
    Run("release Btn_SpeedUpClick");
    Run("teleport Helicopter -40 12 -100");
    Run("hold Btn_SpeedDownClick");
    Run("wait 5");
    Run("release Btn_SpeedDownClick");
    GetOut();
    Run("wait 2");
  }

  // ---- what must hold after every round

  void ExpectNoWarningsSinceLastLook() {
    app.env().log.ForEach(logSeen, [&](uint64_t, LogLevel level, const std::string& text) {
      EXPECT_EQ(level, LogLevel::Info) << text;
    });
    logSeen = app.env().log.written();
  }

  // Objects outside the vehicles: the traffic cars and the player's vehicle carry effects and parts
  // that come and go with them.
  int ObjectsOutsideVehicles() {
    int n = 0;
    for (auto& go : app.runtime()->objects()) {
      if (go->IsDestroyRequested()) continue;
      bool inVehicle = false;
      for (const GameObject* g = go.get(); g && !inVehicle; g = g->parentObject())
        inVehicle = g->name == "PlayerVehicle" || g->name.rfind("TrafficCar", 0) == 0;
      n += inVehicle ? 0 : 1;
    }
    return n;
  }

  void ExpectOnFootPanels() {
    EXPECT_FALSE(Game().isPlayerInVehicle);
    for (const char* shown : {"GamePlayPanel", "TPSControlPanel", "TPSCamera", "MyGangsta"}) EXPECT_TRUE(Shown(shown)) << shown;
    for (const char* hidden : {"CarControlPanel", "BikeControlPanel", "HeliControls", "HeliCamera", "VehicleCamera",
                               "DeathPanel", "BlackScreen", "MissionEndPanel", "LoadingPanel", "StorePanel"})
      EXPECT_FALSE(Shown(hidden)) << hidden;
    EXPECT_EQ(Game().MyGangsta->transform()->parent(), nullptr);
  }

  App app{AppOptions{}};
  std::ostringstream out;
  Runner runner{app, out};
  uint64_t logSeen = 0;
};

TEST_F(LongPlay, SixRoundsOfEverythingLeaveTheGameAsTheyFoundIt) {
  Begin();
  ExpectNoWarningsSinceLastLook();
  const int baseline = ObjectsOutsideVehicles();
  constexpr int kRounds = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    TakeOverATrafficCar();
    DriveThroughTheTraffic();
    RamATrafficCar();
    ShootATrafficCar();
    FightAMission();
    DieAndComeBack();
    SinkTheCar();
    FlyTwice();
    Run("wait 1.5");  // the last effects of the crash end
    ExpectNoWarningsSinceLastLook();
    EXPECT_EQ(ObjectsOutsideVehicles(), baseline);
    EXPECT_TRUE(Find("PlayerVehicle"));
    EXPECT_FALSE(Find("Helicopter"));
    ExpectOnFootPanels();
    EXPECT_EQ(runner.failed(), 0) << out.str();
  }
  EXPECT_GT(app.runtime()->time().time, 360) << "a long stretch of play";
  // The traffic: the taken-over cars are off, most of the rest still ride their rails, none is
  // overturned.
  EXPECT_EQ(Traffic().ActiveVehicleCount(), 100 - kRounds);
  EXPECT_LT(Traffic().OffRoadCount(), 30);
  int overturned = 0;
  for (const VehicleTrafficData& car : Traffic().Cars)
    overturned += car.VehicleObj && car.VehicleObj->activeInHierarchy() && car.VehicleObj->transform()->up().y < 0.7f;
  EXPECT_EQ(overturned, 0) << "traffic cars on their side or roof";
  // A steady frame of play on foot, the traffic running around, allocates nothing.
  if (alloc::Available()) {
    Game().CancelInvoke("MissionDetails");
    Run("settle");
    Run("wait 5");
    const alloc::Scope scope;
    for (int i = 0; i < 300; ++i) app.Frame();
    EXPECT_EQ(scope.count(), 0);
  }
}

}  // namespace
}  // namespace qm
