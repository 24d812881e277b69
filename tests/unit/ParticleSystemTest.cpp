// Particle emitters: emission by rate over game time, one-shot cycles, stopping with and without
// clearing, the settings handles, play on awake, and steady emission without allocation.
#include <gtest/gtest.h>

#include "app/FieldAccess.h"
#include "engine/fx/ParticleSystem.h"
#include "tests/support/AllocationCounter.h"
#include "engine/core/Runtime.h"

namespace qm::test {
namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:

  // An active emitter starts playing inside AddComponent, before the settings below are written,
  // so the tests rely on changes taking effect while it plays. Pass active = false to change
  // settings before play on awake is decided.
  ParticleSystem* Emitter(bool active = true, float rate = 10, bool looping = true) {
    GameObject* go = fast.CreateGameObject("Smoke");
    if (!active) go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->emission().rateOverTime = rate;
    ps->main().looping = looping;
    ps->main().startLifetime = 1.0f;
    return ps;
  }
  void Seconds(float s) {
    // Runs 50 frames for each second. Adding 0.5 rounds to the nearest frame, so a float product
    // just under a whole number does not lose one.
    for (int i = 0; i < static_cast<int>(s * 50 + 0.5f); ++i) fast.RunFrame();
  }
  std::string Read(Component* c, const std::string& field) {
    // FormatValue runs inside the callback, while the field handle is valid; only the text leaves
    // it. An unknown field fails the test with WithField's error.
    std::string out, error;
    EXPECT_TRUE(WithField(c, field, [&](const FieldHandle& h) { out = FormatValue(h); }, error)) << error;
    return out;
  }

  Environment env;
  Runtime fast{env, RuntimeOptions{1, 50}};
};

TEST_F(ParticleSystemTest, PlaysOnAwakeAndEmitsByRateOverGameTime) {
  ParticleSystem* ps = Emitter();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(ps->isEmitting());
  Seconds(1);
  EXPECT_EQ(ps->emitCount(), 10);
  // Ten per second for one second, and with a lifetime of one second none of them has died yet.
  EXPECT_EQ(ps->particleCount(), 10);
  fast.time().timeScale = 0;  // paused game time emits nothing
  Seconds(1);
  EXPECT_EQ(ps->emitCount(), 10);
  fast.time().timeScale = 1;
  Seconds(0.5f);
  EXPECT_EQ(ps->emitCount(), 15);
  EXPECT_EQ(Read(ps, "emitCount"), "15");
}

TEST_F(ParticleSystemTest, StopEndsEmissionAndLetsParticlesDieUnlessCleared) {
  ParticleSystem* ps = Emitter();
  Seconds(0.5f);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_EQ(ps->particleCount(), 5);
  // 1.1 s outlasts the one-second lifetime, so even the particle emitted just before the stop is
  // gone.
  Seconds(1.1f);
  EXPECT_EQ(ps->emitCount(), 5);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());

  ps->Play();
  Seconds(0.5f);
  ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  // emitCount runs on over stops, clears and restarts: 5 from the first half second and 5 from the
  // second.
  EXPECT_EQ(ps->emitCount(), 10);
}

TEST_F(ParticleSystemTest, OneShotStopsEmittingAfterItsDurationAndFinishesWhenTheLastParticleDies) {
  ParticleSystem* ps = Emitter(true, 10, false);
  ps->main().duration = 0.5f;
  // At 0.7 s emission ended 0.2 s ago, after 0.5 s * 10 = 5 particles, and none of them is a
  // second old yet. One more second outlives them all.
  Seconds(0.7f);
  EXPECT_EQ(ps->emitCount(), 5);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());  // its particles still live
  Seconds(1);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->emitCount(), 5);
}

TEST_F(ParticleSystemTest, HandlesWriteTheSettingsAndEmissionOffStopsTheRateButNotEmit) {
  ParticleSystem* ps = Emitter();
  // The references are taken once and written later, so this also checks that the modules are the
  // live settings and not copies.
  ParticleSystem::EmissionModule& emission = ps->emission();
  ParticleSystem::MainModule& main = ps->main();
  emission.enabled = false;
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  Seconds(1);
  EXPECT_EQ(ps->emitCount(), 0);
  ps->Emit(3);
  EXPECT_EQ(ps->emitCount(), 3);
  emission.enabled = true;
  emission.rateOverTime = 50;
  main.startColor = {0.2f, 0.3f, 0.4f, 0.5f};
  Seconds(0.2f);
  // 3 from Emit plus 50 per second for 0.2 s, which is 10, makes 13; the second spent with
  // emission off leaves no backlog.
  EXPECT_EQ(ps->emitCount(), 13);
  EXPECT_EQ(Read(ps, "rateOverTime"), "50");
  EXPECT_EQ(Read(ps, "startColor"), "0.2,0.3,0.4,0.5");
  EXPECT_EQ(Read(ps, "isEmitting"), "true");
}

TEST_F(ParticleSystemTest, MaxParticlesBoundsTheLiveParticles) {
  ParticleSystem* ps = Emitter(true, 100);
  ps->main().maxParticles = 20;
  // Half a second at 100 per second asks for 50. The one-second lifetime frees no slot in that
  // time, so 20 is the final count.
  Seconds(0.5f);
  EXPECT_EQ(ps->particleCount(), 20);
  EXPECT_EQ(ps->emitCount(), 20);  // what did not fit was never emitted
}

TEST_F(ParticleSystemTest, ActivationPlaysOnAwakeAndDeactivationClears) {
  ParticleSystem* ps = Emitter(false);
  // Set before activation, because that is when the emitter decides whether to play.
  ps->main().playOnAwake = true;
  EXPECT_FALSE(ps->isPlaying());
  ps->gameObject()->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  Seconds(0.5f);
  ps->gameObject()->SetActive(false);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);

  ParticleSystem* quiet = Emitter(false);
  quiet->main().playOnAwake = false;
  quiet->gameObject()->SetActive(true);
  EXPECT_FALSE(quiet->isPlaying());
}

TEST_F(ParticleSystemTest, PlayAndStopReachChildSystems) {
  ParticleSystem* parent = Emitter();
  parent->main().playOnAwake = false;
  GameObject* child = fast.CreateGameObject("Sparks", parent->transform());
  auto* sparks = child->AddComponent<ParticleSystem>();
  parent->Stop();
  EXPECT_FALSE(sparks->isPlaying());
  parent->Play();
  EXPECT_TRUE(sparks->isPlaying());
  // The false argument limits the stop to the parent itself; the plain Stop() above also reached
  // the child.
  parent->Stop(false);
  EXPECT_TRUE(sparks->isPlaying());
}

TEST_F(ParticleSystemTest, SteadyEmissionAllocatesNothing) {
  if (!alloc::Available()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
  ParticleSystem* ps = Emitter(true, 200);
  ps->main().startLifetime = 0.3f;
  // Counting starts here, so everything the setup allocates must come before it. At 200 per second
  // and a 0.3 s lifetime about 60 particles are alive at once, and slots are reused many times
  // over in 3 s.
  const alloc::Scope allocations;  // the ring was made when the system was enabled
  Seconds(3);
  // Restarting is inside the counted scope as well, so neither Stop nor Play may allocate.
  ps->Stop();
  ps->Play();
  EXPECT_EQ(allocations.count(), 0);
  EXPECT_GT(ps->emitCount(), 500);
}

}  // namespace
}  // namespace qm::test
