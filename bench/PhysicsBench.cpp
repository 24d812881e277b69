// Physics benchmarks on a representative city block grid: the fixed step with 30 wheeled cars
// awake and 70 kinematic cars on rails, and batches of 10,000 ray and sphere casts of 15 m.
// Targets: a step at most 1 ms; 10,000 rays at most 5 ms; sphere casts at most twice the rays.
// Each benchmark also reports the heap blocks Bullet took per iteration, expected 0 (the C++
// heap of steady frames is counted by the runtime benchmarks).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace qm {
namespace {

constexpr int kBlocks = 8;
constexpr float kBlock = 50.0f;   // block pitch
constexpr float kRoad = 12.0f;    // road width
constexpr float kCity = kBlocks * kBlock;

// The city, its traffic and its cars; built once per benchmark.
struct City {
  Environment env;
  Runtime rt{env, RuntimeOptions{7, 50}};
  std::vector<GameObject*> rails;
  std::vector<float> railPhase;
  std::vector<Rigidbody*> cars;
  RandomSource random{11};

  City() {
    Statics();
    for (int i = 0; i < 70; ++i) Rail(i);
    for (int i = 0; i < 30; ++i) Car(i);
    for (int i = 0; i < 100; ++i) Step();  // settle: cars on their springs and moving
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

  void Car(int i) {
    // Cars circle on the roads' crossings, spread over the grid.
    const int cx = 1 + i % 6, cz = 1 + i / 6;
    GameObject* car = rt.CreateGameObject("Car" + std::to_string(i));
    car->transform()->SetPosition({cx * kBlock, 0.3f, cz * kBlock});
    car->transform()->SetRotation(Quaternion::Euler(0, static_cast<float>(i) * 50.0f, 0));
    auto* b = car->AddComponent<BoxCollider>();
    b->SetSize({1.8f, 0.6f, 4.2f});
    b->SetCenter({0, 0.75f, 0});
    auto* rb = car->AddComponent<Rigidbody>();
    rb->SetMass(1200);
    rb->SetDrag(0.3f);
    rb->SetCenterOfMass({0, 0.35f, 0});
    const Vector3 at[] = {{-0.8f, 0.45f, 1.35f}, {0.8f, 0.45f, 1.35f}, {-0.8f, 0.45f, -1.35f}, {0.8f, 0.45f, -1.35f}};
    for (int w = 0; w < 4; ++w) {
      GameObject* wheel = rt.CreateGameObject("Wheel", car->transform());
      wheel->transform()->SetLocalPosition(at[w]);
      auto* wc = wheel->AddComponent<WheelCollider>();
      wc->radius = 0.35f;
      wc->suspensionDistance = 0.2f;
      if (w < 2) wc->steerAngle = 12;
      else wc->motorTorque = 300;
    }
    cars.push_back(rb);
  }

  float t = 0;
  void Step() {
    t += 0.02f;
    MoveRails(t);
    world().FixedStep(0.02f);
  }
};

City& TheCity() {
  static City city;
  return city;
}

void ReportAllocations(benchmark::State& state, long long before) {
  state.counters["btAllocs/iter"] =
      static_cast<double>(PhysicsWorld::heapAllocations() - before) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// Target: at most 1 ms per step.
void BM_PhysicsStep_30WheeledAwake_70Kinematic(benchmark::State& state) {
  City& city = TheCity();
  for (int i = 0; i < 50; ++i) city.Step();
  const long long before = PhysicsWorld::heapAllocations();
  for (auto _ : state) city.Step();
  ReportAllocations(state, before);
  int awake = 0;
  for (Rigidbody* rb : city.cars) awake += !rb->IsSleeping();
  state.counters["carsAwake"] = awake;
}
BENCHMARK(BM_PhysicsStep_30WheeledAwake_70Kinematic)->Unit(benchmark::kMicrosecond);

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

// Target: at most 5 ms per 10,000 rays.
void BM_Raycast15m_x10000(benchmark::State& state) {
  City& city = TheCity();
  static Casts casts;
  (void)city;
  RaycastHit hit;
  int hits = 0;
  const long long before = PhysicsWorld::heapAllocations();
  for (auto _ : state) {
    hits = 0;
    for (size_t i = 0; i < casts.origins.size(); ++i) hits += Physics::Raycast(casts.origins[i], casts.directions[i], hit, 15.0f);
    benchmark::DoNotOptimize(hits);
  }
  ReportAllocations(state, before);
  state.counters["hitRatio"] = hits / 10000.0;
}
BENCHMARK(BM_Raycast15m_x10000)->Unit(benchmark::kMillisecond);

// Target: at most twice BM_Raycast15m_x10000. Radius 1, the traffic sensors' sphere.
void BM_SphereCast15m_x10000(benchmark::State& state) {
  City& city = TheCity();
  static Casts casts;
  (void)city;
  RaycastHit hit;
  int hits = 0;
  const long long before = PhysicsWorld::heapAllocations();
  for (auto _ : state) {
    hits = 0;
    for (size_t i = 0; i < casts.origins.size(); ++i)
      hits += Physics::SphereCast(casts.origins[i] + Vector3{0, 1, 0}, 1.0f, casts.directions[i], hit, 15.0f);
    benchmark::DoNotOptimize(hits);
  }
  ReportAllocations(state, before);
  state.counters["hitRatio"] = hits / 10000.0;
}
BENCHMARK(BM_SphereCast15m_x10000)->Unit(benchmark::kMillisecond);

// No target of its own; checks that overlaps allocate nothing.
void BM_OverlapSphere10m_x1000(benchmark::State& state) {
  City& city = TheCity();
  static Casts casts;
  (void)city;
  Collider* found[64];
  int total = 0;
  const long long before = PhysicsWorld::heapAllocations();
  for (auto _ : state) {
    total = 0;
    for (size_t i = 0; i < 1000; ++i) total += Physics::OverlapSphereNonAlloc(casts.origins[i], 10.0f, found);
    benchmark::DoNotOptimize(total);
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_OverlapSphere10m_x1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm

