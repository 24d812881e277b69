// Traffic benchmarks.
//
// Targets:
// - BM_TrafficFrame: the game's city with 100 traffic cars, 20 of them off their rails under the AI
//   with their wheels on: one 60 Hz frame (lane manager, AI ticks, vehicle simulation, physics
//   step) costs at most 0.75 ms, with no heap allocation in steady play (allocs/frame 0).
// - BM_TrafficScale/100/4 and /1000/12: the same lane work on street grids that grow with the
//   traffic (as many cars per street); 1,000 cars cost at most 10 times what 100 cost.
// - BM_TrafficCityScale/100 and /1000: the game's city with 100 cars and with as many as its lanes
//   hold (up to 1,000; the counter says how many): at most 10 times as much.
//   Both scale figures compare medians of five repetitions, as their ratio is near its limit.
// - BM_RejoinChains: 50 route builds under way at once cost at most 0.1 ms a frame.
// - BM_TrafficDrivingPerCar against BM_DetourCrowdPerAgent: our driving AI with its route building
//   per car (one tick, one physics step and one build step), and DetourCrowd's update per agent
//   moving the same number of agents from the same places to the same targets on the same mesh.
//   The ratio is ours over theirs; below 1 we are cheaper.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/BoxCollider.h"
#include "scenes/CityLanes.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "bench/BenchTable.h"
#include "tests/support/AllocationCounter.h"
#include "traffic/AICarHandler.h"

namespace qm {
namespace {

constexpr int kOffRoadCars = 20;

// The game scene's city and traffic, with a stand-in for the player at its centre (every car of the
// city is then within 200 m, so none drops to the farthest tier and all get their ticks).
struct TrafficCity {
  Environment env;
  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>(env);
  TrafficLaneManager* manager = nullptr;
  GameObject* player = nullptr;

  TrafficCity() {
    rt->RegisterScene({1, "GameScene", [](Runtime& r) {
                         GameSceneContext ctx{r};
                         ctx.world = MakeObject(r, "World", nullptr);
                         BuildCity(ctx);
                         BuildTraffic(ctx);
                       }});
    rt->LoadSceneImmediately(1);
    manager = rt->Find("TrafficLaneManager")->GetComponent<TrafficLaneManager>();
    player = rt->CreateGameObject("Player");
    player->transform()->SetPosition({0, 0.5f, -40});
    manager->AddMonitoredTransform(player->transform());
  }
  TrafficCity(int cars, int offRoad) : TrafficCity() {
    for (int i = 0; i < cars; ++i) manager->SpawnRandomVehicle(-1, -1);
    Frames(30);
    // Knock the nearest cars off their rails; their routes start 2 s later.
    for (int k = 0; k < offRoad; ++k) Handler(k)->OnWeaponAttack(0);
    Frames(60 * 4);
  }
  ~TrafficCity() { rt.reset(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->RunFrame();
  }
  AICarHandler* Handler(int id) { return manager->Cars[static_cast<size_t>(id)].VehicleObj->GetComponent<AICarHandler>(); }
  std::vector<AICarHandler*> OffRoad() {
    std::vector<AICarHandler*> out;
    for (size_t id = 0; id < manager->Cars.size(); ++id)
      if (!manager->Cars[id].IsOnRoad) out.push_back(Handler(static_cast<int>(id)));
    return out;
  }
};

void BM_TrafficFrame(benchmark::State& state) {
  TrafficCity city(100, kOffRoadCars);
  if (city.manager->ActiveVehicleCount() != 100) return state.SkipWithError("the city did not take 100 cars");
  if (city.OffRoad().size() < kOffRoadCars / 2) return state.SkipWithError("fewer than half the knocked cars are off their rails");
  city.Frames(60);
  alloc::Scope allocations;
  long long frames = 0;
  for (auto _ : state) {
    city.rt->RunFrame();
    ++frames;
  }
  const long long allocated = allocations.count();  // before the counters, which allocate
  state.counters["allocs/frame"] = alloc::Available() ? static_cast<double>(allocated) / static_cast<double>(frames) : -1;
  state.counters["cars"] = city.manager->ActiveVehicleCount();
  state.counters["off_rails"] = static_cast<double>(city.OffRoad().size());
}
BENCHMARK(BM_TrafficFrame)->Unit(benchmark::kMicrosecond);
QM_BENCH_FIGURE("Traffic frame: 100 cars in the city, 20 or more off their rails", "ms", AtMost(0.75), TimeOf("BM_TrafficFrame"));
QM_BENCH_FIGURE("Heap allocations per traffic frame", "allocs", AtMost(0), CounterOf("BM_TrafficFrame", "allocs/frame"));

// How many cars the city's lanes hold: requests are made until one finds no room. Every city starts
// from the same seed, so a city given that many requests before its first frame places them all.
int CityCapacity() {
  static const int capacity = [] {
    TrafficCity city;
    int placed = 0;
    for (; placed < 5000; ++placed) {
      city.manager->SpawnRandomVehicle(-1, -1);
      if (city.manager->PendingSpawns() > 0) break;
    }
    return placed;
  }();
  return capacity;
}

// The city with 100 cars, and with 1,000 or as many as its lanes hold, all on their rails.
void BM_TrafficCityScale(benchmark::State& state) {
  const int cars = std::min(static_cast<int>(state.range(0)), CityCapacity());
  TrafficCity city(cars, 0);
  if (city.manager->ActiveVehicleCount() != cars) return state.SkipWithError("the city did not take every car");
  for (auto _ : state) city.rt->RunFrame();
  state.counters["cars"] = cars;
  state.counters["tier0-2"] = cars - city.manager->TierCount(3);
}
BENCHMARK(BM_TrafficCityScale)->Arg(100)->Arg(1000)->Repetitions(5)->Unit(benchmark::kMicrosecond);
QM_BENCH_FIGURE("Traffic frame of the city full (1,000 cars or all it holds) against 100", "x", AtMost(10),
                Ratio(TimeOf("BM_TrafficCityScale/1000"), TimeOf("BM_TrafficCityScale/100")));

// A square grid of `streets` x `streets` streets 80 m apart with the player in its middle: no
// colliders but a ground, so the frame is the lane manager's and the ticks' work. The grid grows
// with the traffic, so that cars stand as densely on 1,000 as on 100.
struct TrafficGrid {
  Environment env;
  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>(env);
  TrafficLaneManager* manager = nullptr;

