// The driver figure's hands and steering wheel against the car's steering input, and its IK goals.
#include <gtest/gtest.h>

#include "actors/CarDriverHandler.h"
#include "engine/packages/CarController.h"
#include "tests/unit/ActorsTestKit.h"

namespace qm {
namespace {

using testkit::Read;

// Builds a car with its driver figure as a child, which is where the handler finds its
// CarController. The tests steer by writing SteerInput and running frames, then read the local
// rotations of the hands and the wheel. The hands' rotation at rest, kept in start, is the
// reference for both.
class CarDriverTest : public testkit::ActorScene {
 protected:
  CarDriverTest() {
    GameObject* root = rt.CreateGameObject("PlayerVehicle");
    car = root->AddComponent<CarController>();
    // The figure stays inactive until its references are set below, so the handler starts up with
    // hands, wheel and markers in place.
    GameObject* driver = Dormant("DriverModel", root->transform());
    animator = driver->AddComponent<Animator>();
    handsObj = rt.CreateGameObject("Hands", driver->transform());
    handsObj->transform()->SetLocalRotation(Quaternion::Euler(10, 0, 0));  // leaning on the wheel
    wheel = rt.CreateGameObject("SteeringWheel", root->transform());
    handler = driver->AddComponent<CarDriverHandler>();
    handler->hands = handsObj;
    handler->SteeringWheel = wheel;
    const char* names[] = {"RightHandMarker", "LeftHandMarker", "RightFootMarker", "LeftFootMarker"};
    for (int i = 0; i < 4; ++i) {
      markers[i] = rt.CreateGameObject(names[i], root->transform());
      markers[i]->transform()->SetLocalPosition({i * 0.1f, 1, 0.5f});
      markers[i]->transform()->SetLocalRotation(Quaternion::Euler(0, i * 10.0f, 0));
    }
    // The order matters: index 0 to 3 are right hand, left hand, right foot and left foot, as the
    // goal table in the IK test expects.
    handler->IKPoints = {markers[0], markers[1], markers[2], markers[3]};
    driver->SetActive(true);
    start = handsObj->transform()->localRotation();
  }
  Transform* handsT() { return handsObj->transform(); }
  // This is a difference of quaternion z components, not an angle, because HandleTurnLimit is
  // compared in the same unit.
  float ZOffset() { return handsT()->localRotation().z - start.z; }
  // Degrees the hands have turned about their own forward axis since the start.
  float HandsTurn() {
    // Undoing the start rotation leaves only the turn made since, in the hands' own tilted frame,
    // so their 10 degree lean does not distort it.
    Quaternion rel = Quaternion::Inverse(start) * handsT()->localRotation();
    Vector3 e = rel.eulerAngles();
    // Euler angles come back as 0 to 360, so a turn of -10 reads as 350 and is folded back to -10.
    return e.z > 180 ? e.z - 360 : e.z;
  }
  void Steer(float s, int frames) {
    car->SteerInput = s;
    Frames(frames);
  }

