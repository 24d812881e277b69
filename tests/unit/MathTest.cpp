// The rotation conventions: left-handed, y up, Euler angles z then x then y, yaw 0 along +z.
#include <gtest/gtest.h>

#include "engine/math/Quaternion.h"

namespace qm {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Rotation, EulerTurnsTheAxesTheEngineWay) {
  struct Case {
    Vector3 euler, in, out;
  } cases[] = {
      {{0, 0, 0}, Vector3::forward(), {0, 0, 1}},
      {{0, 90, 0}, Vector3::forward(), {1, 0, 0}},   // yaw 90 looks along +x
      {{0, -90, 0}, Vector3::forward(), {-1, 0, 0}},
      {{90, 0, 0}, Vector3::forward(), {0, -1, 0}},  // pitch 90 looks down
      {{0, 0, 90}, Vector3::right(), {0, 1, 0}},     // roll 90 turns right into up
      // z first, then x, then y: the roll happens in the object's own frame before the yaw.
      {{0, 90, 90}, Vector3::right(), {0, 1, 0}},
      {{90, 90, 0}, Vector3::forward(), {0, -1, 0}},
      {{90, 90, 0}, Vector3::up(), {1, 0, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    ExpectNear(Quaternion::Euler(c.euler) * c.in, c.out);
  }
}

TEST(Rotation, EulerAnglesRoundTripIntoZeroTo360) {
  Vector3 samples[] = {{10, 20, 30}, {0, 270, 0}, {45, 180, 5}, {350, 10, 200}, {-30, -60, -90}};
  for (Vector3 e : samples) {
    Quaternion q = Quaternion::Euler(e);
    Vector3 back = q.eulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    // The angles may differ in form but must give the same rotation.
    EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(back)), 0.01f);
  }
  ExpectNear(Quaternion::Euler(0, -90, 0).eulerAngles(), {0, 270, 0}, 1e-3f);
  // Straight down is a gimbal lock: the yaw still comes back.
  ExpectNear(Quaternion::Euler(90, 30, 0).eulerAngles(), {90, 30, 0}, 1e-2f);
  // One angle alone is the same number as among all three.
  for (Vector3 e : {Vector3{10, 20, 30}, Vector3{-30, -60, -90}, Vector3{90, 30, 0}, Vector3{-90, 200, 10}}) {
    const Quaternion q = Quaternion::Euler(e);
    EXPECT_EQ(q.eulerAngleX(), q.eulerAngles().x);
    EXPECT_EQ(q.eulerAngleY(), q.eulerAngles().y);
  }
}

TEST(Rotation, EulerAboutOneAxisIsThatAxisTurn) {
  for (float a : {0.0f, 35.0f, -120.0f, 400.0f}) {
    SCOPED_TRACE(a);
    EXPECT_EQ(Quaternion::Euler(a, 0, 0), Quaternion::AngleAxis(a, Vector3::right()));
    EXPECT_EQ(Quaternion::Euler(0, a, 0), Quaternion::AngleAxis(a, Vector3::up()));
    EXPECT_EQ(Quaternion::Euler(0, 0, a), Quaternion::AngleAxis(a, Vector3::forward()));
  }
}

TEST(Rotation, LookRotationFacesTheDirectionWithUpKeptUp) {
  Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {-3, 0.5f, 2}, {0, 1, 0}};
  for (Vector3 d : dirs) {
    Quaternion q = Quaternion::LookRotation(d);
    ExpectNear(q * Vector3::forward(), d.normalized());
    if (std::fabs(d.normalized().y) < 0.99f) {
      EXPECT_NEAR((q * Vector3::right()).y, 0.0f, 1e-4f);  // no roll
      EXPECT_GT((q * Vector3::up()).y, 0.0f);
    }
  }
  ExpectNear(Quaternion::LookRotation({1, 0, 0}).eulerAngles(), {0, 90, 0}, 1e-3f);
}

TEST(Rotation, CrossProductAndSignedAnglesAreLeftHanded) {
  ExpectNear(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
  // Turning from forward to right is a positive (clockwise seen from above) turn about up.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-3f);
  EXPECT_NEAR(Mathf::DeltaAngle(350, 10), 20.0f, 1e-4f);
  EXPECT_NEAR(Mathf::DeltaAngle(10, 350), -20.0f, 1e-4f);
}

}  // namespace
}  // namespace qm