  TrafficGrid(int cars, int streets) {
    const float span = 80.0f * static_cast<float>(streets - 1);
    rt->RegisterScene({1, "Grid", [streets, span](Runtime& r) {
                         GameSceneContext ctx{r};
                         GameObject* ground = MakeObject(r, "Ground", nullptr, Vector3(span / 2, -0.5f, span / 2));
                         ground->AddComponent<BoxCollider>()->SetSize({span + 40, 1, span + 40});
                         ctx.traffic = MakeObject(r, "TrafficLaneManager", nullptr)->AddComponent<TrafficLaneManager>();
                         std::vector<float> lines;
                         for (int i = 0; i < streets; ++i) lines.push_back(80.0f * static_cast<float>(i));
                         City::BuildGridLanes(ctx.traffic->Network, nullptr, lines);
                         BuildTraffic(ctx);
                       }});
    rt->LoadSceneImmediately(1);
    manager = rt->Find("TrafficLaneManager")->GetComponent<TrafficLaneManager>();
    GameObject* player = rt->CreateGameObject("Player");
    player->transform()->SetPosition({span / 2, 0.5f, span / 2});
    manager->AddMonitoredTransform(player->transform());
    manager->MaxVehicles = cars;
    for (int i = 0; i < cars; ++i) manager->SpawnRandomVehicle(-1, -1);
    for (int i = 0; i < 120; ++i) rt->RunFrame();
  }
  ~TrafficGrid() { rt.reset(); }
};

void BM_TrafficScale(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  TrafficGrid grid(cars, static_cast<int>(state.range(1)));
  if (grid.manager->ActiveVehicleCount() != cars) return state.SkipWithError("the grid did not take every car");
  alloc::Scope allocations;
  long long frames = 0;
  for (auto _ : state) {
    grid.rt->RunFrame();
    ++frames;
  }
  const long long allocated = allocations.count();
  state.counters["allocs/frame"] = alloc::Available() ? static_cast<double>(allocated) / static_cast<double>(frames) : -1;
  state.counters["cars"] = cars;
  state.counters["tier0-2"] = cars - grid.manager->TierCount(3);
  int offRails = 0;
  for (const auto& car : grid.manager->Cars) offRails += !car.IsOnRoad;
  state.counters["off_rails"] = offRails;
}
// 100 cars on 4 x 4 streets (the city's 24 street segments), 1,000 on 12 x 12 (264 segments).
BENCHMARK(BM_TrafficScale)->Args({100, 4})->Args({1000, 12})->Repetitions(5)->Unit(benchmark::kMicrosecond);
QM_BENCH_FIGURE("Traffic frame of 1,000 cars against 100, as densely", "x", AtMost(10),
                Ratio(TimeOf("BM_TrafficScale/1000/12"), TimeOf("BM_TrafficScale/100/4")));

// Fifty cars on their rails, each with a route build under way towards a point 120 m along its
// lane; a build that ends is started again. One iteration is one frame's steps of all fifty.
void BM_RejoinChains(benchmark::State& state) {
  TrafficCity city(100, 0);
  std::vector<AICarHandler*> cars;
  std::vector<Vector3> targets;
  for (int id = 0; id < 50; ++id) {
    AICarHandler* ai = city.Handler(id);
    const VehicleTrafficData& car = city.manager->Cars[static_cast<size_t>(id)];
    cars.push_back(ai);
    targets.push_back(car.LastTargetPosition + car.VehicleObj->transform()->forward() * 120);
  }
  // A build that ends is followed at once by the next, as a chain's builds follow each other.
  long long frame = city.rt->time().frameCount;
  auto step = [&] {
    ++frame;
    for (size_t k = 0; k < cars.size(); ++k) {
      cars[k]->StepRouteBuilds(frame);
      if (cars[k]->RunningRouteBuilds() == 0) cars[k]->GeneratePath(targets[k]);
    }
  };
  for (size_t k = 0; k < cars.size(); ++k) cars[k]->GeneratePath(targets[k]);
  for (int i = 0; i < 300; ++i) step();  // warm: every build state and frame made once
  alloc::Scope allocations;
  long long frames = 0, running = 0;
  for (auto _ : state) {
    step();
    ++frames;
    for (AICarHandler* ai : cars) running += ai->RunningRouteBuilds();
  }
  const long long allocated = allocations.count();
  if (running == 0) return state.SkipWithError("no route was being built");
  state.counters["allocs/frame"] = alloc::Available() ? static_cast<double>(allocated) / static_cast<double>(frames) : -1;
  state.counters["builds"] = static_cast<double>(running) / static_cast<double>(frames);
}
BENCHMARK(BM_RejoinChains)->Unit(benchmark::kMicrosecond);
QM_BENCH_FIGURE("50 rejoin routes building at once, per frame", "ms", AtMost(0.1), TimeOf("BM_RejoinChains"));
QM_BENCH_FIGURE("Heap allocations per frame of 50 route builds", "allocs", AtMost(0), CounterOf("BM_RejoinChains", "allocs/frame"));

// Our cars off their rails: one calculation tick, one physics step of the AI and one step of the
// route build per car, timed apart from the rest of the frame (which goes on around it).
void BM_TrafficDrivingPerCar(benchmark::State& state) {
  TrafficCity city(100, kOffRoadCars);
  std::vector<AICarHandler*> cars = city.OffRoad();
  if (cars.empty()) return state.SkipWithError("no car off its rails");
  double tick = 0, step = 0, build = 0;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    for (AICarHandler* ai : cars) ai->TrafficAIUpdate();
    auto t1 = Clock::now();
    for (AICarHandler* ai : cars) ai->TrafficAIFixedUpdate();
    auto t2 = Clock::now();
    for (AICarHandler* ai : cars) ai->StepRouteBuilds(city.rt->time().frameCount + 1);  // the frame to come
    auto t3 = Clock::now();
    tick += std::chrono::duration<double>(t1 - t0).count();
    step += std::chrono::duration<double>(t2 - t1).count();
    build += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count() / static_cast<double>(cars.size()));
    city.rt->RunFrame();
  }
  double perCar = 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(cars.size());
  state.counters["cars"] = static_cast<double>(cars.size());
  state.counters["tick_ns"] = tick * perCar;
  state.counters["step_ns"] = step * perCar;
  state.counters["build_ns"] = build * perCar;
}
BENCHMARK(BM_TrafficDrivingPerCar)->UseManualTime()->Iterations(3000)->Unit(benchmark::kNanosecond);

// DetourCrowd moving as many agents, from where our off-rails cars are to their rail targets, on the
// city's mesh; one iteration is one 60 Hz update, reported per agent.
void BM_DetourCrowdPerAgent(benchmark::State& state) {
  TrafficCity city(100, kOffRoadCars);
  std::vector<AICarHandler*> cars = city.OffRoad();
  NavMeshData& nav = city.rt->Find("NavMesh")->GetComponent<NavMeshSurface>()->data();
  const int n = static_cast<int>(cars.size());
  if (n == 0) return state.SkipWithError("no car off its rails");
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(n, 1.0f, const_cast<dtNavMesh*>(nav.detourMesh()));
  const dtQueryFilter* filter = crowd->getFilter(0);
  const float ext[3] = {2, 4, 2};
  int added = 0;
  for (AICarHandler* ai : cars) {
    dtCrowdAgentParams p{};
    p.radius = 1.0f;
    p.height = 1.5f;
    p.maxAcceleration = 4.0f;
    p.maxSpeed = 10.0f;
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 3;
    p.separationWeight = 2;
    Vector3 from = ai->transform()->position(), to = ai->SelfVehicleData->LastTargetPosition;
    float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z}, onMesh[3];
    int agent = crowd->addAgent(a, &p);
    if (agent < 0) continue;
    dtPolyRef ref = 0;
    crowd->getNavMeshQuery()->findNearestPoly(b, ext, filter, &ref, onMesh);
    if (ref) crowd->requestMoveTarget(agent, ref, onMesh), ++added;
  }
  if (added == 0) {
    dtFreeCrowd(crowd);
    return state.SkipWithError("no crowd agent got a target");
  }
  for (int i = 0; i < 30; ++i) crowd->update(1.0f / 60, nullptr);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    crowd->update(1.0f / 60, nullptr);
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count() / static_cast<double>(n));
  }
  state.counters["agents"] = added;
  dtFreeCrowd(crowd);
}
BENCHMARK(BM_DetourCrowdPerAgent)->UseManualTime()->Iterations(3000)->Unit(benchmark::kNanosecond);
QM_BENCH_FIGURE("Driving AI with route building per car against DetourCrowd per agent", "x", AtMost(1.0),
                Ratio(TimeOf("BM_TrafficDrivingPerCar"), TimeOf("BM_DetourCrowdPerAgent")));

}  // namespace
}  // namespace qm
