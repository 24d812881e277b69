// The drivable vehicles of the scene on a flat road: a car drives, brakes, reverses, steers and
// holds still when parked; a motorbike rides, leans into turns and stays upright; the enter/exit
// component seats the player and lets him out.
#include <string>
#include <vector>

#include "engine/packages/CarController.h"
#include "engine/packages/EnterExit.h"
#include "engine/packages/MotorbikeController.h"
#include "engine/packages/PlayerLink.h"
#include "engine/packages/VehicleCamera.h"
#include "scenes/Scenes.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

using testkit::ExpectNear;

// Puts vehicles made from the scene's templates on flat ground, feeds their controllers throttle,
// steering and brake values, lets simulated seconds pass and checks the body's speed, heading and
// roll. Spawn hands back a vehicle that has already had a second to settle on its wheels. The last
// test stands in for the game with a small PlayerLink, through which the enter/exit component
// finds the player and cameras and reports water.
class Vehicle : public testkit::PhysicsScene {
 protected:
  void SetUp() override { Ground({2000, 1, 2000}, 0); }
  GameObject* Spawn(const ObjectTemplate* t, float yaw = 0) {
    GameObject* v = rt.Instantiate(*t, {0, 0.6f, 0}, Quaternion::Euler(0, yaw, 0));
    Seconds(1);
    return v;
  }
  // DeltaAngle folds a roll of 359 degrees to -1, so small tilts to either side stay close to 0
  // and can be compared with it.
  static float Roll(GameObject* v) { return Mathf::DeltaAngle(0, v->transform()->eulerAngles().z); }
  // Taken along the vehicle's own forward axis, so reversing is negative and sideways sliding adds
  // nothing.
  static float Speed(GameObject* v) { return Vector3::Dot(v->GetComponent<Rigidbody>()->velocity(), v->transform()->forward()); }
};

TEST_F(Vehicle, EveryCarDrivesBrakesReversesAndHoldsStillWhenParked) {
  std::vector<const ObjectTemplate*> cars;
  for (auto* t : PlayerVehicleTemplates()) cars.push_back(t);
  for (auto* t : DrivableTrafficTemplates()) cars.push_back(t);
  for (const ObjectTemplate* t : cars) {
    GameObject* v = Spawn(t);
    auto* car = v->GetComponent<CarController>();
    // A template may lack a CarController; its vehicle is removed again before the next one spawns
    // at the same spot.
    if (!car) {
      Destroy(v), Frames(1);
      continue;
    }
    SCOPED_TRACE(t->name);
    const Vector3 parked = v->transform()->position();
    Seconds(2);
    EXPECT_LT((v->transform()->position() - parked).magnitude(), 0.05f) << "the parking brake holds it";
    car->SetControl(true);
    car->StartEngine();
    car->ThrottleInput = 1;
    Seconds(3);
    EXPECT_GT(Speed(v), 10.0f) << "3 s of full throttle";
    EXPECT_NEAR(Roll(v), 0, 2);
    // The same input does both jobs: it first brakes the forward motion and then drives backwards,
    // within one stretch of 3 s.
    car->ThrottleInput = -1;
    Seconds(3);
    EXPECT_LT(Speed(v), -0.5f) << "brakes to a stop, then reverses";
    car->ThrottleInput = 0;
    car->StopEngine();
    car->ThrottleInput = 1;
    Seconds(1);
    // An upper bound alone, as the car may still be rolling backwards from the step before.
    EXPECT_LT(Speed(v), 0.5f) << "no drive with the engine off";
    Destroy(v);
    // Lets the destruction take effect, so that the next car does not spawn into this one.
    Frames(1);
  }
}

