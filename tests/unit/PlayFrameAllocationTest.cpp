// Steady frames of the game scene under play-like load allocate nothing: delayed calls scheduled and
// firing, entry points and fields by name, poses read down a moving hierarchy, bodies in motion,
// one-shot sounds and log lines. Counted, not timed: every operator new and C allocation function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/App.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/store/Store.h"
#include "engine/ui/UI.h"
#include "game/MyGameManager.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

// Kinds of play-time work, done every frame.
enum Load : unsigned {
  DelayedCalls = 1,
  EntryPoints = 2,
  Poses = 4,
  Bodies = 8,
  Sounds = 16,
  LogLines = 32,
  Switches = 64,
  Everything = 127,
};

class PlayLoad final : public Component {
  QM_COMPONENT(PlayLoad)
 public:
  unsigned load = 0;
  int ticks = 0, flashes = 0, presses = 0;
  float sum = 0;
  long long done = 0;  // poses and fields read, pushes, sounds and lines
  std::vector<Transform*> parts;
  std::vector<Rigidbody*> bodies;
  Button* button = nullptr;
  GameObject* flash = nullptr;
  AudioSource* source = nullptr;
  const AudioClip* shot = nullptr;

  void Tick() { ++ticks; }
  void FlashOff() { ++flashes; }
  void Press() { ++presses; }

  void Update() override {
    if (load & DelayedCalls) {
      // An enemy's shooting cycle: a flash turned off later, a tick by name, one cancelled again.
      Invoke(&PlayLoad::FlashOff, 0.1f);
      Invoke("Tick", 0.05f);
      Invoke("Press", 1.0f);
      CancelInvoke("Press");
      done += IsInvoking("Tick");
    }
    if (load & EntryPoints) {
      Runtime::Current()->CallEntryPoint(this, "Press", {});
      button->Press();
      descriptor().VisitField(this, "ticks", [&](const FieldHandle& h) { done += *static_cast<int*>(h.ptr) + 1; });
    }
    if (load & Poses) {
      transform()->Rotate({0, 1, 0});
      for (Transform* t : parts) sum += t->position().x + t->forward().z, ++done;
    }
    if (load & Bodies)
      for (Rigidbody* rb : bodies) rb->AddForce({0, 0, rb->position().z > 0 ? -20.0f : 20.0f}), ++done;
    if (load & Sounds) source->PlayOneShot(shot, 0.8f), ++done;
    if (load & LogLines) Debug::Log("Enemy shot the player"), ++done;
    if (load & Switches) flash->SetActive(!flash->activeSelf()), ++done;  // a muzzle flash
  }
  void Reflect(Reflector& r) override {
    QM_FIELDS(r, ticks, flashes, presses);
    QM_METHODS(r, Tick, FlashOff, Press);
  }
};

class PlayFrameAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!alloc::Available()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
    Store::Of(app.env()).SetInt("review", 5);
    app.Launch();
    while (app.runtime()->activeSceneIndex() != 1) app.Frame();
    for (int i = 0; i < 120; ++i) app.Frame();
    while (app.runtime()->Busy()) app.Frame();  // the start-up's fetches are over before play
    // Into play: the avatar and its car are out, the play panels and the mini-map shown.
    Runtime& rt = *app.runtime();
    ASSERT_TRUE(rt.CallEntryPoint(MyGameManager::Instance, "MainMenuToGarage", {}));
    ASSERT_TRUE(rt.CallEntryPoint(MyGameManager::Instance, "Play", {}));
    for (int i = 0; i < 300; ++i) app.Frame();
    while (app.runtime()->Busy()) app.Frame();
    ASSERT_TRUE(MyGameManager::Instance->MyGangsta && MyGameManager::Instance->MyGangsta->activeInHierarchy());
    // Events are not steady frames: the mission offer every 30 s (a stored value read, an advert) is
    // called off, and the interstitial shown at the start of play is reloaded before we count.
    MyGameManager::Instance->CancelInvoke("MissionDetails");
    for (int i = 0; i < 1200; ++i) app.Frame();
  }

  PlayLoad* AddLoad(unsigned load) {
    Runtime& rt = *app.runtime();
    GameObject* root = rt.CreateGameObject("PlayLoad");
    root->transform()->SetPosition({0, 50, 0});
    auto* l = root->AddComponent<PlayLoad>();
    l->load = load;
    // A car-sized hierarchy: a body, four wheels, a driver with two hands.
    Transform* body = rt.CreateGameObject("Body", root->transform())->transform();
    l->parts.push_back(body);
    for (int i = 0; i < 4; ++i) {
      Transform* w = rt.CreateGameObject("Wheel", body)->transform();
      w->SetLocalPosition({i < 2 ? -1.0f : 1.0f, -0.5f, i % 2 ? 1.5f : -1.5f});
      l->parts.push_back(w);
    }
    Transform* driver = rt.CreateGameObject("Driver", body)->transform();
    l->parts.push_back(driver);
    for (int i = 0; i < 2; ++i) l->parts.push_back(rt.CreateGameObject("Hand", driver)->transform());
    GameObject* balls = rt.CreateGameObject("Balls", root->transform()->parent());
    for (int i = 0; i < 8; ++i) {
      GameObject* ball = rt.CreateGameObject("Ball", balls->transform());
      ball->transform()->SetPosition({static_cast<float>(i) * 2.0f, 50, 0});
      ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
      auto* rb = ball->AddComponent<Rigidbody>();
      rb->SetUseGravity(false);
      l->bodies.push_back(rb);
    }
    l->button = rt.CreateGameObject("Fire", root->transform())->AddComponent<Button>();
    l->button->Bind(l, "Press");
    l->source = root->AddComponent<AudioSource>();
    l->shot = AudioClip::Get("Gunshot");
    l->flash = rt.CreateGameObject("Flash", l->parts.back());
    l->flash->AddComponent<AudioSource>();
    rt.CreateGameObject("Sparks", l->flash->transform())->AddComponent<AudioSource>();
    return l;
  }

  // Allocations of `frames` steady frames once the load has run long enough to reach its peak.
  long long SteadyAllocations(int frames) {
    for (int i = 0; i < 180; ++i) app.Frame();
    const alloc::Scope scope;
    for (int i = 0; i < frames; ++i) app.Frame();
    return scope.count();
  }

  App app{AppOptions{}};
};

TEST_F(PlayFrameAllocation, PlayLikeLoadAllocatesNothing) {
  struct Case {
    unsigned load;
    const char* what;
  } cases[] = {
      {DelayedCalls, "delayed calls scheduled, cancelled and run"},
      {EntryPoints, "entry points and fields by name, a button press"},
      {Poses, "poses read down a turning hierarchy"},
      {Bodies, "bodies pushed about"},
      {Sounds, "one-shot sounds"},
      {LogLines, "log lines"},
      {Switches, "an effect switched on and off"},
      {Everything, "all of it at once"},
  };
  for (const Case& c : cases) {
    PlayLoad* l = AddLoad(c.load);
    EXPECT_EQ(SteadyAllocations(300), 0) << c.what;
    EXPECT_GT(l->ticks + l->flashes + l->presses + l->done, 0) << c.what << ": the load ran";
    app.runtime()->Destroy(l->gameObject());
    app.runtime()->Destroy(app.runtime()->Find("Balls"));
  }
}

}  // namespace
}  // namespace qm