  CarController* car;
  Animator* animator;
  GameObject* handsObj;
  GameObject* wheel;
  GameObject* markers[4];
  CarDriverHandler* handler;
  Quaternion start;
};

TEST_F(CarDriverTest, OneFrameTurnsTheHandsByTheLerpOfInputAndGainAtThatFrameLength) {
  struct Case {
    float steer, timeScale;  // frames of 1/60 s times the time scale
    float turn;              // degrees turned in that frame
  };
  // Up to a frame of 0.1 s the turn is 100 degrees per second times the input, with the sign
  // reversed: 0.21 over 1/60 s gives -0.35. At x12 the frame lasts 0.2 s, which would give 20
  // degrees, but the cap holds it at 10.
  const Case cases[] = {
      {1, 1, -10 / 6.0f},   // -20 * 5 * 1 * (1/60)
      {-1, 1, 10 / 6.0f},
      {0.5f, 3, -2.5f},     // 0.05 s frame
      {0.21f, 1, -0.35f},
      {1, 6, -10},          // 0.1 s: the fraction reaches 1
      {-1, 12, 10},         // longer frames turn no further
      {0.2f, 1, 0},         // the centre band, at its edges
      {-0.2f, 6, 0},
  };
  for (const Case& c : cases) {
    handler->FncResetHandsRot();
    // The wheel is put at the hands' start rotation too, so that one reference serves to measure
    // both turns.
    wheel->transform()->SetLocalRotation(start);
    Time::SetTimeScale(c.timeScale);
    Steer(c.steer, 1);
    SCOPED_TRACE(testing::Message() << "steer " << c.steer << " at x" << c.timeScale);
    EXPECT_NEAR(HandsTurn(), c.turn, 1e-3f);
    Quaternion wheelRel = Quaternion::Inverse(start) * wheel->transform()->localRotation();
    float wz = wheelRel.eulerAngles().z;
    EXPECT_NEAR(wz > 180 ? wz - 360 : wz, c.turn, 1e-3f) << "the wheel turns with the hands";
  }
  Time::SetTimeScale(1);
}

TEST_F(CarDriverTest, HandsStopAtTheLimitAndTurnAgainOnlyAfterCentring) {
  Steer(1, 120);
  const float atLimit = ZOffset();
  EXPECT_GE(std::fabs(atLimit), handler->HandleTurnLimit);
  EXPECT_LT(std::fabs(atLimit), handler->HandleTurnLimit + 0.01f) << "the last turn crossed the limit by one step";
  const Quaternion wheelAtLimit = wheel->transform()->localRotation();
  Steer(1, 30);
  EXPECT_FLOAT_EQ(ZOffset(), atLimit);
  EXPECT_EQ(wheel->transform()->localRotation(), wheelAtLimit);

  // Straight to the other lock: the hands are beyond the limit, so nothing turns them back.
  Steer(-1, 30);
  EXPECT_FLOAT_EQ(ZOffset(), atLimit);

  // Through the centre band: the hands and the wheel drift back to the start rotation.
  Steer(0, 1);
  EXPECT_LT(std::fabs(ZOffset()), std::fabs(atLimit));
  // An input of 0.1 still lies inside the centre band, which reaches 0.2 either side, so it
  // centres rather than steers.
  Steer(0.1f, 120);
  EXPECT_NEAR(ZOffset(), 0, 1e-3f);
  // The wheel began unrotated while the hands lean 10 degrees. The dot product of those two
  // rotations is about 0.9962, so this tolerance tells the hands' start from the wheel's own.
  EXPECT_NEAR(Quaternion::Dot(wheel->transform()->localRotation(), start), 1, 1e-4f)
      << "the wheel centres on the hands' start rotation";
  Steer(-1, 10);
  EXPECT_GT(HandsTurn(), 0) << "left lock turns the other way once back within the limit";
}

TEST_F(CarDriverTest, IKPinsHandsAndFeetToPresentMarkersAndLetsGoWhenInactive) {
  Frames(1);
  for (const char* goal : {"RightHand", "LeftHand", "RightFoot", "LeftFoot"})
    EXPECT_EQ(Read(animator, std::string("IKWeight.") + goal), "0") << goal;

  handler->IkActive = true;
  Frames(1);
  struct Goal {
    AvatarIKGoal goal;
    int marker;
  };
  for (Goal g : {Goal{AvatarIKGoal::RightHand, 0}, Goal{AvatarIKGoal::LeftHand, 1}, Goal{AvatarIKGoal::RightFoot, 2},
                 Goal{AvatarIKGoal::LeftFoot, 3}}) {
    EXPECT_EQ(animator->GetIKPositionWeight(g.goal), 1);
    EXPECT_EQ(animator->GetIKRotationWeight(g.goal), 1);
    EXPECT_EQ(animator->GetIKPosition(g.goal), markers[g.marker]->transform()->position());
    EXPECT_NEAR(Quaternion::Angle(animator->GetIKRotation(g.goal), markers[g.marker]->transform()->rotation()), 0, 0.05f);
  }

  // A marker gone: its goal keeps full weight and its last target.
  const Vector3 lastLeftFoot = animator->GetIKPosition(AvatarIKGoal::LeftFoot);
  // The left hand's marker moves as a control: its goal must follow in the same frame, which shows
  // that IK still runs while the left foot holds its old target.
  markers[1]->transform()->SetLocalPosition({5, 5, 5});
  Destroy(markers[3]);
  Frames(1);
  EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 1);
  EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftFoot), lastLeftFoot);
  EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftHand), markers[1]->transform()->position());
}

// One figure has hands but no car above it, the other a steered car but no hands. The second has
// no expectation of its own: it passes if its frames complete.
TEST(CarDriverAloneTest, AFigureOutsideACarOrWithoutHandsDoesNothing) {
  Environment env;
  Runtime rt(env);
  GameObject* driver = rt.CreateGameObject("DriverModel");
  driver->SetActive(false);
  GameObject* hands = rt.CreateGameObject("Hands", driver->transform());
  auto* handler = driver->AddComponent<CarDriverHandler>();
  handler->hands = hands;
  driver->SetActive(true);
  for (int i = 0; i < 10; ++i) rt.RunFrame();
  EXPECT_EQ(hands->transform()->localRotation(), Quaternion::identity());

  GameObject* car = rt.CreateGameObject("Car");
  car->AddComponent<CarController>()->SteerInput = 1;
  GameObject* bare = rt.CreateGameObject("BareDriver", car->transform());
  bare->AddComponent<CarDriverHandler>();
  for (int i = 0; i < 10; ++i) rt.RunFrame();
}

}  // namespace
}  // namespace qm
