// Taking over a traffic car, against a stand-in traffic car (an "AiCar" volume on a body carrying
// VehicleRefData): the drivable copy 1 unit higher with the traffic car's heading, upright, the
// own vehicle destroyed, the traffic car switched off; a motorbike model; the avatar's own
// take-over; a take-over while seated in the own car.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Runner.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "traffic/VehicleRefData.h"

namespace qm {
namespace {

class TakeOver : public ::testing::Test {
 protected:
  void SetUp() override {
    Run("store set review 5\nlaunch\nwait 2.1\npress Btn_MainMenuToGarage\npress Btn_Play\nwait 3.5\n");
  }
  void TearDown() override { EXPECT_EQ(runner.failed(), 0) << out.str(); }
  void Run(const std::string& text) { runner.RunText(text, "inline"); }

  // A traffic car on the street north of the garage, pitched and rolled a little as on a kerb.
  GameObject* TrafficCar(const std::string& name, int carNo, Vector3 at, Vector3 euler) {
    Runtime& rt = *app.runtime();
    GameObject* car = rt.CreateGameObject(name);
    car->transform()->SetPositionAndRotation(at, Quaternion::Euler(euler));
    car->AddComponent<BoxCollider>()->SetSize({1.8f, 1.2f, 4.2f});
    car->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* volume = rt.CreateGameObject("AiCarVolume", car->transform());
    volume->tag = "AiCar";
    volume->layer = Layers::IgnoreRaycast;
    auto* box = volume->AddComponent<BoxCollider>();
    box->SetSize({4.5f, 2, 6});
    box->SetIsTrigger(true);
    car->AddComponent<VehicleRefData>()->CarNo = carNo;
    return car;
  }

  App app{AppOptions{}};
  std::ostringstream out;
  Runner runner{app, out};
};

TEST_F(TakeOver, ADrivableCopyReplacesTheOwnCarAndTheTrafficCarIsSwitchedOff) {
  TrafficCar("TrafficCar7", 1, {80, 0.6f, -42}, {4, 90, -3});
  Run("expect inactive Enter1stTimeBtn\n"
      "teleport MyGangsta 80 0 -44.3\n"
      "steps 2\n"
      "expect active Enter1stTimeBtn\n"
      "expect field MyGangsta:AvatarController.AiCurrentObj TrafficCar7\n"
      "mark\n"
      "press Enter1stTimeBtn\n"
      "expect field MyGameManager.AiCurrentObjTemp TrafficCar7\n"
      "expect inactive TrafficCar7\n"
      "expect field MyGameManager.CurrentVehicle PlayerVehicle\n"
      "expect field PlayerVehicle:Transform.position 80,1.6,-42 ~0.001\n"
      "expect field PlayerVehicle:Transform.eulerAngles 0,90,0 ~0.01\n"
      "expect field PlayerVehicle:CarController.MaxSpeed 32\n"  // the hatchback, model 1
      "expect field MyGameManager.isPlayerInVehicle true\n"
      "expect field MyGameManager.BikeIsCurrentVehicle false\n"
      "expect field PlayerVehicle:EnterExit.IsPlayerIn true\n"
      "expect active CarControlPanel\n"
      "expect field CarControlPanel:DrivingControls.Car PlayerVehicle\n"
      "expect event \"audio-play MusicSource Drive_Music\"\n"
      "expect inactive Enter1stTimeBtn\n"
      "frames 1\n");
  // The own car is gone: only the copy is a PlayerVehicle.
  int vehicles = 0;
  for (auto& go : app.runtime()->objects()) vehicles += go->name == "PlayerVehicle" && !go->IsDestroyRequested();
  EXPECT_EQ(vehicles, 1);
  // Out again, and back where the own car stood: nothing there.
  Run("press CarControlPanel/Btn_EnterExit\n"
      "teleport MyGangsta 77.5 0 -60\n"
      "steps 2\n"
      "expect inactive EnterVehicleBtn\n");
}

TEST_F(TakeOver, AMotorbikeModelGivesTheBikeControlsAndCamera) {
  TrafficCar("TrafficCar3", 3, {80, 0.6f, -42}, {0, 270, 0});
  Run("teleport MyGangsta 80 0 -44.3\n"
      "steps 2\n"
      "press Enter1stTimeBtn\n"
      "expect field MyGameManager.BikeIsCurrentVehicle true\n"
      "expect field MyGameManager.bikeScript PlayerVehicle\n"
      "expect active BikeControlPanel\n"
      "expect inactive CarControlPanel\n"
      "expect field VehicleCamera:VehicleCamera.Distance 2\n"
      "expect field VehicleCamera:VehicleCamera.Height 1.5\n"
      "expect field VehicleCamera:VehicleCamera.HeightDamping 7\n"
      "expect field PlayerVehicle:Transform.eulerAngles 0,270,0 ~0.01\n"
      "expect field PlayerVehicle:MotorbikeController.ActiveControl true\n");
}

TEST_F(TakeOver, TheAvatarsOwnTakeOverAndNothingRememberedDoingNothing) {
  Run("call MyGameManager.EnterInAiCar1sTime\n"
      "call MyGangsta:AvatarController.TakeOverAiCar\n"
      "expect field MyGameManager.CurrentVehicle PlayerVehicle\n"
      "expect field PlayerVehicle:Transform.position 80,0,-60 ~0.7\n"
      "expect field MyGameManager.isPlayerInVehicle false\n"
      "expect field MyGameManager.AiCurrentObjTemp null\n");
  TrafficCar("TrafficCar9", 0, {80, 0.6f, -42}, {0, 0, 0});
  Run("teleport MyGangsta 80 0 -44.3\n"
      "steps 2\n"
      "call MyGangsta:AvatarController.TakeOverAiCar\n"
      "expect inactive TrafficCar9\n"
      "expect field MyGameManager.AiCurrentObjTemp null\n"
      "expect field PlayerVehicle:Transform.position 80,1.6,-42 ~0.001\n"
      "expect field MyGameManager.isPlayerInVehicle true\n");
}

TEST_F(TakeOver, ASecondTakeOverWhileSeatedKeepsTheAvatar) {
  // Seated in the own car, a take-over replaces the car the avatar rides in: the avatar gets out
  // first and into the copy, instead of being destroyed with the old car.
  TrafficCar("TrafficCar5", 2, {80, 0.6f, -42}, {0, 180, 0});
  Run("teleport MyGangsta 77.5 0 -60\n"
      "steps 2\n"
      "press EnterVehicleBtn\n"
      "call MyGameManager.CreateVehicle 2 TrafficCar5 true\n"
      "expect field PlayerVehicle:Transform.position 80,1.6,-42 ~0.001\n"
      "frames 1\n"
      "expect exists MyGangsta\n"
      "expect exists PlayerVehicle/MyGangsta\n"
      "expect field MyGameManager.isPlayerInVehicle true\n"
      "expect field PlayerVehicle:EnterExit.IsPlayerIn true\n"
      "expect active CarControlPanel\n");
}

}  // namespace
}  // namespace qm
