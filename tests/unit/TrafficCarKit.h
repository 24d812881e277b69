// A small world for one traffic car: a straight 20 m wide road ("Road" layer and navigation mesh) in
// a field of grass, with one lane along it, the lane manager with the game's traffic settings and templates, and
// a stand-in for the player that the manager monitors. The car is spawned standing still.
#pragma once
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/BoxCollider.h"
#include "scenes/CityLayout.h"
#include "scenes/Scenes.h"
#include "scenes/TrafficContent.h"
#include "tests/unit/CityWorld.h"
#include "traffic/AICarHandler.h"
#include "traffic/VehicleRefData.h"

namespace qm::testkit {

class TrafficCarTest : public ::testing::Test {
 protected:
  static constexpr float kRoadWidth = 20;
  static constexpr float kRoadLength = 240;

  TrafficCarTest() : rt(env, RuntimeOptions{1, 50}) {  // one physics step a frame
    City::NameLayers();
    GameObject* road = rt.CreateGameObject("Road");
    road->layer = City::RoadLayer();
    road->transform()->SetPosition({0, -0.5f, 0});
    road->AddComponent<BoxCollider>()->SetSize({kRoadWidth, 1, kRoadLength});
    // Grass either side, off the navigation mesh.
    GameObject* ground = rt.CreateGameObject("Ground");
    ground->transform()->SetPosition({0, -0.52f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
    nav = rt.CreateGameObject("NavMesh")->AddComponent<NavMeshSurface>();
    nav->source.AddBoxTop({0, -0.5f, 0}, {kRoadWidth, 1, kRoadLength}, Quaternion::identity(), 0);
    nav->BuildNavMesh();

    manager = rt.CreateGameObject("TrafficLaneManager")->AddComponent<TrafficLaneManager>();
    int street = manager->Network.AddRoad("Street");
    manager->Network.AddLane(street, LaneCurve::Straight({-1.75f, 0, -100}, {-1.75f, 0, 100}));
    GameSceneContext ctx{rt};
    ctx.traffic = manager;
    BuildTraffic(ctx);
    player = rt.CreateGameObject("Player");
    player->layer = LayerMask::NameToLayer("Player");
    player->transform()->SetPosition({60, 0, 0});
    manager->AddMonitoredTransform(player->transform());
    Frames(1);
  }

  // A car of model `carNo` standing on the lane at `progress`, the player 6 m beside it.
  AICarHandler* SpawnCar(float progress = 0.5f, int carNo = 0) {
    manager->TrafficVehicles = {{&TrafficCarTemplate(carNo), 0}};
    manager->Acceleration = 0;
    size_t before = manager->Cars.size();
    player->transform()->SetPosition({60, 0, 100});  // away from the lane's start
    manager->SpawnRandomVehicle(0, 0);
    if (manager->Cars.size() != before + 1) throw std::runtime_error("the test car was not spawned");
    id = static_cast<int>(before);
    AIVehicleLaneData& slot = manager->Slots[static_cast<size_t>(id)];
    slot.VehicleSpeed = 0;
    slot.VehicleProgress = progress;
    car = manager->Cars[static_cast<size_t>(id)].VehicleObj.get();
    player->transform()->SetPosition(manager->Network.lane(0, 0).Bezier.GetPosition(progress) + Vector3(6, 0, 0));
    slot.TimeUntilNextDistanceCheck = 0;
    Frames(2);
    return car->GetComponent<AICarHandler>();
  }
  VehicleTrafficData& record() { return manager->Cars[static_cast<size_t>(id)]; }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.RunFrame();
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 50 + 0.5f)); }
  int LogCount(const std::string& text) const {
    int n = 0;
    for (const auto& l : env.log.lines()) n += l.text.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  int JournalCount(const std::string& text) const {
    int n = 0;
    for (const auto& l : env.journal.lines()) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  LayerNamesRestorer restoreLayers;
  Environment env;
  Runtime rt;
  NavMeshSurface* nav = nullptr;
  TrafficLaneManager* manager = nullptr;
  GameObject* player = nullptr;
  GameObject* car = nullptr;
  int id = -1;
};

}  // namespace qm::testkit
