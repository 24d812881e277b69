// Reflection costs: a field found by name, an entry point called by name, a delayed call scheduled
// and run, each with its heap allocations per operation. The field lookup also runs the way it
// went before descriptors (walking the component's Reflect() until the name turns up), for the ratio.
//
// Targets, on a component with 100 fields and 21 entry points: a field by name at most 100 ns (at
// most half the old walk's time), a field path through the runner's field access at most 150 ns;
// an entry point by name at most 100 ns; a delayed call scheduled and run at most 200 ns (by name
// or by member function); 0 allocations per operation for all of them once warm.
#include <benchmark/benchmark.h>

#include "app/FieldAccess.h"
#include "bench/BenchTable.h"
#include "engine/core/Runtime.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

#define QM_BENCH_TEN(p) p##0, p##1, p##2, p##3, p##4, p##5, p##6, p##7, p##8, p##9

// A component the size of the game manager: 100 fields, 21 entry points.
class Wide final : public Component {
  QM_COMPONENT(Wide)
 public:
  int QM_BENCH_TEN(a), QM_BENCH_TEN(b), QM_BENCH_TEN(c), QM_BENCH_TEN(d), QM_BENCH_TEN(e);
  float QM_BENCH_TEN(f), QM_BENCH_TEN(g), QM_BENCH_TEN(h), QM_BENCH_TEN(i), QM_BENCH_TEN(j);
  long long calls = 0;
#define QM_BENCH_OP(n) \
  void Op##n() { ++calls; } \
  void Act##n() {}
  QM_BENCH_OP(0) QM_BENCH_OP(1) QM_BENCH_OP(2) QM_BENCH_OP(3) QM_BENCH_OP(4)
  QM_BENCH_OP(5) QM_BENCH_OP(6) QM_BENCH_OP(7) QM_BENCH_OP(8) QM_BENCH_OP(9)
#undef QM_BENCH_OP
  void FlashOff() { ++calls; }

  void Reflect(Reflector& r) override {
    QM_FIELDS(r, QM_BENCH_TEN(a), QM_BENCH_TEN(b), QM_BENCH_TEN(c), QM_BENCH_TEN(d), QM_BENCH_TEN(e));
    QM_FIELDS(r, QM_BENCH_TEN(f), QM_BENCH_TEN(g), QM_BENCH_TEN(h), QM_BENCH_TEN(i), QM_BENCH_TEN(j));
    QM_METHODS(r, QM_BENCH_TEN(Act), QM_BENCH_TEN(Op), FlashOff);
  }
};

void Report(benchmark::State& state, long long allocated, long long ops) {
  state.counters["allocations_per_op"] = ops ? static_cast<double>(allocated) / static_cast<double>(ops) : 0;
  state.SetItemsProcessed(ops);
  if (ops == 0) state.SkipWithError("nothing was measured");
}

// The field `g7`, halfway down the table.
void BM_FieldByName(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  auto* w = rt.CreateGameObject("W")->AddComponent<Wide>();
  w->g7 = 2.5f;
  double sum = 0;
  long long found = 0;
  const TypeDescriptor& type = w->descriptor();
  const alloc::Scope allocations;
  for (auto _ : state) {
    found += type.VisitField(w, "g7", [&](const FieldHandle& h) { sum += *static_cast<float*>(h.ptr); });
  }
  const long long allocated = allocations.count();
  benchmark::DoNotOptimize(sum);
  Report(state, allocated, sum == 2.5 * static_cast<double>(found) ? found : 0);
}
BENCHMARK(BM_FieldByName);
QM_BENCH_FIGURE("A field by name, 100 fields", "ns", AtMost(100), TimeOf("BM_FieldByName"));
QM_BENCH_FIGURE("Heap allocations per field by name", "allocs", AtMost(0), CounterOf("BM_FieldByName", "allocations_per_op"));

