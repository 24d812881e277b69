// The avatar's controller on a small street: speeds by stick deflection, the kerb it climbs and the
// wall it does not, standing on the road, jumps and stamina, and the contact code that shows the
// controls of the volumes it stands in.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/packages/AvatarController.h"
#include "engine/packages/Health.h"
#include "engine/packages/PlayerLink.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

// Records what the avatar asks of the game.
struct RecordingLink final : PlayerLink {
  // Kept in call order, as a name and a state such as "heli on". Tests clear it before a step when
  // they want that step's calls alone; otherwise entries accumulate.
  std::vector<std::string> calls;
  // The three lookups return null, so these tests run without a player object or cameras behind
  // the link.
  GameObject* Player() override { return nullptr; }
  GameObject* VehicleCameraObject() override { return nullptr; }
  GameObject* ThirdPersonCamera() override { return nullptr; }
  void ShowEnterVehicle(bool on) override { calls.push_back(std::string("enter ") + (on ? "on" : "off")); }
  void ShowTakeOver(bool on) override { calls.push_back(std::string("takeover ") + (on ? "on" : "off")); }
  void ShowHeliBoarding(bool on) override { calls.push_back(std::string("heli ") + (on ? "on" : "off")); }
  void DroppedIntoWater(GameObject* what) override { calls.push_back("water " + what->name); }
  void TakeOverVehicle(GameObject* car) override { calls.push_back("takeover " + car->name); }
};

// The scene runs along z: a road at height 0, a sidewalk ahead and a wall behind. SetUp installs
// the recording link in a static pointer before the controller exists, and TearDown clears it
// because the link dies with the fixture. Tests steer through MoveInput or place the avatar
// directly, run frames, then read its position and the recorded calls.
class Avatar : public testkit::PhysicsScene {
 protected:
  void SetUp() override {
    PlayerLink::Current = &link;
    Ground({200, 1, 200}, 0);
    // Centre 0.075 and height 0.15 put the top at 0.15, and the depth of 4 spans z 8 to 12. The
    // wall tops out at 0.6 and its near face is at z -9.5.
    Box(Object("Sidewalk", {0, 0.075f, 10}), {40, 0.15f, 4});
    Box(Object("Wall", {0, 0.3f, -10}), {40, 0.6f, 1});
    avatar = Object("MyGangsta", {0, 0, 0});
    auto* capsule = avatar->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.35f);
    capsule->SetHeight(1.8f);
    // Half the height of 1.8, so the capsule's foot sits at the object's origin and Pos().y reads
    // as the height of the feet.
    capsule->SetCenter({0, 0.9f, 0});
    // Kinematic, so gravity and collisions do not move the body; the controller has to do the
    // climbing, stopping and landing itself.
    avatar->AddComponent<Rigidbody>()->SetIsKinematic(true);
    controller = avatar->AddComponent<AvatarController>();
    Frames(5);
  }
  void TearDown() override { PlayerLink::Current = nullptr; }
  // The box is a 3 m cube, reaching 1.5 m each way from its centre. With a parent, the position is
  // relative to it.
  GameObject* Volume(const std::string& name, const std::string& tag, Vector3 at, Transform* parent = nullptr) {
    GameObject* v = Object(name, at, {}, parent);
    v->tag = tag;
    Box(v, {3, 3, 3})->SetIsTrigger(true);
    return v;
  }
  Vector3 Pos() const { return avatar->transform()->position(); }

  RecordingLink link;
  GameObject* avatar = nullptr;
  AvatarController* controller = nullptr;
};

TEST_F(Avatar, WalksAndRunsByHowFarTheStickIsPushed) {
  // Up to half deflection the speed is 4 times the stick, reaching 2 m/s; from there it rises
  // linearly to 5.5, so 0.75 gives 2 + 0.5 * 3.5 = 3.75. Full backward is only 1.8.
  struct Case {
    float stick;
    float speed;
  } cases[] = {{0.25f, 1.0f}, {0.5f, 2.0f}, {0.75f, 3.75f}, {1.0f, 5.5f}, {-1.0f, -1.8f}};
  for (const Case& c : cases) {
    // Starting over at the origin keeps the fastest case, about 5.5 m, short of the kerb at z 8.
    avatar->transform()->SetPosition({0, 0, 0});
    controller->MoveInput = {0, c.stick};
    Frames(2);
    const float z0 = Pos().z;
    Seconds(1);
    EXPECT_NEAR(Pos().z - z0, c.speed, 0.05f) << "stick " << c.stick;
    EXPECT_NEAR(Pos().y, 0.0f, 1e-3f) << "stays on the road";
  }
}

