// The scenario runner's `adnet` commands: fill and latency of the simulated ad network, and the
// end of the full-screen advert on screen.
#include "app/App.h"
#include "app/RunnerExtensions.h"
#include "engine/core/NumberText.h"
#include "engine/core/Reflect.h"
#include "engine/packages/AdNetwork.h"

namespace qm {

namespace {
// The accepted kinds, which are also the keys written to the fill map. "all" is handled apart and
// is not a key.
constexpr const char* kKinds[] = {"banner", "interstitial", "rewarded", "rewardedinterstitial", "appopen"};
constexpr double kMaxLatencySeconds = 3600;

// args still holds the command word, so "fill banner no" arrives as three entries with the kind at
// index 1.
bool Fill(App& app, const std::vector<std::string>& args, std::string& error) {
  if (args.size() != 3 || (args[2] != "yes" && args[2] != "no")) {
    error = "adnet fill takes KIND yes|no";
    return false;
  }
  const std::string& kind = args[1];
  const bool fills = args[2] == "yes";
  // Must stay a reference, since the assignments below have to reach the shared control and not a
  // copy.
  auto& fill = AdNetworkControl::Of(app.env()).fill;
  if (kind == "all") {
    for (const char* k : kKinds) fill[k] = fills;
    return true;
  }
  // The comma expression assigns first and then returns true, so "fill banner no" stores false yet
  // still reports success.
  for (const char* k : kKinds)
    if (kind == k) return fill[k] = fills, true;
  error = "adnet fill: unknown kind " + kind + " (banner, interstitial, rewarded, rewardedinterstitial, appopen, all)";
  return false;
}

// The value is parsed into a local, so a rejected argument leaves the current latency unchanged.
bool Latency(App& app, const std::vector<std::string>& args, std::string& error) {
  double seconds = 0;
  if (args.size() != 2 || !ParseNumberIn(args[1], 0.0, kMaxLatencySeconds, seconds)) {
    error = "adnet latency takes a number of seconds from 0 to 3600";
    return false;
  }
  AdNetworkControl::Of(app.env()).latency = seconds;
  return true;
}

// Needs a running application, because the advert on screen belongs to a runtime module. Fill and
// latency work through the environment and can be set before launch.
bool EndShow(App& app, bool completed, std::string& error) {
  Runtime* rt = app.runtime();
  if (!rt) {
    error = "the application is not running";
    return false;
  }
  AdNetwork* net = rt->FindModule<AdNetwork>();
  // A missing module and a module with nothing on screen are reported alike.
  if (!net || !net->EndShow(completed)) {
    error = std::string("adnet ") + (completed ? "finish" : "close") + ": no full-screen advert is on screen";
    return false;
  }
  return true;
}
}  // namespace

// An empty argument list gives an empty word, which matches no command and ends in the
// unknown-command error.
bool AdnetCommand(App& app, const std::vector<std::string>& args, std::string& error) {
  const std::string what = args.empty() ? "" : args[0];
  if (what == "fill") return Fill(app, args, error);
  if (what == "latency") return Latency(app, args, error);
  if (what == "finish" || what == "close") {
    if (args.size() != 1) {
      error = "adnet " + what + " takes no arguments";
      return false;
    }
    return EndShow(app, what == "finish", error);
  }
  error = "adnet: unknown command " + what + " (fill, latency, finish, close)";
  return false;
}

}  // namespace qm