TEST_F(Vehicle, ACarTurnsTheWayItSteersAndStaysOnItsWheels) {
  for (float steer : {1.0f, -1.0f}) {
    GameObject* v = Spawn(PlayerVehicleTemplates()[0]);
    auto* car = v->GetComponent<CarController>();
    car->SetControl(true);
    car->StartEngine();
    car->ThrottleInput = 1;
    Seconds(3);
    car->SteerInput = steer;
    car->ThrottleInput = 0.5f;
    const float heading = v->transform()->eulerAngles().y;
    Seconds(1.5f);
    // DeltaAngle copes with the jump at 360: from 350 to 30 is a turn of 40, not -320.
    const float turned = Mathf::DeltaAngle(heading, v->transform()->eulerAngles().y);
    // Multiplying by steer lets one bound serve both directions: to the left, -30 * -1 = 30.
    EXPECT_GT(turned * steer, 20.0f) << "positive steering turns right";
    EXPECT_NEAR(Roll(v), 0, 6);
    car->HandbrakeInput = true;
    car->ThrottleInput = 0;
    Seconds(3);
    EXPECT_NEAR(Speed(v), 0, 0.3f);
    EXPECT_NEAR(Roll(v), 0, 2);
    Destroy(v);
    Frames(1);
  }
}

TEST_F(Vehicle, AMotorbikeRidesLeansIntoTurnsAndStaysUpright) {
  // Depends on the order of the templates: index 2 must be a motorbike, or the assertion below
  // stops the test.
  GameObject* v = Spawn(PlayerVehicleTemplates()[2]);
  auto* bike = v->GetComponent<MotorbikeController>();
  ASSERT_NE(bike, nullptr);
  Seconds(3);
  EXPECT_NEAR(Roll(v), 0, 1) << "parked upright";
  bike->ActiveControl = true;
  bike->Throttle = 1;
  Seconds(3);
  EXPECT_GT(Speed(v), 8.0f);
  EXPECT_NEAR(Roll(v), 0, 2);
  bike->Throttle = 0.6f;
  bike->SteerAmount = 1;
  const float heading = v->transform()->eulerAngles().y;
  Seconds(1);
  EXPECT_GT(Mathf::DeltaAngle(heading, v->transform()->eulerAngles().y), 15.0f);
  EXPECT_GT(bike->LeanAngle, 20.0f);
  const Vector3 modelUp = bike->BikeModel->rotation() * Vector3::up();
  // The lean is in the model while the body stays nearly upright. 0.3 is the sine of about 17.5
  // degrees, a little under the 20 degrees demanded of LeanAngle.
  EXPECT_GT(Vector3::Dot(modelUp, v->transform()->right()), 0.3f) << "the model leans to the right";
  EXPECT_NEAR(Roll(v), 0, 6);
  bike->SteerAmount = 0;
  bike->Throttle = 0;
  bike->Brake = true;
  Seconds(3);
  EXPECT_NEAR(Speed(v), 0, 0.2f);
  EXPECT_NEAR(Roll(v), 0, 2);
  EXPECT_NEAR(bike->LeanAngle, 0, 1e-3f);
  // Knocked over, it rights itself.
  v->GetComponent<Rigidbody>()->AddTorque(v->transform()->forward() * 30, ForceMode::VelocityChange);
  // Kept short, to catch the bike tipped before it has righted itself.
  Seconds(0.1f);
  EXPECT_GT(std::fabs(Roll(v)), 5.0f);
  Seconds(3);
  EXPECT_NEAR(Roll(v), 0, 2);
}

// The game's side of the enter/exit component: a player and two cameras, and the water reports.
struct SeatLink final : PlayerLink {
  GameObject* player = nullptr;
  GameObject* vehicleCam = nullptr;
  GameObject* tpsCam = nullptr;
  std::vector<std::string> water;
  GameObject* Player() override { return player; }
  GameObject* VehicleCameraObject() override { return vehicleCam; }
  GameObject* ThirdPersonCamera() override { return tpsCam; }
  void ShowEnterVehicle(bool) override {}
  void ShowTakeOver(bool) override {}
  void ShowHeliBoarding(bool) override {}
  void DroppedIntoWater(GameObject* what) override { water.push_back(what->name); }
  void TakeOverVehicle(GameObject*) override {}
};

