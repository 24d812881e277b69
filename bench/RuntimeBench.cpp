// Runtime costs: a frame of many idle components, resuming a waiting timed sequence, heap use of
// steady frames, and start-up to the main menu.
#include <benchmark/benchmark.h>

#include "app/App.h"
#include "bench/BenchTable.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/store/Store.h"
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
QM_BENCH_FIGURE("Frame of 10,000 idle components", "ms", AtMost(0.3), TimeOf("BM_FrameOfIdleComponents/10000"));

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
BENCHMARK(BM_ResumeWaitingSequence)->Arg(0)->Arg(10000);
QM_BENCH_FIGURE("Resume of a waiting sequence", "ns", AtMost(100),
                Per(Difference(TimeOf("BM_ResumeWaitingSequence/10000"), TimeOf("BM_ResumeWaitingSequence/0")), 10000));

// Steady frames of the game's main menu, with sequences waiting and delayed calls pending.
void BM_SteadyFrameAllocations(benchmark::State& state) {
  AppOptions options;
  App app(options);
  Store::Of(app.env()).SetInt("review", 5);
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
  if (frames == 0) return state.SkipWithError("no frame ran");
  // Read before the counter map takes its own entry.
  const long long allocated = allocations.count();
  state.counters["allocations_per_frame"] = static_cast<double>(allocated) / static_cast<double>(frames);
}
BENCHMARK(BM_SteadyFrameAllocations);
QM_BENCH_FIGURE("Heap allocations per steady frame", "allocs", AtMost(0),
                CounterOf("BM_SteadyFrameAllocations", "allocations_per_frame"));

void BM_StartupToMainMenu(benchmark::State& state) {
  bool baked = true;
  for (auto _ : state) {
    AppOptions options;
    App app(options);
    Store::Of(app.env()).SetInt("review", 5);
    app.Launch();
    Runtime* rt = app.runtime();
    while (rt->activeSceneIndex() != 1) app.Frame();
    app.Frame();  // the game scene's start-up shows the menu
    GameObject* menu = rt->Find("MainMenuPanel");
    if (!menu || !menu->activeInHierarchy()) return state.SkipWithError("the main menu did not show");
    GameObject* nav = rt->Find("NavMesh");
    baked = baked && nav && nav->GetComponent<NavMeshSurface>()->fromBakedFile();
  }
  if (!baked) state.SkipWithError("the game scene built its navigation mesh: the build's bake is missing or stale");
}
BENCHMARK(BM_StartupToMainMenu)->Unit(benchmark::kMillisecond);
// The city's navigation mesh comes baked by the build.
QM_BENCH_FIGURE("Launch to the main menu, city included", "ms", AtMost(50), TimeOf("BM_StartupToMainMenu"));

}  // namespace
}  // namespace qm
