// The grenade fuses and the minigun barrel: timings at several frame lengths, once-only effects,
// and what re-activating an object restarts.
#include <gtest/gtest.h>

#include "actors/FragGrenadeHandler.h"
#include "actors/MinigunBarrelSpinHandler.h"
#include "actors/SmokeGrenadeHandler.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Renderer.h"
#include "tests/unit/ActorsTestKit.h"

namespace qm {
namespace {

using testkit::Read;

// Frame lengths as frames per second times a time scale, so every sum below is exact in floats.
struct Pace {
  int fps;
  float timeScale;
};

class GrenadeTest : public testkit::ActorScene {
 protected:
  explicit GrenadeTest(Pace p = {4, 1}) : ActorScene(p.fps) { Time::SetTimeScale(p.timeScale); }

  FragGrenadeHandler* Frag() {
    GameObject* go = Dormant("FragGrenade");
    go->AddComponent<SphereCollider>()->SetRadius(0.1f);
    go->AddComponent<Rigidbody>();
    go->AddComponent<Renderer>();
    auto* frag = go->AddComponent<FragGrenadeHandler>();
    go->SetActive(true);
    return frag;
  }
  SmokeGrenadeHandler* Smoke() {
    GameObject* go = Dormant("SmokeGrenade");
    GameObject* smoke = rt.CreateGameObject("Smoke", go->transform());
    auto* ps = smoke->AddComponent<ParticleSystem>();
    ps->emission().enabled = false;
    auto* handler = go->AddComponent<SmokeGrenadeHandler>();
    handler->SmokeParticleSystem = ps;
    go->SetActive(true);
    return handler;
  }
  static ParticleSystem* Emitter(SmokeGrenadeHandler* h) { return h->SmokeParticleSystem.get(); }
  // Frames until `done` holds, at most `limit`; 0 when it never did.
  template <class F>
  int FramesUntil(F done, int limit) {
    for (int n = 1; n <= limit; ++n) {
      rt.RunFrame();
      if (done()) return n;
    }
    return 0;
  }
};

TEST_F(GrenadeTest, FuseAndSmokeTimesAtSeveralFrameLengths) {
  struct Case {
    Pace pace;
    int fragFrame, smokeOnFrame, smokeOffFrame;
  };
  const Case cases[] = {
      {{4, 1}, 8, 8, 168},     // 0.25 s frames: 2 s and 42 s are reached exactly
      {{4, 1.2f}, 7, 7, 0},    // 0.3 s frames: the frame that crosses 2 s fires
      {{4, 3}, 3, 3, 56},      // 0.75 s frames
      {{8, 1}, 16, 16, 336},   // 0.125 s frames
  };
  for (const Case& c : cases) {
    Environment env2;
    Runtime rt2(env2, RuntimeOptions{1, c.pace.fps});
    Time::SetTimeScale(c.pace.timeScale);
    auto make = [&](const char* name) {
      GameObject* go = rt2.CreateGameObject(name);
      go->SetActive(false);
      return go;
    };
    GameObject* fragGo = make("FragGrenade");
    fragGo->AddComponent<Rigidbody>();
    auto* model = fragGo->AddComponent<Renderer>();
    auto* frag = fragGo->AddComponent<FragGrenadeHandler>();
    GameObject* smokeGo = make("SmokeGrenade");
    auto* ps = rt2.CreateGameObject("Smoke", smokeGo->transform())->AddComponent<ParticleSystem>();
    ps->emission().enabled = false;
    auto* smoke = smokeGo->AddComponent<SmokeGrenadeHandler>();
    smoke->SmokeParticleSystem = ps;
    fragGo->SetActive(true);
    smokeGo->SetActive(true);

    int fragAt = 0, onAt = 0, offAt = 0;
    bool wasOn = false;
    for (int n = 1; n <= 400; ++n) {
      rt2.RunFrame();
      if (!fragAt && !model->enabled()) fragAt = n;
      const bool on = ps->isEmitting();
      if (on && !wasOn) {
        EXPECT_EQ(onAt, 0) << "the smoke starts once";
        onAt = n;
      }
      if (!on && wasOn) offAt = n;
      wasOn = on;
    }
    SCOPED_TRACE(testing::Message() << c.pace.fps << " fps x " << c.pace.timeScale);
    EXPECT_EQ(fragAt, c.fragFrame);
    EXPECT_TRUE(fragGo->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(onAt, c.smokeOnFrame);
    if (c.smokeOffFrame) EXPECT_EQ(offAt, c.smokeOffFrame);
    else EXPECT_NEAR(offAt * c.pace.timeScale / c.pace.fps, 42, 0.3f + 1e-3f);
    EXPECT_EQ(Read(frag, "IsExplosionActive"), "true");
    EXPECT_EQ(Read(smoke, "IsPendingDestroy"), "true");
    Time::SetTimeScale(1);
  }
}

TEST_F(GrenadeTest, AnInactiveGrenadeCountsNothingAndReactivationRestartsTheClockButFiresOnce) {
  FragGrenadeHandler* frag = Frag();
  GameObject* go = frag->gameObject();
  auto* body = go->GetComponent<Rigidbody>();
  Frames(4);  // 1 s
  go->SetActive(false);
  Frames(40);
  go->SetActive(true);
  EXPECT_EQ(Read(frag, "ExplosionCounter"), "0");
  Frames(7);
  EXPECT_FALSE(body->isKinematic()) << "1.75 s of active time";
  Frames(1);
  EXPECT_TRUE(body->isKinematic());

  // The spent grenade thrown again: its counter restarts, the fuse stays spent.
  go->SetActive(false);
  body->SetIsKinematic(false);
  go->GetComponent<Renderer>()->SetEnabled(true);
  go->SetActive(true);
  Frames(12);
  EXPECT_FALSE(body->isKinematic());
  EXPECT_TRUE(go->GetComponent<Renderer>()->enabled());
  EXPECT_EQ(Read(frag, "ExplosionCounter"), "3");
}

TEST_F(GrenadeTest, SmokeReactivatedWhileBurningBurnsOnAndAFinishedOneStaysOut) {
  SmokeGrenadeHandler* smoke = Smoke();
  GameObject* go = smoke->gameObject();
  Frames(40);  // 10 s: smoking
  ASSERT_TRUE(Emitter(smoke)->isEmitting());
  go->SetActive(false);  // the emitter stops with its object
  go->SetActive(true);
  Emitter(smoke)->Play();
  Frames(160);  // 40 s of the restarted clock: still smoking
  EXPECT_TRUE(Emitter(smoke)->emission().enabled);
  Frames(8);  // 42 s
  EXPECT_FALSE(Emitter(smoke)->emission().enabled);
  EXPECT_FALSE(Emitter(smoke)->isEmitting());

  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(FramesUntil([&] { return Emitter(smoke)->emission().enabled; }, 200), 0);
  EXPECT_EQ(Read(smoke, "TimeSinceAlive"), "50");
}

TEST_F(GrenadeTest, ASmokeGrenadeWithoutAnEmitterSaysSoAndStillBurnsDown) {
  GameObject* go = Dormant("SmokeGrenade");
  auto* smoke = go->AddComponent<SmokeGrenadeHandler>();
  go->SetActive(true);
  Frames(200);
  EXPECT_EQ(Read(smoke, "IsPendingDestroy"), "true");
  bool said = false;
  for (const LogLine& l : env.log.lines()) said |= l.text.find("has no smoke emitter") != std::string::npos;
  EXPECT_TRUE(said);
}

class MinigunTest : public testkit::ActorScene {
 protected:
  MinigunTest() : ActorScene(4) {}
  MinigunBarrelSpinHandler* Barrel() {
    return rt.CreateGameObject("MinigunBarrel")->AddComponent<MinigunBarrelSpinHandler>();
  }
  static float Spin(MinigunBarrelSpinHandler* b) { return testkit::ReadFloat(b, "curSpinSpeedPercent"); }
  // How far the barrel has turned about its own x axis, which points along the world's -z: its
  // forward (+x at rest) dips below the horizon.
  static float Turned(MinigunBarrelSpinHandler* b) {
    Vector3 fwd = b->transform()->forward();
    return std::atan2(-fwd.y, fwd.x) * Mathf::Rad2Deg;
  }
};

TEST_F(MinigunTest, WindsUpInOneSecondAndDownInOneSecondTurningAboutItsOwnXAxis) {
  MinigunBarrelSpinHandler* barrel = Barrel();
  barrel->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // own x axis is the world's -z
  Frames(4);
  EXPECT_EQ(Spin(barrel), 0);
  barrel->SetSpin(true);
  const float expectedUp[] = {0.25f, 0.5f, 0.75f, 1, 1};
  for (float want : expectedUp) {
    Frames(1);
    EXPECT_FLOAT_EQ(Spin(barrel), want);
  }
  // Turned (0.25 + 0.5 + 0.75 + 1 + 1) x 0.25 s x 10 degrees per second about the barrel's own axis.
  EXPECT_NEAR(Turned(barrel), 8.75f, 1e-3f);
  testkit::Write(barrel, "wantSpin", "false");
  const float expectedDown[] = {0.75f, 0.5f, 0.25f, 0, 0};
  for (float want : expectedDown) {
    Frames(1);
    EXPECT_FLOAT_EQ(Spin(barrel), want);
  }
  EXPECT_NEAR(Turned(barrel), 8.75f + 3.75f, 1e-3f);

  // Switching the object off and on again stops the barrel and forgets the wish to spin.
  barrel->SetSpin(true);
  Frames(2);
  barrel->gameObject()->SetActive(false);
  barrel->gameObject()->SetActive(true);
  EXPECT_EQ(Read(barrel, "wantSpin"), "false");
  EXPECT_EQ(Spin(barrel), 0);
}

}  // namespace
}  // namespace qm
