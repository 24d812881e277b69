// Physics benchmarks: fixed steps with cars that keep driving (a block grid with 30 cars and 70
// kinematic cars on rails; the game's city with 50 cars and 50 crates run into), and batches of
// ray casts, sphere casts and overlaps into a block grid of their own. Each benchmark owns its
// runtime and city, fails when it measured nothing (no hits, no moving cars), and counts every
// heap allocation of its loop with the tests' allocation counter.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "bench/BenchTable.h"
#include "engine/core/Runtime.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "scenes/CityLayout.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MovingTraffic.h"

namespace qm {
namespace {

constexpr int kBlocks = 8;
constexpr float kBlock = 50.0f;   // block pitch
constexpr float kRoad = 12.0f;    // road width
constexpr float kCity = kBlocks * kBlock;

constexpr std::array<float, kBlocks + 1> kStreets = {0, 50, 100, 150, 200, 250, 300, 350, 400};

// A block grid built the way the game's city is, with kinematic cars on rails; each benchmark
// builds its own.
struct BlockCity {
  Environment env;
  Runtime rt{env, RuntimeOptions{7, 50}};
  std::vector<GameObject*> rails;
  std::vector<float> railPhase;
  RandomSource random{11};

  explicit BlockCity(int railCars) {
    Statics();
    for (int i = 0; i < railCars; ++i) Rail(i);
  }

  PhysicsWorld& world() { return rt.GetModule<PhysicsWorld>(); }

  GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false, int layer = 0) {
    GameObject* go = rt.CreateGameObject(name);
    go->transform()->SetPosition(pos);
    go->layer = layer;
    auto* b = go->AddComponent<BoxCollider>();
    b->SetSize(size);
    b->SetIsTrigger(trigger);
    return go;
  }

  // Built the way the game's city is: boxes for ground, road, sidewalks and buildings, trigger
  // volumes on the Ignore Raycast layer, plus a few triangle-mesh hills in the parks.
  void Statics() {
    const float inner = kBlock - kRoad;
    auto hill = std::make_shared<CollisionMesh>();
    const int n = 16;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x) {
        const float u = x / float(n) - 0.5f, v = z / float(n) - 0.5f;
        hill->vertices.push_back({u * inner, 2.0f * std::cos(u * 3.1f) * std::cos(v * 3.1f), v * inner});
      }
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
        hill->triangles.insert(hill->triangles.end(), {a, c, d, a, d, b});
      }
    for (int i = 0; i <= kBlocks; ++i)
      for (int j = 0; j < kBlocks; ++j) {
        // Road segments between crossings, both directions, and the crossings themselves.
        Box("Road", {i * kBlock, -0.1f, (j + 0.5f) * kBlock}, {kRoad, 0.2f, kBlock - kRoad}, false, 9);
        Box("Road", {(j + 0.5f) * kBlock, -0.1f, i * kBlock}, {kBlock - kRoad, 0.2f, kRoad}, false, 9);
      }
    for (int i = 0; i <= kBlocks; ++i)
      for (int j = 0; j <= kBlocks; ++j) Box("Crossing", {i * kBlock, -0.1f, j * kBlock}, {kRoad, 0.2f, kRoad}, false, 9);
    for (int bz = 0; bz < kBlocks; ++bz)
      for (int bx = 0; bx < kBlocks; ++bx) {
        const Vector3 c{(bx + 0.5f) * kBlock, 0, (bz + 0.5f) * kBlock};
        Box("Sidewalk", c + Vector3{0, 0.075f, 0}, {inner, 0.15f, inner});
        if ((bx * 7 + bz * 3) % 9 == 0) {
          GameObject* park = rt.CreateGameObject("Park");
          park->transform()->SetPosition(c + Vector3{0, 0.15f, 0});
          park->AddComponent<MeshCollider>()->SetSharedMesh(hill);
          for (int t = 0; t < 6; ++t)
            Box("Tree", c + Vector3{float(t % 3) * 8 - 8, 2, float(t / 3) * 8 - 4}, {2, 4, 2}, true, 2);
          continue;
        }
        for (int q = 0; q < 4; ++q) {
          const Vector3 off{(q & 1 ? 1 : -1) * inner / 4, 0, (q & 2 ? 1 : -1) * inner / 4};
          const float h = 8 + 4 * static_cast<float>(random.Range(0, 5));
          Box("Building", c + off + Vector3{0, h / 2, 0}, {inner / 2 - 3, h, inner / 2 - 3});
        }
      }
    // The edge of the map: walls and the boundary volumes inside them.
    for (int side = 0; side < 4; ++side) {
      const bool alongX = side < 2;
      const float at = side % 2 ? kCity + 6 : -6;
      const Vector3 mid = alongX ? Vector3{kCity / 2, 3, at} : Vector3{at, 3, kCity / 2};
      const Vector3 size = alongX ? Vector3{kCity + 12, 6, 1} : Vector3{1, 6, kCity + 12};
      Box("Wall", mid, size);
      Box("Boundry", mid, alongX ? Vector3{kCity, 20, 10} : Vector3{10, 20, kCity}, true, 2);
    }
  }

  void Rail(int i) {
    GameObject* go = Box("Rail" + std::to_string(i), {}, {1.8f, 1.4f, 4.2f});
    go->AddComponent<Rigidbody>()->SetIsKinematic(true);
    rails.push_back(go);
    railPhase.push_back(static_cast<float>(i) * 37.0f);
  }

  void MoveRails(float t) {
    for (size_t i = 0; i < rails.size(); ++i) {
      // Along the roads of the grid, alternately east-west and north-south.
      const int road = static_cast<int>(i % (kBlocks + 1));
      const float s = std::fmod(railPhase[i] + t * 12.0f, kCity);
      const Vector3 p = i % 2 ? Vector3{road * kBlock + 3, 0.7f, s} : Vector3{s, 0.7f, road * kBlock - 3};
      rails[i]->transform()->SetPositionAndRotation(p, Quaternion::Euler(0, i % 2 ? 0.0f : 90.0f, 0));
    }
  }

  float t = 0;
  void MoveRails() {
    t += testsupport::MovingTraffic::kStep;
    MoveRails(t);
  }
};

