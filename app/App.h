// The application as a host sees it: one profile, and a fresh runtime for every launch.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Environment.h"
#include "engine/core/Runtime.h"

namespace qm {

struct AppOptions {
  std::string profileDir;  // empty: in memory
  uint64_t seed = 1;
  int fps = 60;
  std::map<std::string, std::string> settings;  // --set KEY=VALUE
  bool echoLog = false;
};

class App {
 public:
  explicit App(AppOptions options);
  ~App();

  Environment& env() { return *env_; }
  Runtime* runtime() { return running() ? runtime_.get() : nullptr; }
  bool running() const { return runtime_ && !runtime_->quitRequested(); }
  const AppOptions& options() const { return options_; }

  // Starts the application on its splash scene and runs its first frame; a running one ends first.
  void Launch();
  // Ends the application (closing it; the profile stays).
  void End();
  // Runs one frame; false when the application is not running.
  bool Frame();

 private:
  AppOptions options_;
  std::unique_ptr<Environment> env_;
  std::unique_ptr<Runtime> runtime_;
};

// Removes what the game keeps in a profile (store, settings, banner cache) and nothing else.
void ClearProfile(const std::string& dir);

// The default profile directory: $XDG_DATA_HOME/quellmarsh, else ~/.local/share/quellmarsh.
std::string DefaultProfileDir();

}  // namespace qm
