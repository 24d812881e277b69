// Wheel colliders on a 1200 kg four-wheeled test car on a flat road: it settles on its springs,
// accelerates along its heading, brakes to a stop without rolling back, steers the expected way,
// stays upright, and its friction stiffness changes its grip.
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

using testkit::ExpectNear;

// Builds a four-wheeled car on a flat quad, lets it settle, then drives it through its wheels and
// checks the motion that comes out. Build leaves the car at rest and fills car, body and wheels,
// which the other helpers use without a null check, so it has to run first in a test. Slots 0 and
// 1 are the steered front wheels, 2 and 3 the driven rear ones, and the brakes act on all four.
// Tests that build a second car destroy the first and run a frame before the next Build.
class WheelCar : public testkit::PhysicsScene {
 protected:
  void SetUp() override {
    GameObject* road = Object("Road", {0, 0, 0});
    road->AddComponent<MeshCollider>()->SetSharedMesh(CollisionMesh::Quad(2000, 2000));
  }
  // The car starts 0.2 m up, which puts the wheel mounts at 0.65 m. With the full 0.2 m of travel
  // and the 0.35 m radius the tyres hang 0.1 m above the road, so the car drops onto its springs,
  // and the 1.5 s at the end let the bounce die out.
  void Build(float yaw = 0) {
    car = Object("Car", {0, 0.2f, 0}, Quaternion::Euler(0, yaw, 0));
    Box(car, {1.8f, 0.6f, 4.2f}, {0, 0.75f, 0});
    body = car->AddComponent<Rigidbody>();
    body->SetMass(1200);
    // Without drag only the tyres speed the car up or slow it down.
    body->SetDrag(0);
    // Midway between the axles and the sides, so the wheels share the load evenly, and well below
    // the body box's centre at 0.75 m, which helps the car stay upright in turns.
    body->SetCenterOfMass({0, 0.35f, 0});
    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    const Vector3 at[] = {{-0.8f, 0.45f, 1.35f}, {0.8f, 0.45f, 1.35f}, {-0.8f, 0.45f, -1.35f}, {0.8f, 0.45f, -1.35f}};
    for (int i = 0; i < 4; ++i) {
      GameObject* w = Object(names[i], at[i], {}, car->transform());
      auto* wc = w->AddComponent<WheelCollider>();
      wc->radius = 0.35f;
      wc->suspensionDistance = 0.2f;
      wheels[i] = wc;
    }
    Seconds(1.5f);
  }
  float ForwardSpeed() const { return Vector3::Dot(body->velocity(), car->transform()->forward()); }
  float SideSpeed() const { return Vector3::Dot(body->velocity(), car->transform()->right()); }
  void Drive(float torque) {
    for (int i = 2; i < 4; ++i) wheels[i]->motorTorque = torque;
  }
  void Brake(float torque) {
    for (auto* w : wheels) w->brakeTorque = torque;
  }
  void Steer(float degrees) {
    for (int i = 0; i < 2; ++i) wheels[i]->steerAngle = degrees;
  }
  // The cosine of the lean from upright: 0.999 allows about 2.6 degrees, 0.97 about 14.
  float Up() const { return car->transform()->up().y; }

  GameObject* car = nullptr;
  Rigidbody* body = nullptr;
  WheelCollider* wheels[4] = {};
};

TEST_F(WheelCar, SettlesOnItsSpringsAtTheTargetPosition) {
  Build();
  EXPECT_LT(body->velocity().magnitude(), 0.05f);
  EXPECT_GT(Up(), 0.999f);
  for (auto* w : wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit)) << w->gameObject()->name;
    // 1200 * 9.81 / 4 is 2943 N, so the tolerance is about 5 percent.
    EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 150.0f) << "each wheel carries a quarter of the weight";
    EXPECT_NEAR(w->sprungMass(), 300.0f, 1e-3f);
    EXPECT_EQ(hit.collider->gameObject()->name, "Road");
    ExpectNear(hit.normal, {0, 1, 0}, 1e-3f, "ground normal");
    Vector3 pos;
    Quaternion rot;
    w->GetWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, 0.35f, 0.02f) << "the wheel centre sits one radius above the road";
  }
  EXPECT_NEAR(car->transform()->position().y, 0.0f, 0.02f) << "half the travel used at rest";
}

TEST_F(WheelCar, AcceleratesAlongItsHeadingAndTheWheelsTurnWithTheRoad) {
  struct Case {
    float yaw;
    Vector3 heading;
  } cases[] = {{0, {0, 0, 1}}, {90, {1, 0, 0}}};
  for (const Case& c : cases) {
    Build(c.yaw);
    Drive(500);
    Seconds(3);
    const Vector3 v = body->velocity();
    EXPECT_GT(Vector3::Dot(v, c.heading), 5.0f) << "yaw " << c.yaw;
    EXPECT_LT(std::fabs(SideSpeed()), 0.1f);
    EXPECT_GT(Up(), 0.99f);
    // Road speed turned into rpm: 7 m/s over a 0.35 m radius is 20 rad/s, or about 191 rpm. The
    // front wheels get no motor torque, so no drive slip blurs the comparison.
    const float rolling = ForwardSpeed() / 0.35f * 60 / (2 * Mathf::PI);
    EXPECT_NEAR(wheels[0]->rpm(), rolling, rolling * 0.05f) << "a free front wheel rolls with the road";
    Destroy(car);
    Frames(1);
  }
}

