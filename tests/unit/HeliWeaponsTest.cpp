// The helicopter's gun and missiles: reloads, pods, the delayed pushes and what they reach.
#include <gtest/gtest.h>

#include "engine/fx/ParticleSystem.h"
#include "tests/unit/HeliTestKit.h"

namespace qm {
namespace {

class HeliWeaponsTest : public testkit::HeliScene {
 protected:
  // A helicopter hovering without gravity at 20 m, its muzzles level with its nose.
  HeliWeapons* Armed() {
    heli = Heli({0, 20, 0}, true);
    heli->EnableControls = false;
    auto* weapons = heli->GetComponentInChildren<HeliWeapons>();
    for (auto& pivot : weapons->WeaponsPivot) pivot->transform()->SetLocalEulerAngles({});
    Frames(1);
    return weapons;
  }
  Rigidbody* Target(const char* name, Vector3 at, Vector3 size, bool kinematic = false) {
    Rigidbody* rb = BoxBody(name, at, size, 10);
    rb->SetUseGravity(false);
    rb->SetIsKinematic(kinematic);
    return rb;
  }
  std::vector<std::string> Shots() const {
    std::vector<std::string> out;
    for (auto& line : env.journal.lines())
      if (line.rfind("audio-play WeaponsPivot", 0) == 0) out.push_back(line.substr(11, 13));
    return out;
  }
  HelicopterController* heli = nullptr;
};

TEST_F(HeliWeaponsTest, ReloadChecksAreStrictlyAboveZero) {
  struct Case {
    float reloadLeft;
    bool fires;
  } cases[] = {{0.001f, false}, {0, true}, {-0.01f, true}};
  HeliWeapons* weapons = Armed();
  weapons->BulletReloadTime = 0.5f;
  for (const Case& c : cases) {
    F<float>(weapons, "_curBulletReload") = c.reloadLeft;
    F<float>(weapons, "_curRocketReload") = c.reloadLeft;
    const int bullets = weapons->Bullets, rockets = weapons->Rockets;
    weapons->FireBullet();
    weapons->FireMissile();
    EXPECT_EQ(weapons->Bullets, bullets - (c.fires ? 1 : 0)) << c.reloadLeft;
    EXPECT_EQ(weapons->Rockets, rockets - (c.fires ? 1 : 0)) << c.reloadLeft;
    if (c.fires) {
      EXPECT_EQ(F<float>(weapons, "_curBulletReload"), 0.5f);
    }
  }
  // The timers count down with frame time; with a reload time of 0 every call fires.
  F<float>(weapons, "_curBulletReload") = 0.5f;
  Seconds(0.5f);
  const int bullets = weapons->Bullets;
  weapons->BulletReloadTime = 0;
  weapons->FireBullet();
  EXPECT_EQ(weapons->Bullets, bullets - 1);
  for (int i = 0; i < 3; ++i) weapons->FireBullet();
  EXPECT_EQ(weapons->Bullets, bullets - 4);
}

TEST_F(HeliWeaponsTest, MissesStillSoundEmitCountAndAlternatePods) {
  HeliWeapons* weapons = Armed();
  weapons->RocketReloadTime = 0;
  const int rockets = weapons->Rockets;
  for (int i = 0; i < 4; ++i) weapons->FireMissile();
  weapons->FireBullet();
  EXPECT_EQ(Shots(), (std::vector<std::string>{"WeaponsPivot2", "WeaponsPivot1", "WeaponsPivot2", "WeaponsPivot1",
                                               "WeaponsPivot0"}));
  EXPECT_EQ(weapons->Rockets, rockets - 4);
  EXPECT_EQ(weapons->WeaponsPivot[1]->GetComponent<ParticleSystem>()->emitCount(), 2);
  EXPECT_EQ(weapons->WeaponsPivot[0]->GetComponent<ParticleSystem>()->emitCount(), 1);
  const float pitch = weapons->WeaponsPivot[0]->GetComponent<AudioSource>()->pitch;
  EXPECT_GE(pitch, 0.8f);
  EXPECT_LE(pitch, 1.2f);
}

TEST_F(HeliWeaponsTest, ABulletPushesTheBodyItHitsAfterItsTravelTime) {
  HeliWeapons* weapons = Armed();
  Rigidbody* car = Target("Car", {0, 20.5f, 30}, {2, 2, 2});
  // A car whose body collider sits on a child: the hit object has no body of its own.
  GameObject* other = Object("OtherCar", {0, 25, 30});
  other->AddComponent<Rigidbody>()->SetUseGravity(false);
  Box(Object("Body", {}, {}, other->transform()), {2, 2, 2});
  weapons->FireBullet();
  const float travel = (29 - 3.4f) * 0.012f;
  Seconds(travel - 0.05f);
  EXPECT_EQ(car->velocity(), Vector3{});
  Seconds(0.1f);
  testkit::ExpectNear(car->velocity(), {0, 0, 300.0f / 10 * 0.02f}, 1e-3f, "one step of 300 along the nose");

  heli->transform()->SetPosition({0, 24.5f, 0});
  weapons->BulletReloadTime = 0;
  weapons->FireBullet();
  Seconds(1);
  EXPECT_EQ(other->GetComponent<Rigidbody>()->velocity(), Vector3{});
}

TEST_F(HeliWeaponsTest, AMissilePushesItsTargetAndEveryMovableBodyWithinTen) {
  HeliWeapons* weapons = Armed();
  Rigidbody* wreck = Target("Wreck", {0, 20.9f, 30}, {6, 2, 2});
  Rigidbody* near = Target("Near", {-1.6f, 20.9f, 36}, {1, 1, 1});
  Rigidbody* onRails = Target("OnRails", {3, 20.9f, 31}, {1, 1, 1}, true);
  Rigidbody* far = Target("Far", {-1.6f, 20.9f, 45}, {1, 1, 1});
  // Its near end lies 7.9 from the hit point, its centre of mass 13.2.
  Rigidbody* bus = Target("Bus", {4, 20.9f, 41}, {1, 1, 12});
  weapons->FireMissile();  // the left pod, at x = -1.6; the hit point is on the wreck's face at z = 29
  Seconds(1);
  EXPECT_GT(wreck->velocity().z, 600.0f / 10 * 0.02f) << "the direct push and the blast";
  EXPECT_GT(near->velocity().magnitude(), 0.1f);
  EXPECT_GT(near->velocity().y, 0) << "the blast lifts what it pushes";
  EXPECT_EQ(onRails->velocity(), Vector3{});
  testkit::ExpectNear(onRails->position(), {3, 20.9f, 31}, 1e-5f, "kinematic bodies stay");
  EXPECT_EQ(far->velocity(), Vector3{});
  // One step of 300 scaled by the distance to the bus's near corner (3.5, 20.9, 35).
  const float reach = Vector3::Distance({3.5f, 20.9f, 35}, {-1.6f, 20.9f, 29});
  EXPECT_NEAR(bus->velocity().magnitude(), 300 * (1 - reach / 10) / 10 * 0.02f, 1e-3f)
      << "a collider within 10 is reached though the centre of mass is beyond";
  EXPECT_GT(bus->velocity().y, 0);
}

TEST_F(HeliWeaponsTest, FlightsStillOnTheirWayEndWithTheHelicopter) {
  HeliWeapons* weapons = Armed();
  Rigidbody* car = Target("Car", {0, 20.5f, 30}, {2, 2, 2});
  weapons->FireBullet();
  weapons->FireMissile();
  Frames(2);
  Destroy(heli->gameObject());
  Seconds(1);
  EXPECT_EQ(car->velocity(), Vector3{});
}

}  // namespace
}  // namespace qm
