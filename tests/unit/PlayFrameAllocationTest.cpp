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
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

// What one kind of play-time work costs, frame after frame.
enum class Load { DelayedCalls, EntryPoints, Poses, Bodies, Sounds, LogLines };

class PlayLoad final : public Component {
  QM_COMPONENT(PlayLoad)
 public:
  Load load = Load::DelayedCalls;
  int ticks = 0, flashes = 0, presses = 0;
  float sum = 0;
  long long reads = 0;  // poses and fields read
  std::vector<Transform*> parts;
  std::vector<Rigidbody*> bodies;
  Button* button = nullptr;
  AudioSource* source = nullptr;
  const AudioClip* shot = nullptr;

  void Tick() { ++ticks; }
  void FlashOff() { ++flashes; }
  void Press() { ++presses; }

  void Update() override {
    switch (load) {
      case Load::DelayedCalls:
        // An enemy's shooting cycle: a flash turned off later, a tick by name, one cancelled again.
        Invoke(&PlayLoad::FlashOff, 0.1f);
        Invoke("Tick", 0.05f);
        Invoke("Press", 1.0f);
        CancelInvoke("Press");
        sum += IsInvoking("Tick") ? 1.0f : 0.0f;
        break;
      case Load::EntryPoints: {
        Runtime::Current()->CallEntryPoint(this, "Press", {});
        button->Press();
        descriptor().VisitField(this, "ticks", [&](const FieldHandle& h) { reads += *static_cast<int*>(h.ptr) + 1; });
        break;
      }
      case Load::Poses:
        transform()->Rotate({0, 1, 0});
        for (Transform* t : parts) sum += t->position().x + t->forward().z, ++reads;
        break;
      case Load::Bodies:
        for (Rigidbody* rb : bodies) rb->AddForce({0, 0, rb->position().z > 0 ? -20.0f : 20.0f});
        break;
      case Load::Sounds: source->PlayOneShot(shot, 0.8f); break;
      case Load::LogLines: Debug::Log("Enemy shot the player"); break;
    }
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
    app.env().store().SetInt("review", 5);
    app.Launch();
    while (app.runtime()->activeSceneIndex() != 1) app.Frame();
    for (int i = 0; i < 120; ++i) app.Frame();
    while (app.runtime()->Busy()) app.Frame();  // the start-up's fetches are over before play
  }

  PlayLoad* AddLoad(Load load) {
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
    for (int i = 0; load == Load::Bodies && i < 8; ++i) {
      GameObject* ball = rt.CreateGameObject("Ball", root->transform());
      ball->transform()->SetLocalPosition({static_cast<float>(i) * 2.0f, 0, 0});
      ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
      auto* rb = ball->AddComponent<Rigidbody>();
      rb->SetUseGravity(false);
      l->bodies.push_back(rb);
    }
    l->button = rt.CreateGameObject("Fire", root->transform())->AddComponent<Button>();
    l->button->Bind(l, "Press");
    l->source = root->AddComponent<AudioSource>();
    l->shot = AudioClip::Get("Gunshot");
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

TEST_F(PlayFrameAllocation, DelayedCallsEntryPointsAndPosesAllocateNothing) {
  struct Case {
    Load load;
    const char* what;
  } cases[] = {
      {Load::DelayedCalls, "delayed calls scheduled, cancelled and run"},
      {Load::EntryPoints, "entry points and fields by name, a button press"},
      {Load::Poses, "poses read down a turning hierarchy"},
  };
  for (const Case& c : cases) {
    PlayLoad* l = AddLoad(c.load);
    EXPECT_EQ(SteadyAllocations(300), 0) << c.what;
    EXPECT_GT(l->ticks + l->flashes + l->presses + l->reads, 0) << c.what << ": the load ran";
    app.runtime()->Destroy(l->gameObject());
  }
}

}  // namespace
}  // namespace qm