TEST_F(WheelCar, BrakesToAStandstillWithoutRollingBack) {
  Build();
  Drive(800);
  Seconds(2.5f);
  const float speed = ForwardSpeed();
  ASSERT_GT(speed, 7.0f);
  Drive(0);
  Brake(800);
  const float startZ = car->transform()->position().z;
  Seconds(2.5f);
  EXPECT_LT(std::fabs(ForwardSpeed()), 0.05f);
  const float stoppingDistance = car->transform()->position().z - startZ;
  // Both bounds come from v * v / (2 * a): from 8 m/s the car has to stop within 8 m but not in
  // less than about 2.7 m.
  EXPECT_LT(stoppingDistance, speed * speed / (2 * 4.0f)) << "better than 4 m/s2";
  EXPECT_GT(stoppingDistance, speed * speed / (2 * 12.0f)) << "no better than the tyres allow";
  const float stoppedZ = car->transform()->position().z;
  Seconds(2);
  EXPECT_NEAR(car->transform()->position().z, stoppedZ, 0.01f) << "held, neither creeping nor reversing";
  EXPECT_GT(Up(), 0.99f);
  for (auto* w : wheels) EXPECT_NEAR(w->rpm(), 0.0f, 1.0f);
}

TEST_F(WheelCar, SteersTowardsThePositiveAngleAndStaysUpright) {
  for (float steer : {15.0f, -15.0f}) {
    Build();
    Drive(600);
    Seconds(2);
    Drive(150);
    Steer(steer);
    Seconds(2);
    // DeltaAngle makes the yaw signed, 340 degrees becoming -20, so that the sign tells a left
    // turn from a right one.
    const float yaw = Mathf::DeltaAngle(0, car->transform()->eulerAngles().y);
    if (steer > 0) {
      EXPECT_GT(yaw, 20.0f) << "positive steering turns right, towards +x";
      EXPECT_GT(car->transform()->position().x, 1.0f);
    } else {
      EXPECT_LT(yaw, -20.0f);
      EXPECT_LT(car->transform()->position().x, -1.0f);
    }
    EXPECT_GT(Up(), 0.97f);
    for (auto* w : wheels) EXPECT_TRUE(w->isGrounded());
    Destroy(car);
    Frames(1);
  }
}

TEST_F(WheelCar, FrictionStiffnessChangesGrip) {
  struct Result {
    float launchSpeed, forwardSlip, yawRate, sidewaysSlip;
  };
  auto run = [this](float forward, float sideways) {
    Build();
    for (auto* w : wheels) w->forwardFriction.stiffness = forward, w->sidewaysFriction.stiffness = sideways;
    Drive(2500);  // far more torque than the tyres can put down
    Seconds(1.5f);
    Result r{};
    r.launchSpeed = ForwardSpeed();
    WheelHit hit;
    // Read while the torque is still on: wheel 2 is a driven one, and its slip would fade after
    // Drive(0).
    wheels[2]->GetGroundHit(hit);
    r.forwardSlip = hit.forwardSlip;
    Drive(0);
    // Both runs enter the turn at the same 14 m/s, whatever they reached in the launch, so the yaw
    // rates differ by grip and not by speed.
    body->SetVelocity(car->transform()->forward() * 14);
    Steer(25);
    Seconds(0.5f);
    r.yawRate = body->angularVelocity().y;
    wheels[0]->GetGroundHit(hit);
    r.sidewaysSlip = std::fabs(hit.sidewaysSlip);
    Destroy(car);
    Frames(1);
    return r;
  };
  const Result grippy = run(1.0f, 1.0f);
  const Result slick = run(0.4f, 0.3f);
  EXPECT_GT(grippy.launchSpeed, slick.launchSpeed * 1.5f);
  EXPECT_GT(slick.forwardSlip, grippy.forwardSlip) << "the slick tyres spin";
  EXPECT_GT(grippy.yawRate, slick.yawRate * 1.3f) << "the grippy car turns in harder";
  EXPECT_GT(slick.sidewaysSlip, grippy.sidewaysSlip);
}

TEST_F(WheelCar, DisabledWheelsLetGoOfTheRoad) {
  Build();
  wheels[0]->SetEnabled(false);
  Seconds(1);
  EXPECT_FALSE(wheels[0]->isGrounded());
  WheelHit hit;
  EXPECT_FALSE(wheels[0]->GetGroundHit(hit));
  // The centre of mass lies on the diagonal of the two wheels beside the missing one: the car
  // tips onto that corner and carries on the diagonal.
  EXPECT_TRUE(wheels[1]->isGrounded());
  EXPECT_TRUE(wheels[2]->isGrounded());
  // 0.9999 is the cosine of about 0.8 degrees, so a slight lean is enough.
  EXPECT_LT(car->transform()->up().y, 0.9999f) << "the car leans onto the free corner";
  wheels[0]->SetEnabled(true);
  Seconds(1);
  EXPECT_TRUE(wheels[0]->isGrounded());
  EXPECT_GT(Up(), 0.999f);
}

}  // namespace
}  // namespace qm