struct Casts {
  std::vector<Vector3> origins, directions;
  Casts() {
    RandomSource r(3);
    for (int i = 0; i < 10000; ++i) {
      origins.push_back({r.Range(0.0f, kCity), r.Range(0.3f, 2.0f), r.Range(0.0f, kCity)});
      const float a = r.Range(0.0f, 2 * Mathf::PI);
      directions.push_back(Vector3{std::sin(a), r.Range(-0.3f, 0.05f), std::cos(a)}.normalized());
    }
  }
};

// The game scene's city, with the navigation mesh and lanes it builds.
struct GameCity {
  Environment env;
  Runtime rt{env, RuntimeOptions{7, 50}};
  GameCity() {
    rt.RegisterScene({1, "GameScene", [](Runtime& r) {
                        GameSceneContext ctx{r};
                        ctx.world = MakeObject(r, "World", nullptr);
                        BuildCity(ctx);
                      }});
    rt.LoadSceneImmediately(1);
  }
};

constexpr int kWarmUpSteps = 3000;  // a minute: Bullet's recycled blocks reach their peak
constexpr int kTimedSteps = 3000;

// Steps `traffic` (after `before`, which moves whatever else moves), then reports what moved and
// what the heap gave; fails when the cars stood still.
template <class Before>
void StepTraffic(benchmark::State& state, testsupport::MovingTraffic& traffic, int cars, Before&& before) {
  for (int i = 0; i < kWarmUpSteps; ++i) before(), traffic.Step();
  const double distance = traffic.carDistance();
  const long long hits = traffic.collisions(true) + traffic.collisions(false);
  const alloc::Scope allocations;
  int64_t steps = 0;
  for (auto _ : state) {
    before();
    traffic.Step();
    ++steps;
  }
  const double allocs = static_cast<double>(allocations.count());
  const double speed = (traffic.carDistance() - distance) / (static_cast<double>(std::max<int64_t>(steps, 1)) *
                                                             testsupport::MovingTraffic::kStep * cars);
  state.counters["allocs/step"] = allocs / static_cast<double>(std::max<int64_t>(steps, 1));
  state.counters["carSpeed_mps"] = speed;
  state.counters["collisions/s"] = static_cast<double>(traffic.collisions(true) + traffic.collisions(false) - hits) /
                                   (static_cast<double>(std::max<int64_t>(steps, 1)) * testsupport::MovingTraffic::kStep);
  state.counters["carsMoving"] = traffic.carsFasterThan(2.0f);
  state.counters["restarts"] = traffic.restarts();
  if (steps == 0 || speed < 2.0) state.SkipWithError("the cars did not keep driving");
}