TEST_F(Avatar, ClimbsTheKerbButNotTheWallAndNeverSinks) {
  controller->MoveInput = {0, 0.5f};
  Seconds(4.5f);  // 9 m: onto the sidewalk from z 8 to 12
  EXPECT_NEAR(Pos().y, 0.15f, 0.01f);
  EXPECT_TRUE(controller->IsGrounded);
  Seconds(2.5f);  // and down again beyond it
  EXPECT_NEAR(Pos().y, 0.0f, 0.01f);
  controller->MoveInput = {0, -1};
  // From about z 14 at 1.8 m/s this allows 27 m, more than the 23 or so to the wall, and the way
  // leads over the sidewalk again.
  Seconds(15);
  // Wall centre, plus half its thickness, plus the capsule radius: -9.15.
  EXPECT_NEAR(Pos().z, -10 + 0.5f + 0.35f, 0.06f) << "stopped against the wall's face";
  EXPECT_NEAR(Pos().y, 0.0f, 0.01f);
  controller->MoveInput = {};
  Seconds(3);
  EXPECT_NEAR(Pos().y, 0.0f, 1e-3f);
}

TEST_F(Avatar, JumpsWithStaminaOnlyFromTheGround) {
  // Without regeneration, only jumps change the stamina, so the drop from 100 to 75 is the price
  // of one jump.
  controller->StaminaRegen = 0;
  controller->Jump();
  EXPECT_FLOAT_EQ(controller->Stamina, 75);
  Frames(10);
  EXPECT_GT(Pos().y, 0.5f);
  controller->Jump();
  EXPECT_FLOAT_EQ(controller->Stamina, 75) << "no jump in the air";
  Seconds(1.5f);
  EXPECT_TRUE(controller->IsGrounded);
  EXPECT_NEAR(Pos().y, 0.0f, 1e-3f);
  // Less than the 25 a jump costs.
  controller->Stamina = 20;
  controller->Jump();
  EXPECT_TRUE(controller->IsGrounded) << "too tired to jump";
}

TEST_F(Avatar, ContactCodeShowsTheControlsOfTheVolumesItStandsIn) {
  GameObject* car = Object("TrafficCar4", {0, 0.5f, 30});
  Box(car, {1.8f, 1, 4});
  car->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Volume("AiCarTrigger", "AiCar", {0, 0, 0}, car->transform());
  Volume("Vehicle", "PlayerCar", {0, 1, 40});
  Volume("HeliCol0", "HeliCol", {0, 1, 50});
  Volume("Water0", "Water", {0, 1, 60});
  Frames(2);
  struct Case {
    float z;
    std::vector<std::string> calls;
  } cases[] = {
      {30 - 1.4f, {"takeover on"}},   {20, {"takeover off"}},
      {40, {"enter on"}},             {20, {"enter off"}},
      {50, {"heli on"}},              {20, {"heli off"}},
      {60, {"water MyGangsta"}},      {20, {}},
  };
  // The cases form one walk and depend on their order: z 20 lies outside every volume, so each
  // return there records only the exit. Water has no exit call, hence the empty last entry. The
  // first stop, z 28.6, is just inside the car's trigger, which starts at 28.5.
  for (const Case& c : cases) {
    link.calls.clear();
    avatar->transform()->SetPosition({0.9f, 0, c.z});
    Frames(2);
    EXPECT_EQ(link.calls, c.calls) << "at z " << c.z;
    if (c.calls == std::vector<std::string>{"takeover on"}) {
      // The remembered object is the car that owns the trigger, not the trigger volume itself.
      EXPECT_EQ(controller->AiCurrentObj.get(), car);
    }
  }
  EXPECT_EQ(controller->AiCurrentObj.get(), nullptr);

  // Seated in a vehicle (hidden), the avatar has left the volume it stood in.
  avatar->transform()->SetPosition({0.9f, 0, 40});
  Frames(2);
  link.calls.clear();
  avatar->SetActive(false);
  // No frame runs between hiding and this check, so the exit must be reported at once. The entry
  // after showing it again may take a frame.
  EXPECT_EQ(link.calls, std::vector<std::string>{"enter off"});
  avatar->SetActive(true);
  Frames(2);
  EXPECT_EQ(link.calls, (std::vector<std::string>{"enter off", "enter on"}));
}

