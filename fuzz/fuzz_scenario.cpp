// libFuzzer target: arbitrary bytes as a scenario file, split into words and run by the scenario
// runner against an application that is never launched (so no command runs frames or touches a
// disk), and every word read as each kind of number a command may take.
//   ./fuzz_scenario fuzz/fuzz_scenario_corpus -max_total_time=30
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/FieldAccess.h"
#include "app/Runner.h"
#include "engine/core/NumberText.h"
#include "engine/packages/AdNetwork.h"
#include "engine/store/Store.h"

using namespace qm;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

template <class T>
void CheckNumber(const std::string& word) {
  T v{};
  std::string why;
  if (ParseNumber(word, v, &why)) {
    if constexpr (std::is_floating_point_v<T>) Check(std::isfinite(v));
  } else {
    Check(!why.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // One application, in memory, put back to its first state for every input.
  static App app{AppOptions{}};
  Environment& env = app.env();
  env.log.Clear();
  env.journal.Clear();
  Store::Of(env).DeleteAll();
  env.settings = Settings();
  env.networkReachable = true;
  AdNetworkControl& adnet = AdNetworkControl::Of(env);
  adnet.fill.clear();
  adnet.latency = 0.5;
  std::ostringstream out;
  Runner runner(app, out);
  size_t start = 0;
  int lines = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lines;
    std::vector<std::string> words;
    try {
      words = Runner::SplitWords(line);
    } catch (const std::exception&) {
    }
    for (const std::string& w : words) {
      CheckNumber<int>(w);
      CheckNumber<long long>(w);
      CheckNumber<float>(w);
      CheckNumber<double>(w);
      float v[3];
      ParseVector(w, v, 3);
    }
    // The application stays down: a launch would build the whole game scene.
    if (!words.empty() && words[0] == "launch") continue;
    runner.RunLine(line);
  }
  Check(runner.passed() + runner.failed() <= lines);
  return 0;
}
