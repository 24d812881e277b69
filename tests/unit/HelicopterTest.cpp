// The helicopter's flight model, contacts and crash, rotors and control panel, on the game's own
// template: the engine law's worked numbers, the forces of one step, the stick, the panel's codes,
// the subscription's lifetime, landing and the explosion.
#include <gmock/gmock.h>

#include <algorithm>

#include "engine/fx/ParticleSystem.h"
#include "tests/support/AllocationCounter.h"
#include "tests/unit/HeliTestKit.h"

namespace qm {
namespace {

using ::testing::ElementsAreArray;
using testkit::ExpectNear;
using Code = PressedKeyCode;

// Adds neutral input and a handle on the stick to the shared scene. Most tests place a helicopter
// with Heli, run a frame so that it has subscribed to the panel, then overwrite its state and
// either call a method directly or step the scene.
class Helicopter : public testkit::HeliScene {
 protected:
  // The regulation, hover and slide cases rely on both axes being exactly 0; a test that needs an
  // axis moved sets it itself.
  void SetUp() override { rt.input().SetAxis("Horizontal", 0), rt.input().SetAxis("Vertical", 0); }
  // Returns a reference into the controller, so a test can write a starting deflection as well as
  // read the result. The field is found by its name, so renaming hMove in the controller means
  // changing it here too.
  Vector2& Stick(HelicopterController* h) { return F<Vector2>(h, "hMove"); }
};

// LiftMovement is called directly, so a case sees a single application of the law with no physics
// step. The numbers are sums of a loss of 0.018, regulation of +36 below 1800 or -436 above it,
// +32 for climbing and -6 for descending. For the climb button: 1000 - 0.018 + 36 + 32 = 1067.982.
TEST_F(Helicopter, OneLiftStepFollowsTheEngineLaw) {
  struct Case {
    const char* what;
    float start, vertical;
    bool climbButton, descendButton;
    // Regulation needs a running engine: from 0 a climb step gives 32 - 0.018 = 31.982 without the
    // 36, and a descend step is held at 0. From 2500 the cut gives 2063.982, which the upper bound
    // brings down to 2000.
    float expected;
  } cases[] = {
      {"regulation raises it below 90 %", 1790, 0, false, false, 1825.982f},
      {"regulation cuts it above 90 %", 1825.982f, 0, false, false, 1389.964f},
      {"then it climbs by 35.982 a step", 1389.964f, 0, false, false, 1425.946f},
      {"the first climb step from a stopped engine", 0, 1, false, false, 31.982f},
      {"the climb button with the axis at 0 also regulates", 1000, 0, true, false, 1067.982f},
      {"descending", 1000, -1, false, false, 1029.982f},
      {"the descend button", 1000, 0, false, true, 1029.982f},
      {"a stopped engine stays stopped when descending", 0, -1, false, false, 0},
      {"bounded by MaxEngineForce", 2500, 0, false, false, 2000},
  };
  HelicopterController* heli = Heli({0, 50, 0}, true);
  Frames(1);
  for (const Case& c : cases) {
    // The axis and both buttons are rewritten for each case because one panel and one helicopter
    // serve the whole table; a button left down would add its share to the next case.
    rt.input().SetAxis("Vertical", c.vertical);
    panel->speedUpkey = c.climbButton;
    panel->speedDownkey = c.descendButton;
    heli->SetEngineForce(c.start);
    heli->LiftMovement();
    // The tolerance absorbs float rounding near 1800 yet is far below 0.018, so losing the small
    // constant term would still fail.
    EXPECT_NEAR(heli->EngineForce(), c.expected, 2e-3f) << c.what;
  }
}

// The engine gains 35.982 a step until it passes 1800 and then drops by 436.018, roughly twelve
// steps up for one down. It never settles, so 200 steps cover many full cycles.
TEST_F(Helicopter, TheSawToothHoldsTheRunningEngineNearNinetyPercent) {
  HelicopterController* heli = Heli({0, 50, 0}, true);
  Frames(1);
  heli->SetEngineForce(1790);
  // The extremes start the wrong way round so that the first step replaces both.
  float low = 2000, high = 0;
  for (int i = 0; i < 200; ++i) {
    heli->LiftMovement();
    low = std::min(low, heli->EngineForce()), high = std::max(high, heli->EngineForce());
  }
  // A cut from just above 1800 ends near 1363.982 and a gain from just below 1800 ends near
  // 1835.982, so both limits sit slightly outside the true range.
  EXPECT_GT(low, 1360);  // never back to 0 once running
  EXPECT_LT(high, 1836.1f);
}

// The velocity one physics step gives a 100 kg helicopter without gravity or drag, engine at 1000.
TEST_F(Helicopter, OneStepsForcesCeilingBoundaryAndSlide) {
  // A force F changes the velocity by F / 100 * 0.02 in one step, for a mass of 100 and a step of
  // 0.02. Hovering therefore gives 9.75 * 0.02 = 0.195.
  const float lift = 975.0f / 100 * 0.02f;  // hover: m * 9.75 up
  // The engine law runs before the force is taken from it, so the ceiling and boundary terms build
  // on 1035.982 and not on the 1000 set by the case.
  const float afterRegulation = 1000 - 0.018f + 36;
  struct Case {
    const char* what;
    // The helicopter stays at height 50 and the ceiling is moved around it. At 49.9 the downward
    // term is 1035.982 / 100 * 0.02 = 0.2072, which turns the 0.195 of lift into about -0.012.
    float effectiveHeight, horizontal;
    // The last case meets the ceiling, slide and boundary conditions together and still expects no
    // motion, so controls must gate the whole step and not just the input.
    bool slideRight, boundary, controls;
    Vector3 expected;
  } cases[] = {
      {"hover", 100, 0, false, false, true, {0, lift, 0}},
      {"exactly at the ceiling: no extra force", 50, 0, false, false, true, {0, lift, 0}},
      {"above the ceiling", 49.9f, 0, false, false, true, {0, lift - afterRegulation / 100 * 0.02f, 0}},
      {"slide right by the axis", 100, 1, false, false, true, {0.15f, lift, 0}},
      {"slide left by the axis", 100, -1, false, false, true, {-0.15f, lift, 0}},
      {"slide right by the button", 100, 0, true, false, true, {0.15f, lift, 0}},
      {"an axis short of 1 slides nothing", 100, 0.99f, false, false, true, {0, lift, 0}},
      {"pushed back out of the boundary", 100, 0, false, true, true, {0, lift, -afterRegulation * 10 / 100 * 0.02f}},
      {"controls off: no force at all", 49.9f, 1, false, true, false, {0, 0, 0}},
  };
  // The zone lies far below the helicopter, so physics never reports it; the boundary case hands
  // its collider to OnTriggerEnter itself.
  GameObject* zone = Object("Boundry0", {0, -100, 0});
  zone->tag = "Boundry";
  Collider* zoneCollider = Box(zone, {1, 1, 1});
  for (const Case& c : cases) {
    HelicopterController* heli = Heli({0, 50, 0}, true);
    Frames(1);
    // Velocity and engine are set after the first frame, so that nothing from that frame is
    // counted and the check sees one step.
    body->SetVelocity({});
    heli->SetEngineForce(1000);
    heli->EffectiveHeight = c.effectiveHeight;
    heli->EnableControls = c.controls;
    rt.input().SetAxis("Horizontal", c.horizontal);
    panel->RightTurnKey = c.slideRight;
    if (c.boundary) heli->OnTriggerEnter(zoneCollider);
    Frames(1);
    ExpectNear(body->velocity(), c.expected, 2e-4f, c.what);
    // A new helicopter per case keeps the boundary flag from carrying over. The old one gets a
    // frame to go before the next takes the same place, and the panel, which outlives it, has its
    // key released by hand.
    Destroy(heli->gameObject());
    panel->RightTurnKey = false;
    Frames(1);
  }
}

// Starting from 0, the first climb step raises the engine but applies no force. From the second
// step on, the force uses the value already raised in that same step.
TEST_F(Helicopter, TheClimbForceStartsTheStepAfterTheEngineStarts) {
  HelicopterController* heli = Heli({0, 50, 0}, true);
  Frames(1);
  body->SetVelocity({});
  heli->SetEngineForce(0);
  rt.input().SetAxis("Vertical", 1);
  Frames(1);
  EXPECT_NEAR(heli->EngineForce(), 31.982f, 1e-3f);
  EXPECT_EQ(body->velocity().y, 0) << "no force in the first step";
  Frames(1);
  // The engine reaches 31.982 - 0.018 + 36 + 32 = 99.964, so the speed is 0.01999. The hover term
  // of 0.195 is absent while climbing.
  EXPECT_NEAR(body->velocity().y, (31.982f - 0.018f + 36 + 32) / 100 * 0.02f, 1e-4f);
}

// A direction code moves the stick by 0.02 and an axis without one returns by 0.02. For opposite
// codes the last in the array decides: forward then back ends at -0.02, where adding them up would
// give 0.
TEST_F(Helicopter, TheStickFollowsTheCodesInArrayOrder) {
  struct Case {
    const char* what;
    std::vector<Code> codes;
    bool onGround;
    Vector2 start;
    // An engine code is worth 0.1 and repeats add up, so two of them take 10 to 10.2. One step
    // down from 0.05 would be negative and is held at 0.
    float engine;
    Vector2 stick;
    float engineAfter;
  } cases[] = {
      {"forward then back: back wins", {Code::ForwardPressed, Code::BackPressed}, false, {}, 0, {0, -0.02f}, 0},
      {"back then forward: forward wins", {Code::BackPressed, Code::ForwardPressed}, false, {}, 0, {0, 0.02f}, 0},
      {"left then right", {Code::LeftPressed, Code::RightPressed}, false, {}, 0, {0.02f, 0}, 0},
      {"on the ground the stick only returns", {Code::ForwardPressed}, true, {0.5f, 0}, 0, {0.48f, 0}, 0},
      {"no input pulls back towards centre", {}, false, {0.005f, -0.005f}, 0, {-0.015f, 0.015f}, 0},
      {"held at full deflection", {Code::ForwardPressed}, false, {0, 0.995f}, 0, {0, 1}, 0},
      {"engine keys work on the ground", {Code::SpeedUpPressed, Code::SpeedUpPressed}, true, {}, 10, {}, 10.2f},
      {"engine down never below 0", {Code::SpeedDownPressed}, false, {}, 0.05f, {}, 0},
  };
  HelicopterController* heli = Heli({0, 50, 0}, true);
  Frames(1);
  for (const Case& c : cases) {
    heli->IsOnGround = c.onGround;
    Stick(heli) = c.start;
    heli->SetEngineForce(c.engine);
    heli->OnKeyPressed(c.codes);
    EXPECT_NEAR(Stick(heli).x, c.stick.x, 1e-6f) << c.what;
    EXPECT_NEAR(Stick(heli).y, c.stick.y, 1e-6f) << c.what;
    EXPECT_NEAR(heli->EngineForce(), c.engineAfter, 1e-5f) << c.what;
  }
  // A residue smaller than a step is never snapped to 0: it changes sign every step.
  Stick(heli) = {0.005f, 0};
  heli->IsOnGround = false;
  float previous = 0.005f;
  for (int i = 0; i < 6; ++i) {
    heli->OnKeyPressed({});
    EXPECT_LT(Stick(heli).x * previous, 0) << "step " << i;
    previous = Stick(heli).x;
  }
}

// The first table runs without a helicopter, which shows that the panel builds its codes whether
// or not anyone listens.
TEST_F(Helicopter, JoystickThresholdsAndKeyboardCodesComeFromThePanelEveryStep) {
  struct Case {
    // The thresholds are strict and differ by axis: more than 0.3 sideways, more than 0.1 forward
    // or back. On a diagonal the sideways code comes first.
    Vector2 stick;
    std::vector<Code> codes;
  } cases[] = {
      {{0.3f, 0}, {}},
      {{-0.3f, 0}, {}},
      {{0, 0.1f}, {}},
      {{0, -0.1f}, {}},
      {{0.31f, 0}, {Code::RightPressed}},
      {{-0.31f, 0}, {Code::LeftPressed}},
      {{0, 0.11f}, {Code::ForwardPressed}},
      {{0, -0.11f}, {Code::BackPressed}},
      {{0.7f, 0.7f}, {Code::RightPressed, Code::ForwardPressed}},
  };
  for (const Case& c : cases) {
    panel->STC->Hold(c.stick.x, c.stick.y);
    Frames(1);
    EXPECT_THAT(std::vector<Code>(panel->codes().begin(), panel->codes().end()), ElementsAreArray(c.codes))
        << c.stick.x << "," << c.stick.y;
  }
  // Keyboard codes first, in code order, then the joystick's: the joystick wins on an axis.
  HelicopterController* heli = Heli({0, 50, 0}, true);
  Frames(1);
  // On the ground a direction code would not move the stick, so the helicopter is put in the air
  // first.
  heli->IsOnGround = false;
  rt.input().SetKey(KeyCode::W, true);
  rt.input().SetKey(KeyCode::Space, true);
  panel->STC->Hold(0, -0.5f);
  const float engine = heli->EngineForce();
  Frames(1);
  EXPECT_THAT(std::vector<Code>(panel->codes().begin(), panel->codes().end()),
              ElementsAreArray({Code::SpeedUpPressed, Code::ForwardPressed, Code::BackPressed}));
  // W gives forward and the joystick gives back later in the same array, so back decides the axis.
  EXPECT_LT(Stick(heli).y, 0);
  EXPECT_NE(heli->EngineForce(), engine);
  panel->STC->Release();
  rt.input().SetKey(KeyCode::W, false);
  rt.input().SetKey(KeyCode::Space, false);
  Frames(1);
  // Codes are rebuilt each step; with nothing held the list must empty and not keep the last
  // input.
  EXPECT_TRUE(panel->codes().empty());
}

// Guards the panel's subscriber list: a helicopter that stays listed after its destruction would
// be called through a dead entry, and one subscribed twice would move its stick 0.4 in ten steps
// where 0.2 is expected.
TEST_F(Helicopter, ALaterHelicopterReceivesEveryInputAndADestroyedOneNone) {
  HelicopterController* first = Heli({0, 50, 0}, true);
  Frames(1);
  EXPECT_EQ(panel->KeyPressed.size(), 1u);
  Destroy(first->gameObject());
  Frames(1);
  EXPECT_TRUE(panel->KeyPressed.empty());
  HelicopterController* second = Heli({0, 50, 0}, true);
  Frames(1);
  ASSERT_EQ(panel->KeyPressed.size(), 1u);
  EXPECT_EQ(panel->KeyPressed[0].subscriber.get(), second);
  second->IsOnGround = false;
  panel->STC->Hold(0, 1);
  Frames(10);
  EXPECT_NEAR(Stick(second).y, 0.2f, 1e-5f) << "one step of the stick for each of ten panel steps";
}

// At an engine force of 1800 the main rotor's speed is 1800 and the tail rotor's a tenth of it.
// The Z axis turns four times as fast, and ground contact divides by 2.5: tail on Z, landed, is
// 180 * 4 / 2.5 = 288.
TEST_F(Helicopter, RotorsSpinFromTheEngineForceAndSlowOnTheGround) {
  struct Case {
    HeliRotorController::Axis axis;
    bool tail, onGround;
    float degreesPerSecond;  // of the rotor's own angle about its axis
  } cases[] = {
      {HeliRotorController::Axis::Z, false, false, 4 * 1800},
      {HeliRotorController::Axis::Y, false, false, 1800},
      {HeliRotorController::Axis::Z, true, false, 720},
      {HeliRotorController::Axis::X, true, false, 180},
      {HeliRotorController::Axis::Y, false, true, 1800 / 2.5f},
      {HeliRotorController::Axis::Z, true, true, 720 / 2.5f},
  };
  for (const Case& c : cases) {
    HelicopterController* heli = Heli({0, 50, 0}, true);
    HeliRotorController* rotor = c.tail ? heli->SubRotorController.get() : heli->MainRotorController.get();
    rotor->RotateAxis = c.axis;
    rotor->transform()->SetLocalEulerAngles({});
    heli->EnableControls = false;  // the engine force stays where it is put
    Frames(1);
    heli->SetEngineForce(1800);
    heli->IsOnGround = c.onGround;
    EXPECT_EQ(rotor->RotarSpeed(), c.tail ? 180 : 1800);
    const float before = F<float>(rotor, "rotateDegree");
    Frames(1);
    const float perFrame = F<float>(rotor, "rotateDegree") - before;
    // For Z the field advances by a quarter of the angle the rotor turns, so it is scaled up
    // before the comparison; the other axes advance one to one.
    const float shown = c.axis == HeliRotorController::Axis::Z ? perFrame * 4 : perFrame;
    EXPECT_NEAR(shown / 0.02f, c.degreesPerSecond, 0.5f);
    Destroy(heli->gameObject());
    Frames(1);
  }
}

TEST_F(Helicopter, EngineForceDrivesRotorsAndSoundWithinTheirBounds) {
  HelicopterController* heli = Heli({0, 50, 0}, true);
  Frames(1);
  heli->SetEngineForce(-50);
  EXPECT_EQ(heli->MainRotorController->RotarSpeed(), 0);
  EXPECT_EQ(heli->HelicopterSound->pitch, 0);
  EXPECT_EQ(heli->EngineForce(), -50) << "the backing value itself is not clamped";
  // A tenth of 40000 is still 4000, so this one value drives both rotors into their limit of 3000.
  heli->SetEngineForce(40000);
  EXPECT_EQ(heli->MainRotorController->RotarSpeed(), 3000);
  EXPECT_EQ(heli->SubRotorController->RotarSpeed(), 3000);
  EXPECT_NEAR(heli->HelicopterSound->pitch, 1.2f, 1e-6f);
}

TEST_F(Helicopter, TriggerTagsDecideBetweenStrikeBoundaryBoardingAndExplosion) {
  // Makes a new tagged collider on each call, far below the helicopter, so contacts arise from the
  // direct handler calls and not from physics.
  auto trigger = [&](const char* tag) {
    GameObject* go = Object(tag, {0, -100, 0});
    go->tag = tag;
    return Box(go, {1, 1, 1});
  };
  HelicopterController* heli = Heli({0, 50, 0}, true);
  Frames(1);
  auto* strike = heli->MainRotorController->HitParticles->GetComponent<ParticleSystem>();
  EXPECT_FALSE(strike->isPlaying());
  Collider* tree = trigger("Tree");
  heli->OnTriggerEnter(tree);
  heli->OnTriggerEnter(trigger("Tree"));
  EXPECT_TRUE(strike->isPlaying());
  heli->OnTriggerExit(tree);
  EXPECT_FALSE(strike->isPlaying()) << "leaving one tree stops the effect though another overlaps";
  heli->SubRotorController->Hit();  // the tail rotor has no strike effect

  heli->OnTriggerEnter(trigger("Boundry"));
  EXPECT_TRUE(F<bool>(heli, "OutOfBoundry"));
  // The exit comes from a different collider than the entry: the flag follows the tag alone and
  // keeps no record of which zone was entered.
  heli->OnTriggerExit(trigger("Boundry"));
  EXPECT_FALSE(F<bool>(heli, "OutOfBoundry"));
  heli->OnTriggerEnter(trigger("HeliCol"));
  EXPECT_TRUE(heli->gameObject()->activeSelf());

  // Two solid contacts, one left: the helicopter counts as airborne.
  heli->OnCollisionEnter({});
  heli->OnCollisionEnter({});
  EXPECT_TRUE(heli->IsOnGround);
  EXPECT_TRUE(heli->DirtParticle->activeSelf());
  heli->OnCollisionExit({});
  EXPECT_FALSE(heli->IsOnGround);
  EXPECT_FALSE(heli->DirtParticle->activeSelf());
  EXPECT_TRUE(heli->MainRotorController->BlurBlades->activeSelf());

  heli->SetEngineForce(1500);
  // A tag with no rule of its own means an explosion, which must also stop the engine, clear the
  // velocity and bring back the sharp blades, besides deactivating the helicopter.
  heli->OnTriggerEnter(trigger("Water"));
  EXPECT_FALSE(heli->gameObject()->activeSelf());
  EXPECT_EQ(heli->EngineForce(), 0);
  EXPECT_TRUE(heli->MainRotorController->MainBlades->activeSelf());
  EXPECT_EQ(body->velocity(), Vector3{});
  Frames(1);
  EXPECT_EQ(rt.Find("RagDoll"), nullptr) << "the ragdoll is gone before it is ever drawn";
}

// Runs the whole flight through real physics and input, with no handler called by hand, so it
// checks that contacts and triggers actually reach the controller.
TEST_F(Helicopter, TakesOffFromTheGroundLandsAndFliesIntoATriggerAndExplodes) {
  Ground();
  HelicopterController* heli = Heli({0, 0.05f, 0});
  Seconds(0.5f);
  EXPECT_TRUE(heli->IsOnGround);
  EXPECT_TRUE(heli->DirtParticle->activeInHierarchy());
  EXPECT_TRUE(heli->MainRotorController->MainBlades->activeSelf());

  rt.input().SetAxis("Vertical", 1);
  Seconds(2);
  EXPECT_FALSE(heli->IsOnGround);
  EXPECT_FALSE(heli->DirtParticle->activeInHierarchy());
  EXPECT_TRUE(heli->MainRotorController->BlurBlades->activeSelf());
  EXPECT_GT(heli->transform()->position().y, 3);
  rt.input().SetAxis("Vertical", 0);

  // Hovering lets the climb die out and holds it up; forward stick carries it forward, nose down.
  const float height = heli->transform()->position().y;
  // The climb speed left over still carries it upwards, so it must end higher than it started
  // while its vertical speed has fallen below 1.
  Seconds(3);
  EXPECT_GT(heli->transform()->position().y, height);
  EXPECT_LT(std::fabs(body->velocity().y), 1.0f);
  panel->STC->Hold(0, 1);
  Seconds(2);
  EXPECT_GT(heli->transform()->position().z, 3);
  EXPECT_GT(heli->transform()->localEulerAngles().x, 1);  // pitched down (positive pitch)
  panel->STC->Release();

  // A trigger volume of no helicopter kind ahead.
  const Vector3 p = heli->transform()->position();
  GameObject* checkpoint = Object("Checkpoint", p + Vector3{0, 0, 6});
  // It has to be a trigger: a solid box would arrive as a collision, which counts as ground
  // contact. It is 20 across so that sideways or vertical drift does not miss it.
  Box(checkpoint, {20, 20, 4})->SetIsTrigger(true);
  Seconds(2);
  EXPECT_FALSE(heli->gameObject()->activeSelf());
  EXPECT_EQ(heli->EngineForce(), 0);
}

TEST_F(Helicopter, ALandedHelicopterStaysDownWithDustAndSharpBladesWhileItsTiltIsWritten) {
  Ground();
  HelicopterController* heli = Heli({0, 0.05f, 0});
  Seconds(1);
  // The log is added after a second of settling, so bounces from touching down are not counted.
  auto* log = heli->gameObject()->AddComponent<testkit::ContactLog>();
  // Failures are summed over the 500 steps, ten seconds, so that a flickering contact is reported
  // as one number.
  int unsteady = 0;
  float lowest = 0;
  for (int i = 0; i < 500; ++i) {
    Frames(1);
    unsteady += !heli->IsOnGround || !heli->DirtParticle->activeSelf() ||
                !heli->MainRotorController->MainBlades->activeSelf();
    lowest = std::min(lowest, heli->transform()->position().y);
  }
  EXPECT_EQ(unsteady, 0) << "steps in which it counted as airborne";
  EXPECT_EQ(log->Count("CollisionExit"), 0);
  EXPECT_GT(lowest, -1e-3f);
}

// The first second lets buffers reach their working size; counting starts after it and covers 100
// steps with axis, joystick and a key held together.
TEST_F(Helicopter, StepsOfFlightRotorsAndPanelAllocateNothing) {
  if (!alloc::Available()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
  HelicopterController* heli = Heli({0, 50, 0});
  rt.input().SetAxis("Vertical", 1);
  panel->STC->Hold(0.6f, 0.8f);
  rt.input().SetKey(KeyCode::E, true);
  Seconds(1);
  heli->IsOnGround = false;
  const alloc::Scope allocations;
  Seconds(2);
  EXPECT_EQ(allocations.count(), 0);
}

}  // namespace
}  // namespace qm
