// Navigation costs on the city: nearest-point, border and path queries through NavMeshData against
// the same Detour calls made directly (each of ours within 10% of its peer), building the city with
// its baked navigation mesh, and building that mesh from the walkable triangles (what a missing or
// stale bake costs at start).
#include <benchmark/benchmark.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "bench/BenchTable.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshFile.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/packages/TrafficLaneManager.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {
namespace {

// Member order matters: rt is built from env, so env must be declared first and is destroyed last.
// nav borrows the mesh held by a component of rt and is valid only as long as that scene is
// loaded.
struct BenchCity {
  Environment env;
  Runtime rt{env};
  NavMeshData* nav = nullptr;
  std::vector<Vector3> points;  // on and beside the lanes, a car's height up
  std::vector<std::pair<Vector3, Vector3>> trips;

  BenchCity() {
    rt.RegisterScene({1, "GameScene", [](Runtime& r) {
                        GameSceneContext ctx{r};
                        ctx.world = MakeObject(r, "World", nullptr);
                        BuildCity(ctx);
                      }});
    rt.LoadSceneImmediately(1);
    // The scene has to be loaded before this lookup, since BuildCity runs during the load. Neither
    // the object nor the component is checked for null.
    nav = &rt.Find("NavMesh")->GetComponent<NavMeshSurface>()->data();
    const LaneNetwork& lanes = rt.Find("TrafficLaneManager")->GetComponent<TrafficLaneManager>()->Network;
    // A fixed seed gives the same points on every run, so both sides of each comparison query
    // identical places. The unsigned multiplication wraps by definition, and the shift drops the
    // low eight bits, leaving a 24-bit value.
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 512; ++i) {
      // Both modulo operations need a non-zero count: the network must have at least one road, and
      // each chosen road at least one lane.
      const auto& road = lanes.road(static_cast<int>(next() % static_cast<uint32_t>(lanes.roadCount())));
      const auto& lane = road.Lanes[next() % road.Lanes.size()];
      // The curve parameter runs from 0 to 0.999 in steps of a thousandth, so the very end of a
      // lane is never picked.
      Vector3 p = lane.Bezier.GetPosition((next() % 1000) / 1000.0f);
      points.push_back(p + Vector3(0, 1.0f, 0));
    }
    // Neighbouring points are paired without overlap, (0,1), (2,3) and so on, so 512 points give
    // 256 trips. Testing i + 1 keeps the second index in range if the number of points becomes
    // odd.
    for (size_t i = 0; i + 1 < points.size(); i += 2) trips.emplace_back(points[i], points[i + 1]);
  }
};

// The city is built on the first call and then shared. Callers fetch it before their timing loop,
// so its construction does not count towards their result.
BenchCity& City() {
  static BenchCity city;
  return city;
}

// The share of queries that found something; none at all means the benchmark measured nothing.
void Found(benchmark::State& state, int64_t found) {
  // For example, 750 finds in 1000 iterations report 0.75. The maximum with 1 avoids dividing by
  // zero.
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  if (found == 0) state.SkipWithError("no query found anything on the navigation mesh");
}

// Detour accepts a polygon when it shares at least one flag with the include mask and none with
// the exclude mask. With these masks, only a polygon with no flags set is refused.
dtQueryFilter AllAreasFilter() {
  dtQueryFilter f;
  f.setIncludeFlags(0xffff);
  f.setExcludeFlags(0);
  return f;
}

void BM_NavSamplePosition(benchmark::State& state) {
  BenchCity& c = City();
  size_t i = 0;
  NavMeshHit hit;
  int64_t found = 0;
  // The index wraps around the points, so any number of iterations works.
  for (auto _ : state) found += c.nav->SamplePosition(c.points[i++ % c.points.size()], hit, 5.0f, NavMesh::AllAreas);
  Found(state, found);
}
BENCHMARK(BM_NavSamplePosition);

