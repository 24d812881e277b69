// The figures' registry, their measures, and the closing table of a benchmark run.
#include "bench/BenchTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qm::bench {

namespace {

// Holds the figures, evaluates them against the results of a run and prints the closing table.
// QM_BENCH_FIGURE adds figures while static objects are initialised, before main, so the vector
// lives inside a function and exists from the first call, whichever bench file comes first. A
// Measure is a closure that looks benchmarks up by name only when evaluated, which lets it be
// built before anything has run. During the run ReportRuns fills results_, and PrintTable must
// come after it.
std::vector<Figure>& Registry() {
  static std::vector<Figure> figures;
  return figures;
}

// Seconds to the figure's unit, or 0 when the unit is not one of time.
double TimeScale(const std::string& unit) {
  if (unit == "ns") return 1e9;
  if (unit == "us") return 1e6;
  if (unit == "ms") return 1e3;
  if (unit == "s") return 1;
  // TimeOf then falls back to plain seconds, which cancel out in a Ratio with unit "x".
  return 0;
}

// On success the value returned is marked Measured but still holds 0: the caller fills it in from
// `found`, which is set only when the benchmark has an entry.
Value Lookup(const Results& results, const std::string& benchmark, const Result*& found) {
  auto it = results.find(benchmark);
  if (it == results.end()) return {Value::State::NotRun, 0, benchmark + " not run"};
  found = &it->second;
  if (found->failed) return {Value::State::Failed, 0, benchmark + ": " + found->error};
  return {};
}

// Combines two values that were both measured.
template <class F>
Measure Combine(Measure a, Measure b, F f) {
  // Keeps the names from both sides, since PrintTable uses them to place the row and to mark
  // benchmarks as covered.
  std::vector<std::string> uses = a.uses;
  uses.insert(uses.end(), b.uses.begin(), b.uses.end());
  return {uses, [a, b, f](const Results& r, double scale) {
            const Value x = a.evaluate(r, scale), y = b.evaluate(r, scale);
            // The first side without a measurement decides the outcome, so `f` sees only measured
            // numbers.
            if (x.state != Value::State::Measured) return x;
            if (y.state != Value::State::Measured) return y;
            return Value{Value::State::Measured, f(x.value, y.value), {}};
          }};
}

std::string Number(double v) {
  // Three significant digits, in plain decimals down to a thousandth (no SI prefixes to misread).
  char buf[32];
  // The size picks the format and the sign is kept, so a negative difference prints like a
  // positive one. 1234.6 gives "1235", 0.0512 gives "0.0512" and 0.0004 gives "4.00e-04".
  const double a = std::fabs(v);
  if (a >= 1000) std::snprintf(buf, sizeof buf, "%.0f", v);
  else if (a >= 0.001 || v == 0) std::snprintf(buf, sizeof buf, "%.3g", v);
  else std::snprintf(buf, sizeof buf, "%.2e", v);
  return buf;
}

std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

Measure TimeOf(std::string benchmark) {
  return {{benchmark}, [benchmark](const Results& r, double scale) {
            const Result* found = nullptr;
            Value v = Lookup(r, benchmark, found);
            // Scale 1e3 turns 0.0025 s into 2.5 for a figure in ms.
            if (v.state == Value::State::Measured) v.value = found->seconds * (scale > 0 ? scale : 1);
            return v;
          }};
}

// Ignores the time scale: counters are compared as reported.
Measure CounterOf(std::string benchmark, std::string counter) {
  return {{benchmark}, [benchmark, counter](const Results& r, double) {
            const Result* found = nullptr;
            Value v = Lookup(r, benchmark, found);
            if (v.state != Value::State::Measured) return v;
            auto it = found->counters.find(counter);
            // A missing counter is a failure, not 0, which would meet a target such as AtMost(0).
            if (it == found->counters.end()) return Value{Value::State::Failed, 0, benchmark + " reported no " + counter};
            v.value = it->second;
            return v;
          }};
}

Measure Ratio(Measure a, Measure b) {
  return Combine(std::move(a), std::move(b), [](double x, double y) {
    // A zero divisor gives infinity, even for 0/0, so an AtMost figure with a finite limit is
    // missed.
    return y != 0 ? x / y : std::numeric_limits<double>::infinity();
  });
}

Measure Difference(Measure a, Measure b) {
  return Combine(std::move(a), std::move(b), [](double x, double y) { return x - y; });
}

// Passes a failed or not-run state through unchanged.
Measure Per(Measure a, double divisor) {
  return {a.uses, [a, divisor](const Results& r, double scale) {
            Value v = a.evaluate(r, scale);
            v.value /= divisor;
            return v;
          }};
}

// The result only gives the macro's static bool something to be initialised with.
bool AddFigure(Figure figure) {
  Registry().push_back(std::move(figure));
  return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& reports) {
  for (const Run& run : reports) {
    // With repetitions, the median stands for the benchmark: on a shared machine one slow
    // repetition would move a mean.
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
    // Only function and arguments form the key. Settings such as a fixed iteration count or manual
    // time stay out of it, so figures can say "BM_MissionCombatFrame/12".
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    Result& r = results_[name];
    // The new entry is already counted in size(), so places start at 1 and 0 means not yet placed.
    // A benchmark reported again keeps its place while its figures are overwritten.
    if (r.order == 0) r.order = results_.size();
    r.unit = run.time_unit;
    // The adjusted time is in the run's own unit; dividing by units per second stores seconds, so
    // 2.5 ms becomes 0.0025.
    r.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    r.failed = run.error_occurred;
    r.error = run.error_message;
    // Drops counters left by an earlier report under the same name.
    r.counters.clear();
    for (const auto& [key, counter] : run.counters) r.counters[key] = counter.value;
  }
  ConsoleReporter::ReportRuns(reports);
}

int TableReporter::PrintTable(std::ostream& out) const {
  struct Row {
    size_t order;
    std::string figure, target, measured, ratio, verdict;
  };
  std::vector<Row> rows;
  // One extra slot because places run from 1 to size().
  std::vector<bool> covered(results_.size() + 1, false);
  int met = 0, missed = 0, failed = 0, notRun = 0;
  const std::string filter = benchmark::GetBenchmarkFilter();
  const bool filtered = !filter.empty() && filter != "." && filter != "all";
  for (const Figure& f : Registry()) {
    // Figures with no result at all sort to the end.
    size_t order = std::numeric_limits<size_t>::max();
    // The row takes the place of its earliest benchmark: a difference of those placed 4 and 3 goes
    // to 3. Each one found counts as covered, even if the figure then fails.
    for (const std::string& b : f.measure.uses)
      if (auto it = results_.find(b); it != results_.end()) order = std::min(order, it->second.order), covered[it->second.order] = true;
    const Value v = f.measure.evaluate(results_, TimeScale(f.unit));
    Row row{order, f.name, (f.target.atMost ? "<= " : ">= ") + Number(f.target.limit) + " " + f.unit, "", "", ""};
    if (v.state == Value::State::NotRun) {
      ++notRun;
      // A filtered run leaves most figures out on purpose; a full run shows what went missing.
      if (filtered) continue;
      row.verdict = "not run";
    } else if (v.state == Value::State::Failed) {
      row.verdict = "FAILED (" + v.why + ")", ++failed;
    } else {
      // The limit itself passes, so 0 allocations meet AtMost(0).
      const bool ok = f.target.atMost ? v.value <= f.target.limit : v.value >= f.target.limit;
      row.measured = Number(v.value) + " " + f.unit;
      // A limit of 0 has no ratio; 0.03 against 0.05 shows 0.6.
      row.ratio = f.target.limit != 0 ? Number(v.value / f.target.limit) : "-";
      row.verdict = ok ? "ok" : "MISSED";
      ++(ok ? met : missed);
    }
    rows.push_back(row);
  }
  // Benchmarks no figure reads still get their line (and a failure still counts).
  for (const auto& [name, r] : results_) {
    if (covered[r.order]) continue;
    Row row{r.order, name, "-", "", "-", "no target"};
    if (r.failed) {
      row.verdict = "FAILED (" + r.error + ")", ++failed;
    } else {
      row.measured = Number(r.seconds * benchmark::GetTimeUnitMultiplier(r.unit)) + " " + benchmark::GetTimeUnitString(r.unit);
    }
    rows.push_back(row);
  }
  // Stable, so figures sharing a benchmark, such as its time and its allocations, stay in the
  // order they were registered.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
  // Starts from the lengths of the four headings, so the columns fit them even without rows.
  size_t w[4] = {6, 6, 8, 5};
  for (const Row& r : rows) {
    w[0] = std::max(w[0], r.figure.size()), w[1] = std::max(w[1], r.target.size());
    w[2] = std::max(w[2], r.measured.size()), w[3] = std::max(w[3], r.ratio.size());
  }
  const size_t width = w[0] + w[1] + w[2] + w[3] + 16;
  out << "\n" << std::string(width, '=') << "\n";
  out << Pad("Figure", w[0]) << "  " << Pad("Target", w[1]) << "  " << Pad("Measured", w[2]) << "  "
      << Pad("Ratio", w[3]) << "  Verdict\n";
  out << std::string(width, '-') << "\n";
  for (const Row& r : rows)
    out << Pad(r.figure, w[0]) << "  " << Pad(r.target, w[1]) << "  " << Pad(r.measured, w[2]) << "  "
        << Pad(r.ratio, w[3]) << "  " << r.verdict << "\n";
  out << std::string(width, '-') << "\n";
  out << "Figures: " << met << " met, " << missed << " missed, " << failed << " failed, " << notRun << " not run\n";
  // Figures not run leave the status at 0; a failed benchmark without a figure still makes it 1.
  return missed + failed > 0 ? 1 : 0;
}

}  // namespace qm::bench
