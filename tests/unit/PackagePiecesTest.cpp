// The on-screen joystick and the sleeping props.
#include <gtest/gtest.h>

#include "engine/packages/Joystick.h"
#include "engine/packages/SleepingProp.h"
#include "engine/render/Renderer.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

TEST(JoystickTest, DeflectionStaysInTheUnitCircleKeepsAxisValuesAndCentresOnRelease) {
  Environment env;
  Runtime rt(env);
  auto* stick = rt.CreateGameObject("STC")->AddComponent<Joystick>();
  struct Case {
    float deadZone, x, y, wantX, wantY;
  };
  // The vector (3, 4) has length 5 and is scaled to (0.6, 0.8). With a dead zone of 0.2, (0.1,
  // 0.1) has length 0.14 and gives zero, while 0.3 stays 0.3 and is not rescaled from the zone's
  // edge. A NaN on one axis zeroes both.
  const Case cases[] = {
      {0, 0.3f, 0, 0.3f, 0},          {0, 0, -0.1f, 0, -0.1f},     {0, 2, 0, 1, 0},
      {0, 3, 4, 0.6f, 0.8f},          {0.2f, 0.1f, 0.1f, 0, 0},    {0.2f, 0.3f, 0, 0.3f, 0},
      {0, NAN, 1, 0, 0},
  };
  for (const Case& c : cases) {
    stick->DeadZone = c.deadZone;
    stick->Hold(c.x, c.y);
    EXPECT_NEAR(stick->Horizontal(), c.wantX, 1e-6) << c.x << "," << c.y;
    EXPECT_NEAR(stick->Vertical(), c.wantY, 1e-6) << c.x << "," << c.y;
    // Pressed means held, not deflected: it is true even for the dead zone and NaN cases, whose
    // direction is zero.
    EXPECT_TRUE(stick->IsPressed());
  }
  stick->Release();
  EXPECT_EQ(stick->Direction(), Vector2{});

  // Touches in screen pixels.
  stick->DeadZone = 0;
  stick->Centre = {100, 100};
  stick->Radius = 50;
  stick->OnDrag({150, 100});  // not touched: nothing
  EXPECT_EQ(stick->Horizontal(), 0);
  // 25 pixels right of the centre over a radius of 50 gives 0.5. The drag below goes 100 pixels
  // up, which would be 2 and is cut to 1.
  stick->OnPointerDown({125, 100});
  EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-6);
  stick->OnDrag({100, 200});
  EXPECT_NEAR(stick->Vertical(), 1, 1e-6);
  stick->gameObject()->SetActive(false);  // hidden controls let go
  EXPECT_EQ(stick->Direction(), Vector2{});
  EXPECT_FALSE(stick->IsPressed());
}

class SleepingPropTest : public testkit::PhysicsScene {
 protected:
  // The renderer sits on a child object, as a model would, so hiding the prop has to reach below
  // the object that carries the body.
  SleepingProp* Prop(Vector3 at) {
    Rigidbody* rb = BoxBody("UnfreezeRigidbodies0", at, {1, 1, 1}, 20);
    GameObject* model = Object("Model", {}, {}, rb->transform());
    model->AddComponent<Renderer>();
    return rb->gameObject()->AddComponent<SleepingProp>();
  }
};

TEST_F(SleepingPropTest, StaysFrozenUntilHitThenMovesWithTheHit) {
  Ground();
  SleepingProp* prop = Prop({0, 0.5f, 0});
  auto* body = prop->GetComponent<Rigidbody>();
  EXPECT_TRUE(prop->IsFrozen());
  EXPECT_TRUE(body->isKinematic());
  Seconds(1);
  testkit::ExpectNear(body->position(), {0, 0.5f, 0}, 1e-4f, "a frozen prop does not settle or drift");

  // Something resting against it does not wake it; a car running into it does.
  Rigidbody* car = BoxBody("Car", {-3, 0.5f, 0}, {2, 1, 1}, 1000);
  // The car's front is at x = -2 and the prop's near face at -0.5, so at 10 m/s they meet after
  // about 0.15 s, well inside the half second simulated.
  car->SetVelocity({10, 0, 0});
  Seconds(0.5f);
  EXPECT_FALSE(prop->IsFrozen());
  EXPECT_FALSE(body->isKinematic());
  EXPECT_GT(body->position().x, 1.0f);
}

TEST_F(SleepingPropTest, ASlowTouchLeavesItFrozenAndHideShowSwitchItsRenderers) {
  Ground();
  SleepingProp* prop = Prop({0, 0.5f, 0});
  Rigidbody* ball = SphereBody("Ball", {-1.5f, 0.5f, 0}, 0.5f, 1);
  ball->SetVelocity({0.2f, 0, 0});
  Seconds(3);
  EXPECT_TRUE(prop->IsFrozen());
  auto* renderer = prop->GetComponentInChildren<Renderer>();
  prop->Hide();
  EXPECT_FALSE(renderer->enabled());
  prop->Show();
  EXPECT_TRUE(renderer->enabled());
}

}  // namespace
}  // namespace qm