// The same field found by walking the component's Reflect(), as lookups went before descriptors.
void BM_FieldByReflectWalk(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  auto* w = rt.CreateGameObject("W")->AddComponent<Wide>();
  w->g7 = 2.5f;
  double sum = 0;
  long long found = 0;
  const alloc::Scope allocations;
  for (auto _ : state) {
    FieldFinder finder("g7", [&](const FieldHandle& h) { sum += *static_cast<float*>(h.ptr); });
    w->Reflect(finder);
    found += finder.found;
  }
  const long long allocated = allocations.count();
  benchmark::DoNotOptimize(sum);
  Report(state, allocated, found);
}
BENCHMARK(BM_FieldByReflectWalk);
QM_BENCH_FIGURE("A field by name against walking Reflect()", "x", AtMost(0.5),
                Ratio(TimeOf("BM_FieldByName"), TimeOf("BM_FieldByReflectWalk")));

// A path through the scenario runner's field access, the way `expect field` reads it.
void BM_FieldPathByName(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  auto* w = rt.CreateGameObject("W")->AddComponent<Wide>();
  double sum = 0;
  long long found = 0;
  std::string error;
  const alloc::Scope allocations;
  for (auto _ : state)
    found += WithField(w, "j9", [&](const FieldHandle& h) { sum += *static_cast<float*>(h.ptr); }, error);
  const long long allocated = allocations.count();
  benchmark::DoNotOptimize(sum);
  Report(state, allocated, found);
}
BENCHMARK(BM_FieldPathByName);
QM_BENCH_FIGURE("A field path read as the scenario runner reads it", "ns", AtMost(150), TimeOf("BM_FieldPathByName"));

void BM_EntryPointByName(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  auto* w = rt.CreateGameObject("W")->AddComponent<Wide>();
  const alloc::Scope allocations;
  for (auto _ : state) rt.CallEntryPoint(w, "Op5", {});
  const long long allocated = allocations.count();
  Report(state, allocated, w->calls == static_cast<long long>(state.iterations()) ? w->calls : 0);
}
BENCHMARK(BM_EntryPointByName);
QM_BENCH_FIGURE("An entry point called by name", "ns", AtMost(100), TimeOf("BM_EntryPointByName"));
QM_BENCH_FIGURE("Heap allocations per entry-point call by name", "allocs", AtMost(0),
                CounterOf("BM_EntryPointByName", "allocations_per_op"));

// 1000 calls scheduled and run in the next frame: the time is per 1000 calls, frame included;
// items per second counts calls.
template <bool ByName>
void BM_DelayedCall(benchmark::State& state) {
  constexpr int kCalls = 1000;
  Environment env;
  Runtime rt(env);
  auto* w = rt.CreateGameObject("W")->AddComponent<Wide>();
  auto round = [&] {
    for (int i = 0; i < kCalls; ++i) {
      if constexpr (ByName) {
        w->Invoke("FlashOff", 0);
      } else {
        w->Invoke(&Wide::FlashOff, 0);
      }
    }
    rt.RunFrame();
  };
  round();  // the heap grows once
  w->calls = 0;
  const alloc::Scope allocations;
  for (auto _ : state) round();
  const long long allocated = allocations.count();
  Report(state, allocated, w->calls == kCalls * static_cast<long long>(state.iterations()) ? w->calls : 0);
}
BENCHMARK(BM_DelayedCall<true>)->Name("BM_DelayedCallByName");
BENCHMARK(BM_DelayedCall<false>)->Name("BM_DelayedCallByMemberFunction");
QM_BENCH_FIGURE("A delayed call by name, scheduled and run", "ns", AtMost(200),
                Per(TimeOf("BM_DelayedCallByName"), 1000));
QM_BENCH_FIGURE("A delayed call by member function, scheduled and run", "ns", AtMost(200),
                Per(TimeOf("BM_DelayedCallByMemberFunction"), 1000));
QM_BENCH_FIGURE("Heap allocations per delayed call", "allocs", AtMost(0),
                CounterOf("BM_DelayedCallByName", "allocations_per_op"));

}  // namespace
}  // namespace qm