TEST_F(Vehicle, EnterExitSeatsThePlayerAndLetsHimOutBesideTheDoor) {
  SeatLink link;
  // Set before the vehicle spawns, since the door binds the player as it becomes active; the
  // link's objects must be filled in by then too.
  PlayerLink::Current = &link;
  link.player = Object("MyGangsta", {5, 0, 0});
  link.vehicleCam = Object("VehicleCamera");
  link.vehicleCam->AddComponent<VehicleCamera>();
  link.vehicleCam->SetActive(false);
  link.tpsCam = Object("TPSCamera");
  GameObject* v = Spawn(PlayerVehicleTemplates()[0], 90);
  auto* door = v->GetComponent<EnterExit>();
  auto* car = v->GetComponent<CarController>();
  EXPECT_EQ(door->Player.get(), link.player) << "bound when it became active";
  EXPECT_FALSE(door->DriverModel->activeSelf());

  door->LetPlayerIn();
  EXPECT_TRUE(door->IsPlayerIn());
  EXPECT_TRUE(door->EntryLatched());
  EXPECT_FALSE(link.player->activeSelf());
  EXPECT_EQ(link.player->transform()->parent(), v->transform());
  ExpectNear(link.player->transform()->localPosition(), {0, 0, 0}, 1e-5f);
  EXPECT_TRUE(link.vehicleCam->activeSelf());
  EXPECT_EQ(link.vehicleCam->GetComponent<VehicleCamera>()->Target.get(), v->transform());
  EXPECT_FALSE(link.tpsCam->activeSelf());
  EXPECT_TRUE(door->DriverModel->activeSelf());
  EXPECT_TRUE(car->ControlOn);
  EXPECT_TRUE(car->EngineRunning);
  // Looking 0.9 s and then 1.1 s after boarding brackets the end of the latch without depending on
  // the exact step.
  Seconds(0.9f);
  EXPECT_TRUE(door->EntryLatched());
  Seconds(0.2f);
  EXPECT_FALSE(door->EntryLatched()) << "the latch holds for WaitTime";

  // Tilt the car: the player still gets out upright, keeping only the heading.
  v->transform()->SetRotation(Quaternion::Euler(0, 90, 25));
  door->LetPlayerOut();
  EXPECT_FALSE(door->IsPlayerIn());
  EXPECT_TRUE(link.player->activeSelf());
  EXPECT_EQ(link.player->transform()->parent(), nullptr);
  // No frame has run since the player got out, so he and the exit point have not had time to move
  // apart.
  ExpectNear(link.player->transform()->position(), door->GetOutPoint->position(), 1e-4f);
  EXPECT_NEAR(link.player->transform()->eulerAngles().z, 0, 1e-3f);
  EXPECT_NEAR(link.player->transform()->eulerAngles().y, 90, 0.01f);
  EXPECT_FALSE(link.vehicleCam->activeSelf());
  EXPECT_TRUE(link.tpsCam->activeSelf());
  EXPECT_FALSE(door->DriverModel->activeSelf());
  EXPECT_FALSE(car->ControlOn);
  door->LetPlayerOut();  // not seated: nothing happens
  EXPECT_TRUE(link.player->activeSelf());

  // In again at once (the let-out cleared the latch), and a second let-in while seated is ignored.
  door->LetPlayerIn();
  EXPECT_TRUE(door->IsPlayerIn());
  door->LetPlayerIn();
  EXPECT_EQ(link.player->transform()->parent(), v->transform());

  // A vehicle driving into water reports itself.
  GameObject* water = Object("Water0", v->transform()->position() + Vector3{0, 1, 0});
  water->tag = "Water";
  Box(water, {3, 3, 3})->SetIsTrigger(true);
  // Gives the physics time to notice the trigger and the report time to reach the link.
  Frames(2);
  ASSERT_FALSE(link.water.empty());
  EXPECT_EQ(link.water.front(), "PlayerVehicle");
  // The link lives on this test's stack, so the global pointer must not outlast it.
  PlayerLink::Current = nullptr;
}

}  // namespace
}  // namespace qm
