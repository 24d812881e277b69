// The helicopter's game logic per physics step: the control panel collecting its codes and sending
// them, the flight model's step, and both rotors, on the game's own template. The physics engine's
// step is not part of it (the physics benchmarks measure that).
//
// Target: at most 2 µs per physics step, with no heap allocation.
#include <benchmark/benchmark.h>

#include "bench/BenchTable.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "helicopter/ControlPanel.h"
#include "helicopter/HelicopterController.h"
#include "scenes/Scenes.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

void BM_HelicopterStep(benchmark::State& state) {
  Environment env;
  Runtime rt(env, RuntimeOptions{1, 50});
  GameObject* controls = rt.CreateGameObject("HeliControls");
  auto* panel = controls->AddComponent<ControlPanel>();
  panel->STC = rt.CreateGameObject("STC", controls->transform())->AddComponent<Joystick>();
  GameObject* root = rt.Instantiate(HelicopterTemplate(), {0, 50, 0}, Quaternion::identity());
  auto* heli = root->GetComponent<HelicopterController>();
  heli->ControlPanel = panel;
  rt.RunFrame();  // start-up: the subscription, the rotors' own start
  heli->IsOnGround = false;
  // Flying: climbing on the axis, stick forward and right, a turn key and the engine key held.
  rt.input().SetAxis("Vertical", 1);
  rt.input().SetKey(KeyCode::E, true);
  rt.input().SetKey(KeyCode::Space, true);
  panel->STC->Hold(0.6f, 0.8f);
  rt.RunFrame();
  HeliRotorController* rotors[] = {heli->MainRotorController.get(), heli->SubRotorController.get()};

  long long steps = 0;
  const alloc::Scope allocations;
  for (auto _ : state) {
    panel->FixedUpdate();
    heli->FixedUpdate();
    for (HeliRotorController* rotor : rotors) rotor->Update();
    ++steps;
  }
  const long long allocated = allocations.count();
  state.counters["allocations_per_step"] =
      benchmark::Counter(steps ? static_cast<double>(allocated) / static_cast<double>(steps) : 0);
  if (panel->KeyPressed.empty() || heli->EngineForce() <= 0 || panel->codes().empty())
    state.SkipWithError("the helicopter was not flying: nothing measured");
  else if (allocated != 0)
    state.SkipWithError("a helicopter step allocates on the heap");
}
BENCHMARK(BM_HelicopterStep);
QM_BENCH_FIGURE("Helicopter game logic per physics step", "us", AtMost(2.0), TimeOf("BM_HelicopterStep"));
QM_BENCH_FIGURE("Heap allocations per helicopter step", "allocs", AtMost(0), CounterOf("BM_HelicopterStep", "allocations_per_step"));

}  // namespace
}  // namespace qm