void BM_PhysicsStep_30Driving_70Kinematic(benchmark::State& state) {
  BlockCity city(70);
  testsupport::MovingTraffic traffic(city.rt, kStreets, 30, 0, 3.0f);
  StepTraffic(state, traffic, 30, [&city] { city.MoveRails(); });
}
BENCHMARK(BM_PhysicsStep_30Driving_70Kinematic)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);
QM_BENCH_FIGURE("Physics step: 30 cars driving, 70 kinematic on rails", "ms", AtMost(1.0),
                TimeOf("BM_PhysicsStep_30Driving_70Kinematic"));

void BM_PhysicsStep_100MovingInGameCity(benchmark::State& state) {
  GameCity city;
  testsupport::MovingTraffic traffic(city.rt, City::kStreetLines, 50, 50);
  StepTraffic(state, traffic, 50, [] {});
  if (traffic.collisions(true) == 0) state.SkipWithError("the crates were never run into");
}
BENCHMARK(BM_PhysicsStep_100MovingInGameCity)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);
QM_BENCH_FIGURE("Physics step: 50 cars driving, 50 crates, game city", "ms", AtMost(1.0),
                TimeOf("BM_PhysicsStep_100MovingInGameCity"));
QM_BENCH_FIGURE("Heap allocations per step, 100 moving bodies", "allocs/step", AtMost(0),
                CounterOf("BM_PhysicsStep_100MovingInGameCity", "allocs/step"));

// A block grid with its rail cars spread over the roads, for the casts.
struct CastCity : BlockCity {
  Casts casts;
  CastCity() : BlockCity(70) {
    MoveRails(10.0f);
    world().FixedStep(testsupport::MovingTraffic::kStep);
  }
  // The casts go through the game's query functions, which read the running runtime's world.
  bool Current() { return PhysicsWorld::Current() == &world(); }
};

template <class Cast>
void CastBatch(benchmark::State& state, size_t count, Cast&& cast) {
  CastCity city;
  if (!city.Current()) return state.SkipWithError("the casts would not reach this benchmark's world");
  long long hits = 0, casts = 0;
  const alloc::Scope allocations;
  for (auto _ : state) {
    int n = 0;
    for (size_t i = 0; i < count; ++i) n += cast(city.casts.origins[i], city.casts.directions[i]);
    benchmark::DoNotOptimize(n);
    hits += n;
    casts += static_cast<long long>(count);
  }
  state.counters["allocs/iter"] = static_cast<double>(allocations.count()) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["hitRatio"] = casts ? static_cast<double>(hits) / static_cast<double>(casts) : 0.0;
  if (hits == 0) state.SkipWithError("no cast hit anything");
}

void BM_Raycast15m_x10000(benchmark::State& state) {
  RaycastHit hit;
  CastBatch(state, 10000, [&hit](Vector3 o, Vector3 d) { return Physics::Raycast(o, d, hit, 15.0f); });
}
BENCHMARK(BM_Raycast15m_x10000)->Unit(benchmark::kMillisecond);
QM_BENCH_FIGURE("10,000 ray casts of 15 m", "ms", AtMost(5.0), TimeOf("BM_Raycast15m_x10000"));
QM_BENCH_FIGURE("Heap allocations per 10,000 ray casts", "allocs", AtMost(0), CounterOf("BM_Raycast15m_x10000", "allocs/iter"));

// Radius 1, the traffic sensors' sphere.
void BM_SphereCast15m_x10000(benchmark::State& state) {
  RaycastHit hit;
  CastBatch(state, 10000, [&hit](Vector3 o, Vector3 d) {
    return Physics::SphereCast(o + Vector3{0, 1, 0}, 1.0f, d, hit, 15.0f);
  });
}
BENCHMARK(BM_SphereCast15m_x10000)->Unit(benchmark::kMillisecond);
QM_BENCH_FIGURE("10,000 sphere casts against 10,000 rays", "x", AtMost(2.0),
                Ratio(TimeOf("BM_SphereCast15m_x10000"), TimeOf("BM_Raycast15m_x10000")));
QM_BENCH_FIGURE("Heap allocations per 10,000 sphere casts", "allocs", AtMost(0),
                CounterOf("BM_SphereCast15m_x10000", "allocs/iter"));

void BM_OverlapSphere10m_x1000(benchmark::State& state) {
  Collider* found[64];
  CastBatch(state, 1000, [&found](Vector3 o, Vector3) { return Physics::OverlapSphereNonAlloc(o, 10.0f, found); });
}
BENCHMARK(BM_OverlapSphere10m_x1000)->Unit(benchmark::kMillisecond);
QM_BENCH_FIGURE("Heap allocations per 1,000 sphere overlaps", "allocs", AtMost(0),
                CounterOf("BM_OverlapSphere10m_x1000", "allocs/iter"));

}  // namespace
}  // namespace qm