void BM_DetourSamplePosition(benchmark::State& state) {
  BenchCity& c = City();
  dtNavMeshQuery* q = c.nav->detourQuery();
  dtQueryFilter filter = AllAreasFilter();
  // Detour takes half extents, so this box reaches 5 units each way from the point, matching the
  // 5.0f passed to SamplePosition.
  const float ext[3] = {5, 5, 5};
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const Vector3& p = c.points[i++ % c.points.size()];
    float center[3] = {p.x, p.y, p.z}, nearest[3];
    dtPolyRef ref = 0;
    benchmark::DoNotOptimize(q->findNearestPoly(center, ext, &filter, &ref, nearest));
    // Success is read from the reference, not the status, because Detour can report success with a
    // zero reference when the box holds no polygon.
    found += ref != 0;
  }
  Found(state, found);
}
BENCHMARK(BM_DetourSamplePosition);
QM_BENCH_FIGURE("Nearest point on the navigation mesh against Detour's", "x", AtMost(1.10),
                Ratio(TimeOf("BM_NavSamplePosition"), TimeOf("BM_DetourSamplePosition")));

void BM_NavFindClosestEdge(benchmark::State& state) {
  BenchCity& c = City();
  size_t i = 0;
  NavMeshHit hit;
  int64_t found = 0;
  for (auto _ : state) found += c.nav->FindClosestEdge(c.points[i++ % c.points.size()], hit, NavMesh::AllAreas);
  Found(state, found);
}
BENCHMARK(BM_NavFindClosestEdge);

void BM_DetourFindClosestEdge(benchmark::State& state) {
  BenchCity& c = City();
  dtNavMeshQuery* q = c.nav->detourQuery();
  dtQueryFilter filter = AllAreasFilter();
  // Extents go in x, y, z order, hence the vertical one in the middle.
  const float ext[3] = {NavMeshData::kMapExtentHorizontal, NavMeshData::kMapExtentVertical, NavMeshData::kMapExtentHorizontal};
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const Vector3& p = c.points[i++ % c.points.size()];
    float center[3] = {p.x, p.y, p.z}, onMesh[3], wall[3], normal[3], dist = 0;
    dtPolyRef ref = 0;
    q->findNearestPoly(center, ext, &filter, &ref, onMesh);
    // The wall search starts from the snapped point, which lies on the polygon ref names. Without
    // a polygon it is skipped and dist stays 0.
    if (ref) q->findDistanceToWall(ref, onMesh, NavMeshData::kBorderSearchRadius, &filter, &dist, wall, normal);
    benchmark::DoNotOptimize(dist);
    found += ref != 0;
  }
  Found(state, found);
}
BENCHMARK(BM_DetourFindClosestEdge);
QM_BENCH_FIGURE("Closest border point against Detour's", "x", AtMost(1.10),
                Ratio(TimeOf("BM_NavFindClosestEdge"), TimeOf("BM_DetourFindClosestEdge")));

void BM_NavCalculatePath(benchmark::State& state) {
  BenchCity& c = City();
  static NavMeshPath path;
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const auto& [from, to] = c.trips[i++ % c.trips.size()];
    found += c.nav->CalculatePath(from, to, NavMesh::AllAreas, path);
  }
  Found(state, found);
}
BENCHMARK(BM_NavCalculatePath);

void BM_DetourCalculatePath(benchmark::State& state) {
  BenchCity& c = City();
  dtNavMeshQuery* q = c.nav->detourQuery();
  dtQueryFilter filter = AllAreasFilter();
  const float ext[3] = {NavMeshData::kMapExtentHorizontal, NavMeshData::kMapExtentVertical, NavMeshData::kMapExtentHorizontal};
  // These buffers are sized by the same limits handed to Detour below, with three floats per
  // corner in straight. Change size and limit together, or Detour could write past the end.
  static dtPolyRef polys[NavMeshData::kMaxPathPolygons];
  static float straight[NavMeshPath::kMaxCorners * 3];
  static unsigned char flags[NavMeshPath::kMaxCorners];
  static dtPolyRef refs[NavMeshPath::kMaxCorners];
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const auto& [from, to] = c.trips[i++ % c.trips.size()];
    float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z}, start[3], end[3];
    dtPolyRef startRef = 0, endRef = 0;
    q->findNearestPoly(a, ext, &filter, &startRef, start);
    q->findNearestPoly(b, ext, &filter, &endRef, end);
    int npolys = 0, ncorners = 0;
    // If either end found no polygon, its reference is 0, findPath fails and npolys stays 0, so
    // both later steps are skipped and the trip counts as not found.
    dtStatus s = q->findPath(startRef, endRef, start, end, &filter, polys, &npolys, NavMeshData::kMaxPathPolygons);
    // When the corridor stops short of the goal's polygon, the end becomes the point of the last
    // reached polygon closest to the requested goal b.
    if (npolys && (dtStatusDetail(s, DT_PARTIAL_RESULT) || polys[npolys - 1] != endRef))
      q->closestPointOnPoly(polys[npolys - 1], b, end, nullptr);
    if (npolys) q->findStraightPath(start, end, polys, npolys, straight, flags, refs, &ncorners, NavMeshPath::kMaxCorners);
    benchmark::DoNotOptimize(ncorners);
    found += ncorners > 0;
  }
  Found(state, found);
}
BENCHMARK(BM_DetourCalculatePath);
QM_BENCH_FIGURE("Path between two points against Detour's", "x", AtMost(1.10),
                Ratio(TimeOf("BM_NavCalculatePath"), TimeOf("BM_DetourCalculatePath")));

