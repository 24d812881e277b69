// libFuzzer target: arbitrary bytes as the settings file, read as the game reads it at start-up,
// and as outside JSON read within limits and written out for inspection.
//   ./fuzz_settings fuzz/fuzz_settings_corpus -max_total_time=30
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"

using namespace qm;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LogSink log;
  Settings settings;
  const std::string builtIn = "https://store.example.com";
  settings.SetDefault("store_url", builtIn);
  settings.Set("developer_name", "override");
  if (!settings.LoadText(text, Settings::kFileName, log)) {
    Check(log.lines().size() == 1);
    Check(settings.Get("store_url") == builtIn);
  }
  Check(settings.Get("developer_name") == "override");

  nlohmann::json doc;
  std::string why;
  if (ReadJson(text, JsonLimits{4096, 8}, doc, why)) {
    const std::string shown = InspectJson(doc, 256, 4);
    Check(shown.size() <= 259);
  } else {
    Check(!why.empty());
  }
  return 0;
}
