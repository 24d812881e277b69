// Runtime costs: a frame of many idle components, resuming a waiting timed sequence, heap use of
// steady frames, and start-up to the main menu.
//
// Targets: 10,000 idle components at most 0.3 ms a frame on one core; one resume of a waiting
// sequence at most 100 ns; no heap allocation in a steady frame; launch to the main menu of the game
// scene under 100 ms on top of building the city and its navigation mesh, which has its own target
// (BM_CityAndNavMeshBuild, under 300 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/App.h"
#include "engine/store/Store.h"
#include "engine/core/Runtime.h"
#include "tests/support/AllocationCounter.h"


namespace qm {
namespace {

class Idle final : public Component {
  QM_COMPONENT(Idle)
 public:
  void Update() override {}
};

class Waiter final : public Component {
  QM_COMPONENT(Waiter)
 public:
  long long resumes = 0;
  Task Loop() {
    for (;;) {
      co_await NextFrame{};
      ++resumes;
    }
  }
};

void BM_FrameOfIdleComponents(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) rt.CreateGameObject("Idle")->AddComponent<Idle>();
  rt.RunFrame();
  for (auto _ : state) rt.RunFrame();
  state.counters["components"] = n;
}
BENCHMARK(BM_FrameOfIdleComponents)->Arg(10000)->Unit(benchmark::kMillisecond);

// The cost of one resume: a frame with `n` waiting sequences minus an empty frame, per sequence.
void BM_ResumeWaitingSequence(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  const int n = static_cast<int>(state.range(0));
  GameObject* go = rt.CreateGameObject("Waiters");
  auto* w = go->AddComponent<Waiter>();
  for (int i = 0; i < n; ++i) w->StartCoroutine(w->Loop());
  rt.RunFrame();
  for (auto _ : state) rt.RunFrame();
  state.SetItemsProcessed(state.iterations() * n);  // items/s: resumes per second
}
BENCHMARK(BM_ResumeWaitingSequence)->Arg(10000);

// Steady frames of the game's main menu, with sequences waiting and delayed calls pending.
void BM_SteadyFrameAllocations(benchmark::State& state) {
  AppOptions options;
  App app(options);
  app.env().store().SetInt("review", 5);
  app.Launch();
  for (int i = 0; i < 200; ++i) app.Frame();
  // The start-up's web requests (cross-promotion feeds and images) finish before steady play.
  while (app.runtime()->Busy()) app.Frame();
  for (int i = 0; i < 10; ++i) app.Frame();
  Environment env;
  Runtime rt(env);
  for (int i = 0; i < 1000; ++i) rt.CreateGameObject("Idle")->AddComponent<Idle>();
  auto* w = rt.CreateGameObject("W")->AddComponent<Waiter>();
  for (int i = 0; i < 100; ++i) w->StartCoroutine(w->Loop());
  rt.RunFrame();
  long long frames = 0;
  const alloc::Scope allocations;
  for (auto _ : state) {
    rt.RunFrame();
    app.Frame();
    ++frames;
  }
  // Read before reporting: the counter map allocates its own entries.
  const long long allocated = allocations.count();
  state.counters["allocations_per_frame"] = frames ? static_cast<double>(allocated) / static_cast<double>(frames) : 0;
  if (allocated != 0) state.SkipWithError("steady frames allocate on the heap");
}
BENCHMARK(BM_SteadyFrameAllocations);

void BM_StartupToMainMenu(benchmark::State& state) {
  for (auto _ : state) {
    AppOptions options;
    App app(options);
    app.env().store().SetInt("review", 5);
    app.Launch();
    Runtime* rt = app.runtime();
    while (rt->activeSceneIndex() != 1) app.Frame();
    app.Frame();  // the game scene's start-up shows the menu
    benchmark::DoNotOptimize(rt->Find("MainMenuPanel"));
  }
}
BENCHMARK(BM_StartupToMainMenu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm

BENCHMARK_MAIN();
