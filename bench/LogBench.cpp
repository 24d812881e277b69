// The cost of a log line with numbers and of a one-shot sound (its journal entry), each on a warm
// log and journal that have long since filled and are dropping their oldest records, neither
// allocating. For comparison, BM_LogLineAsString builds the same line as a std::string first, the
// way the log was written before.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchTable.h"
#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

// Writes enough to wrap the ring, so the measured writes also drop old records.
void Warm(Environment& env) {
  const uint64_t logEnd = env.log.written() + 100000, journalEnd = env.journal.written() + 100000;
  while (env.log.droppedBefore() == 0 && env.log.written() < logEnd) Debug::Log("warming the log ", 1, " ", 2.5);
  while (env.journal.droppedBefore() == 0 && env.journal.written() < journalEnd)
    env.journal.Write(JournalEffect::AudioOneShot, {"Warm", "up", 1.0});
}

// Allocations per operation, counted over a batch of `op` outside the timed loop (the benchmark
// library itself allocates when a timed loop starts and ends). Fails when the batch stored nothing.
template <class Op>
void CountAllocations(benchmark::State& state, uint64_t (*written)(const Environment&), const Environment& env, Op op) {
  constexpr int kBatch = 10000;
  const uint64_t before = written(env);
  const alloc::Scope allocations;
  for (int i = 0; i < kBatch; ++i) op();
  const long long count = allocations.count();
  state.counters["allocations_per_op"] = static_cast<double>(count) / kBatch;
  if (written(env) - before < kBatch) state.SkipWithError("the writes stored nothing");
  else if (count != 0) state.SkipWithError("a write allocates on the heap");
}

uint64_t LogWritten(const Environment& env) { return env.log.written(); }
uint64_t JournalWritten(const Environment& env) { return env.journal.written(); }

void BM_LogLine(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  Warm(env);
  const std::string name = "TrafficCar42";
  float speed = 12.5f;
  int hits = 0;
  auto line = [&] {
    Debug::Log("AICarHandler on ", name, ": hit ", ++hits, " at ", speed, " m/s");
    speed += 0.25f;
  };
  CountAllocations(state, LogWritten, env, line);
  for (auto _ : state) line();
}
BENCHMARK(BM_LogLine);
QM_BENCH_FIGURE("Log line of four texts and two numbers", "ns", AtMost(100), TimeOf("BM_LogLine"));
QM_BENCH_FIGURE("Heap allocations per log line", "allocs", AtMost(0), CounterOf("BM_LogLine", "allocations_per_op"));

void BM_LogLineAsString(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  Warm(env);
  const std::string name = "TrafficCar42";
  float speed = 12.5f;
  int hits = 0;
  for (auto _ : state) {
    Debug::Log("AICarHandler on " + name + ": hit " + std::to_string(++hits) + " at " + std::to_string(speed) + " m/s");
    speed += 0.25f;
  }
}
BENCHMARK(BM_LogLineAsString);

void BM_OneShotSound(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  Warm(env);
  auto* source = rt.CreateGameObject("MinigunSource")->AddComponent<AudioSource>();
  const AudioClip* shot = AudioClip::Get("minigun_shot");
  auto play = [&] { source->PlayOneShot(shot, 0.8f); };
  CountAllocations(state, JournalWritten, env, play);
  for (auto _ : state) play();
}
BENCHMARK(BM_OneShotSound);
QM_BENCH_FIGURE("One-shot sound", "ns", AtMost(100), TimeOf("BM_OneShotSound"));
QM_BENCH_FIGURE("Heap allocations per one-shot sound", "allocs", AtMost(0), CounterOf("BM_OneShotSound", "allocations_per_op"));

}  // namespace
}  // namespace qm
