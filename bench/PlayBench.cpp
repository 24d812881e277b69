// Frames of play in the game scene: the avatar walking with the own car parked, and the player
// driving. Targets: game logic (every component's physics-step, frame and late callbacks, the
// physics step itself excluded) at most 0.1 ms a frame on foot and 0.15 ms driving; no heap
// allocation in either kind of frame (counted over whole frames, physics included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "app/App.h"
#include "app/Runner.h"
#include "bench/BenchTable.h"
#include "engine/core/GameObject.h"
#include "engine/packages/AvatarController.h"
#include "engine/packages/CarController.h"
#include "engine/store/Store.h"
#include "game/MyGameManager.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

// The game scene after Play, the loading screen gone and the start-up's fetches finished.
// The interstitial shown as play begins has come and gone.
struct PlayingGame {
  App app{AppOptions{}};
  std::ostringstream log;
  Runner runner{app, log};

  PlayingGame() {
    runner.RunText(
        "store set review 5\nlaunch\nwait 2.1\nsettle\npress Btn_MainMenuToGarage\npress Btn_Play\n"
        "wait 6\nadnet close\nwait 4\nsettle\n",
        "benchmark set-up");
    // Steady play: no phone call comes in while the frames are measured.
    MyGameManager::Instance->CancelInvoke("MissionDetails");
  }
  bool ready() const { return runner.failed() == 0; }
  Runtime& rt() { return *app.runtime(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app.Frame();
  }
  GameObject* Find(const std::string& name) {
    for (auto& go : rt().objects())
      if (go->name == name && !go->IsDestroyRequested()) return go.get();
    return nullptr;
  }
  void EnterTheCar() {
    MyGameManager* gm = MyGameManager::Instance;
    gm->MyGangsta->transform()->SetPosition({77.5f, 0, -60});
    Frames(3);
    gm->EnterExit();
    Frames(2);
  }
  // The open land west of the ring road, where a circle is clear of everything.
  void MoveTheCarToOpenLand() {
    GameObject* car = Find("PlayerVehicle");
    car->transform()->SetPositionAndRotation({-160, 0.3f, 60}, Quaternion::identity());
    rt().NotifyTeleported(car);
    Frames(30);
  }
};

// One frame's game logic: what the runtime calls on the scene's components in a frame with one
// physics step, without the step.
double GameLogicSeconds(const std::vector<Component*>& components) {
  const auto start = std::chrono::steady_clock::now();
  for (Component* c : components)
    if (c->isActiveAndEnabled()) c->FixedUpdate();
  for (Component* c : components)
    if (c->isActiveAndEnabled()) c->Update();
  for (Component* c : components)
    if (c->isActiveAndEnabled()) c->LateUpdate();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<Component*> SceneComponents(Runtime& rt) {
  std::vector<Component*> out;
  for (auto& go : rt.objects())
    for (auto& c : go->components()) out.push_back(c.get());
  return out;
}

// Counts the heap blocks of whole frames of steady play (physics included), then times the game
// logic of frames of play.
template <class Steer, class Moving>
void MeasurePlay(benchmark::State& state, PlayingGame& game, Steer steer, Moving moving) {
  if (!game.ready()) return state.SkipWithError(("set-up failed: " + game.log.str()).c_str());
  constexpr int kCountedFrames = 600;
  long long heap = 0;
  {
    const alloc::Scope allocations;
    for (int i = 0; i < kCountedFrames; ++i) steer(), game.app.Frame();
    heap = allocations.count();
  }
  if (!moving()) return state.SkipWithError("nothing moved: no play was measured");
  const std::vector<Component*> components = SceneComponents(game.rt());
  for (auto _ : state) {
    steer();
    game.app.Frame();
    state.SetIterationTime(GameLogicSeconds(components));
  }
  state.counters["allocations_per_frame"] = static_cast<double>(heap) / kCountedFrames;
  if (heap != 0) state.SkipWithError("frames of play allocate on the heap");
}

void BM_PlayFrameWalking(benchmark::State& state) {
  PlayingGame game;
  GameObject* avatar = game.Find("MyGangsta");
  auto* walker = avatar->GetComponent<AvatarController>();
  walker->MoveInput = {-0.25f, 0.6f};  // a slow circle on the forecourt, away from the car
  game.Frames(60);
  MeasurePlay(state, game, [] {}, [&] { return walker->Speed > 1; });
}
BENCHMARK(BM_PlayFrameWalking)->UseManualTime()->Unit(benchmark::kMillisecond);
QM_BENCH_FIGURE("Game logic of a frame, the avatar walking, the car parked", "ms", AtMost(0.1),
                TimeOf("BM_PlayFrameWalking"));
QM_BENCH_FIGURE("Heap allocations per frame, the avatar walking", "allocs", AtMost(0),
                CounterOf("BM_PlayFrameWalking", "allocations_per_frame"));

void BM_PlayFrameDriving(benchmark::State& state) {
  PlayingGame game;
  game.EnterTheCar();
  game.MoveTheCarToOpenLand();
  auto* car = game.Find("PlayerVehicle")->GetComponent<CarController>();
  InputState& input = game.rt().input();
  auto steer = [&] {
    input.SetAxis("Horizontal", 0.4f);
    input.SetAxis("Vertical", car->CurrentSpeed < 8 ? 0.6f : 0.0f);
  };
  // Two laps first: the physics' query grid has met every cell of the circle.
  for (int i = 0; i < 25 * 60; ++i) steer(), game.app.Frame();
  MeasurePlay(state, game, steer, [&] { return car->ControlOn && car->CurrentSpeed > 2; });
}
BENCHMARK(BM_PlayFrameDriving)->UseManualTime()->Unit(benchmark::kMillisecond);
QM_BENCH_FIGURE("Game logic of a frame, the player driving", "ms", AtMost(0.15),
                TimeOf("BM_PlayFrameDriving"));
QM_BENCH_FIGURE("Heap allocations per frame, the player driving", "allocs", AtMost(0),
                CounterOf("BM_PlayFrameDriving", "allocations_per_frame"));

}  // namespace
}  // namespace qm
