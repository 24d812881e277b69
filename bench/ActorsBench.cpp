// Mission enemies in combat in the played game scene: twelve of them (guards walking their routes
// and stopping to shoot, guards firing from their last waypoint, chasers running at the player),
// their shots hitting the player. Targets: the whole frame with them at most 0.05 ms longer than
// without; no heap allocation in their frames of steady combat.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "actors/EnemyBehaviour.h"
#include "app/App.h"
#include "app/Runner.h"
#include "bench/BenchTable.h"
#include "engine/packages/Health.h"
#include "game/MyGameManager.h"
#include "scenes/Scenes.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

constexpr int kEnemies = 12;
constexpr Vector3 kArena{-160, 0, 60};  // open land west of the ring road
constexpr Vector3 kPlayerSpot{-160, 0, 90};  // 30 units north of the guards

// Guards 1-6 walk to and fro between two spots 4.2 units apart, forty times (walking 4.2 s and
// shooting 1.7 s at every point), guards 7-9 fire from their one point, chasers 10-12 run at the
// player from far away.
void CombatMission(GameObject& root) {
  for (int n = 1; n <= kEnemies; ++n) {
    const bool chaser = n > 9;
    const Vector3 at = chaser ? kPlayerSpot + Vector3{300.0f + 4 * n, 0, 0} : kArena + Vector3{4.0f * n - 26, 0, 0};
    EnemyBehaviour* e = BuildMissionEnemy(root, n, at, chaser);
    const int points = n <= 6 ? 40 : 1;
    for (int i = 0; i < points; ++i) {
      GameObject* wp = Runtime::Current()->CreateGameObject("WayPoints" + std::to_string(i), root.transform());
      wp->transform()->SetPosition(at + Vector3{i % 2 ? 1.5f : -1.5f, 0, i % 2 ? -3.0f : 0.0f});
      e->WayPoints.emplace_back(wp);
    }
  }
}
const ObjectTemplate kCombatMission{"BenchMission", CombatMission};

struct Combat {
  App app{AppOptions{}};
  std::ostringstream log;
  Runner runner{app, log};
  std::vector<Ref<EnemyBehaviour>> enemies;

  explicit Combat(bool withMission) {
    runner.RunText(
        "store set review 5\nlaunch\nwait 2.1\nsettle\npress Btn_MainMenuToGarage\npress Btn_Play\n"
        "wait 6\nadnet close\nwait 4\nsettle\n",
        "benchmark set-up");
    MyGameManager* gm = MyGameManager::Instance;
    if (!gm) return;
    gm->CancelInvoke("MissionDetails");
    GameObject* avatar = gm->MyGangsta.get();
    avatar->transform()->SetPosition(kPlayerSpot);
    avatar->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
    app.runtime()->NotifyTeleported(avatar);
    auto* health = avatar->GetComponent<Health>();
    health->MaxHealth = health->CurrentHealth = 1e9f;  // the fight goes on for as long as it is measured
    if (withMission) {
      GameObject* mission = app.runtime()->Instantiate(kCombatMission, nullptr);
      Frames(1);
      // The guards see the player: their detection boxes go off and they set out.
      Collider* body = avatar->GetComponent<Collider>();
      for (int n = 1; n <= kEnemies; ++n)
        if (GameObject* e = mission->FindDescendant("Enemy" + std::to_string(n)))
          if (auto* b = e->GetComponent<EnemyBehaviour>()) b->OnTriggerEnter(body), enemies.push_back(b);
    }
    Frames(12 * 60);  // every guard has fired; impact effects and sequences have their copies
  }
  bool ready() const { return runner.failed() == 0 && MyGameManager::Instance; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app.Frame();
  }
  int Shots() const {
    int shots = 0;
    for (const Ref<EnemyBehaviour>& e : enemies)
      if (e) shots += e->GetComponent<Animator>()->GetTriggerCount("Shoot");
    return shots;
  }
};

bool Usable(benchmark::State& state, const Combat& combat, bool withMission) {
  if (!combat.ready()) return state.SkipWithError(("set-up failed: " + combat.log.str()).c_str()), false;
  if (withMission && combat.enemies.size() != kEnemies) return state.SkipWithError("the enemies are missing"), false;
  return true;
}

bool StillFighting(benchmark::State& state, const Combat& combat, int shotsBefore) {
  if (combat.Shots() - shotsBefore < 30) return state.SkipWithError("the enemies hardly fired: no combat"), false;
  if (!std::all_of(combat.enemies.begin(), combat.enemies.end(), [](auto& e) { return e.get(); }))
    return state.SkipWithError("enemies were removed while the frames were measured"), false;
  return true;
}

// Whole frames (physics included), with the mission's twelve enemies or without them.
void BM_MissionCombatFrame(benchmark::State& state) {
  const bool withMission = state.range(0) > 0;
  Combat combat(withMission);
  if (!Usable(state, combat, withMission)) return;
  const int shotsBefore = combat.Shots();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    combat.app.Frame();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (withMission && !StillFighting(state, combat, shotsBefore)) return;
  state.counters["shots"] = combat.Shots() - shotsBefore;
}
// 6000 frames: 100 s of combat, while the chasers are still on their way and the guards on their routes.
BENCHMARK(BM_MissionCombatFrame)->Arg(0)->Arg(kEnemies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6000);
QM_BENCH_FIGURE("A frame of play with 12 enemies in combat, against none", "ms", AtMost(0.05),
                Difference(TimeOf("BM_MissionCombatFrame/12"), TimeOf("BM_MissionCombatFrame/0")));

// The heap blocks of 600 whole frames of the same combat.
void BM_MissionCombatHeap(benchmark::State& state) {
  Combat combat(true);
  if (!Usable(state, combat, true)) return;
  constexpr int kCountedFrames = 600;
  const int shotsBefore = combat.Shots();
  long long heap = 0;
  for (auto _ : state) {
    const alloc::Scope allocations;
    combat.Frames(kCountedFrames);
    heap = allocations.count();
  }
  if (!StillFighting(state, combat, shotsBefore)) return;
  state.counters["allocations_per_frame"] = static_cast<double>(heap) / kCountedFrames;
}
BENCHMARK(BM_MissionCombatHeap)->Iterations(1)->Unit(benchmark::kMillisecond);
QM_BENCH_FIGURE("Heap allocations per frame, 12 enemies in combat", "allocs", AtMost(0),
                CounterOf("BM_MissionCombatHeap", "allocations_per_frame"));

}  // namespace
}  // namespace qm
