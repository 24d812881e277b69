// Scenario commands whose subsystems keep their runner code in files of their own.
#pragma once
#include <string>
#include <vector>

namespace qm {

class App;

// `adnet fill KIND yes|no`, `adnet latency SECONDS`, `adnet finish`, `adnet close`.
// `args` excludes the word "adnet". Returns false with `error` set when the command cannot run.
bool AdnetCommand(App& app, const std::vector<std::string>& args, std::string& error);

// `snapshot FILE`: a top-down PNG of the world.
bool SnapshotCommand(App& app, const std::string& file, std::string& error);

}  // namespace qm
