// The figures the benchmarks are held to, and the table `make bench` ends with: figure, target,
// measured, ratio and a verdict for each, plus a row for every other benchmark of the run.
//
// A bench file states each of its targets with one line next to its benchmarks:
//
//   QM_BENCH_FIGURE("Physics step, 100 moving bodies", "ms", AtMost(1.0), TimeOf("BM_PhysicsStep_100Moving"));
//   QM_BENCH_FIGURE("Sphere casts against rays", "x", AtMost(2.0), Ratio(TimeOf("BM_Sphere"), TimeOf("BM_Ray")));
//
// Benchmarks are named by their function and arguments ("BM_PromoQuietBannerViews/6"). Times come
// per iteration in the figure's unit when that is a time unit (ns, us, ms, s); counters as they
// were reported. A figure whose benchmark failed (SkipWithError) shows as failed, one that did not
// run as not run (only counted when --benchmark_filter left it out); the program exits non-zero
// when a figure missed or failed.
#pragma once
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace qm::bench {

// What one benchmark measured.
struct Result {
  double seconds = 0;  // real time per iteration
  std::map<std::string, double> counters;
  bool failed = false;
  std::string error;
  size_t order = 0;  // place in the run
  benchmark::TimeUnit unit = benchmark::kNanosecond;
};
using Results = std::map<std::string, Result>;

// A measured value, or why there is none.
struct Value {
  enum class State { Measured, Failed, NotRun } state = State::Measured;
  double value = 0;
  std::string why;
};

struct Measure {
  std::vector<std::string> uses;  // benchmarks it reads
  std::function<Value(const Results&, double timeScale)> evaluate;
};

Measure TimeOf(std::string benchmark);
Measure CounterOf(std::string benchmark, std::string counter);
Measure Ratio(Measure a, Measure b);
Measure Difference(Measure a, Measure b);
Measure Per(Measure a, double divisor);

struct Target {
  double limit = 0;
  bool atMost = true;
};
inline Target AtMost(double limit) { return {limit, true}; }
inline Target AtLeast(double limit) { return {limit, false}; }

struct Figure {
  std::string name;
  std::string unit;
  Target target;
  Measure measure;
};

bool AddFigure(Figure figure);

// The console output of the run, kept for the table.
class TableReporter final : public benchmark::ConsoleReporter {
 public:
  explicit TableReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& reports) override;
  // Prints the table; returns the exit status (1 when a figure missed its target or failed).
  int PrintTable(std::ostream& out) const;

 private:
  Results results_;
};

}  // namespace qm::bench

#define QM_BENCH_CONCAT_(a, b) a##b
#define QM_BENCH_CONCAT(a, b) QM_BENCH_CONCAT_(a, b)
#define QM_BENCH_FIGURE(name, unit, target, measure)                                           \
  [[maybe_unused]] static const bool QM_BENCH_CONCAT(qm_bench_figure_, __LINE__) = [] {       \
    using namespace ::qm::bench;                                                               \
    return AddFigure({name, unit, target, measure});                                           \
  }()