// The whole city as the game scene builds it: objects, colliders, lanes and the baked navigation mesh.
void BM_CityAndNavMeshBuild(benchmark::State& state) {
  Environment env;
  bool baked = true;
  for (auto _ : state) {
    auto rt = std::make_unique<Runtime>(env);
    rt->RegisterScene({1, "GameScene", [](Runtime& r) {
                         GameSceneContext ctx{r};
                         ctx.world = MakeObject(r, "World", nullptr);
                         BuildCity(ctx);
                       }});
    rt->LoadSceneImmediately(1);
    benchmark::DoNotOptimize(NavMesh::active());
    state.PauseTiming();  // tearing the scene down is not part of loading it
    // One iteration without the baked file keeps this false for good. It must be read before the
    // reset, which destroys the component.
    baked = baked && rt->Find("NavMesh")->GetComponent<NavMeshSurface>()->fromBakedFile();
    rt.reset();
    state.ResumeTiming();
  }
  if (!baked) state.SkipWithError("the city built its navigation mesh: the build's bake is missing or stale");
}
BENCHMARK(BM_CityAndNavMeshBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
// Half the start-up's 50 ms.
QM_BENCH_FIGURE("Building the city, its baked navigation mesh loaded", "ms", AtMost(25), TimeOf("BM_CityAndNavMeshBuild"));

// The city's navigation mesh built from its walkable triangles, and the same mesh read from a baked
// file in memory, side by side.
void BM_NavMeshBuildFromTriangles(benchmark::State& state) {
  NavMeshSurface& surface = *City().rt.Find("NavMesh")->GetComponent<NavMeshSurface>();
  std::string error;
  for (auto _ : state) {
    // A fresh mesh per iteration means its destruction is timed along with the build.
    NavMeshData mesh;
    if (!mesh.Build(surface.source, surface.settings, error)) {
      state.SkipWithError(error.c_str());
      // SkipWithError does not leave a range-based loop by itself, so the break is needed.
      break;
    }
    benchmark::DoNotOptimize(mesh.polygonCount());
  }
}
BENCHMARK(BM_NavMeshBuildFromTriangles)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NavMeshLoadBaked(benchmark::State& state) {
  NavMeshSurface& surface = *City().rt.Find("NavMesh")->GetComponent<NavMeshSurface>();
  // Digest and encoding are computed once outside the loop, leaving decoding as the timed work.
  // Decode gets the same digest and settings the file was made with.
  const uint64_t digest = NavMeshFile::Digest(surface.source, surface.settings);
  const std::vector<unsigned char> file = NavMeshFile::Encode(surface.data(), digest);
  std::string detail;
  for (auto _ : state) {
    NavMeshData mesh;
    if (NavMeshFile::Decode(file, digest, surface.settings, mesh, detail) != NavMeshFileStatus::Loaded) {
      state.SkipWithError(detail.c_str());
      break;
    }
    benchmark::DoNotOptimize(mesh.polygonCount());
  }
}
BENCHMARK(BM_NavMeshLoadBaked)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