// A volume destroyed or switched off under the avatar raises no exit; its control goes all the same,
// and a car volume beside it keeps its own.
TEST_F(Avatar, AVolumeThatVanishesUnderItTakesItsControlWithIt) {
  GameObject* car = Object("TrafficCar4", {0, 0.5f, 30});
  car->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Volume("AiCarTrigger", "AiCar", {0, 0, 0}, car->transform());
  GameObject* first = Volume("Vehicle", "PlayerCar", {0, 1, 29});
  GameObject* second = Volume("Vehicle2", "PlayerCar", {0, 1, 31});
  // At z 30 the avatar is inside all three: the car's trigger spans 28.5 to 31.5, the first volume
  // 27.5 to 30.5 and the second 29.5 to 32.5.
  avatar->transform()->SetPosition({0.9f, 0, 30});
  Frames(2);
  EXPECT_EQ(controller->AiCurrentObj.get(), car);
  link.calls.clear();
  rt.Destroy(first);
  Frames(2);
  EXPECT_TRUE(link.calls.empty()) << "still inside the other car volume";
  second->SetActive(false);
  car->SetActive(false);
  Frames(2);
  // Both controls go in the same step and their order is not part of the rule, so the calls are
  // sorted before comparing.
  std::sort(link.calls.begin(), link.calls.end());
  EXPECT_EQ(link.calls, (std::vector<std::string>{"enter off", "takeover off"}));
  EXPECT_EQ(controller->AiCurrentObj.get(), nullptr);
  // Set by hand, with no volume behind it, the remembered car stays.
  controller->AiCurrentObj = car;
  Frames(2);
  EXPECT_EQ(controller->AiCurrentObj.get(), car);
}

// Dead, the avatar gets into nothing: the controls of the volumes it stands in go, and come back
// when it is revived.
TEST_F(Avatar, ADeadAvatarIsOfferedNoControls) {
  auto* health = avatar->AddComponent<Health>();
  Volume("Vehicle", "PlayerCar", {0, 1, 40});
  Volume("HeliCol0", "HeliCol", {0, 1, 43});
  // The volumes meet at z 41.5, so the capsule, 0.35 m in radius, stands in both.
  avatar->transform()->SetPosition({0.9f, 0, 41.5f});
  Frames(2);
  link.calls.clear();
  health->TakeDamage(500);
  Frames(1);
  EXPECT_EQ(link.calls, (std::vector<std::string>{"enter off", "heli off"}));
  avatar->transform()->SetPosition({0.9f, 0, 40});
  Frames(2);
  // The list was not cleared, so the third entry is the new one: leaving the helicopter volume
  // still reports its exit, while the car volume stays silent for the dead avatar.
  EXPECT_EQ(link.calls, (std::vector<std::string>{"enter off", "heli off", "heli off"})) << "leaving shows nothing";
  link.calls.clear();
  health->RestoreFullHealth();
  Frames(1);
  // Only the volume it now stands in is offered again; the helicopter volume was left while dead.
  EXPECT_EQ(link.calls, std::vector<std::string>{"enter on"});
}

TEST_F(Avatar, AJumpVolumeThrowsItThreeTimesAsHighForFree) {
  controller->StaminaRegen = 0;
  Volume("Jumper0", "Jumper", {0, 1, 5});
  avatar->transform()->SetPosition({0, 0, 5});
  Frames(2);
  EXPECT_FLOAT_EQ(controller->JumpMultiplier, 3);
  EXPECT_FLOAT_EQ(controller->Stamina, 100);
  // The tolerance leaves room for the speed lost to gravity in the frames since the launch.
  EXPECT_NEAR(controller->VerticalSpeed, 3 * controller->JumpSpeed, 0.5f);
  // With the two frames above this makes about 1.93 s, just before the reset; the next 0.2 s
  // passes the 2 s limit.
  Seconds(1.9f);
  EXPECT_FLOAT_EQ(controller->JumpMultiplier, 3);
  Seconds(0.2f);
  EXPECT_FLOAT_EQ(controller->JumpMultiplier, 1) << "ResetMultiplier 2 s later";
}

}  // namespace
}  // namespace qm
