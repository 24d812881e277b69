// What outlives one run of the application: the profile directory, the deployment settings, the
// log and the journal, the device's network, and the host-side state of the engine pieces above
// this folder (the persistent store, the simulated ad network's controls), kept as services.
// The host (the executable, a scenario, a test) owns it; each launch gets a fresh Runtime over it.
#pragma once
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/ProfileDir.h"
#include "engine/core/Settings.h"

namespace qm {

// State that an engine piece keeps for the host across launches. A service is created on first
// use, with the environment, and destroyed with it, the last created first.
class EnvironmentService {
 public:
  virtual ~EnvironmentService() = default;
};

class Environment {
 public:
  // An empty profile directory keeps everything in memory (unit tests). Nothing on disk is read
  // until it is asked for: services open their files on first use, LoadSettings() reads the
  // settings file.
  explicit Environment(std::string profileDir = "");
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  const std::string& profileDir() const { return profileDir_; }
  // Every path inside the profile directory is resolved through this.
  ProfileDir profile() const { return ProfileDir(profileDir_); }
  // Absolute path of a file inside the profile directory.
  std::string ProfilePath(const std::string& relative) const;
  // Reads settings.json again (an application start).
  void LoadSettings();

  // The service of type T (an EnvironmentService constructible from the environment), created on
  // first use.
  template <class T>
  T& Service() {
    for (auto& [type, service] : services_)
      if (type == typeid(T)) return static_cast<T&>(*service);
    services_.emplace_back(typeid(T), std::make_unique<T>(*this));
    return static_cast<T&>(*services_.back().second);
  }

  LogSink log;
  Journal journal{&log};
  Settings settings;
  bool networkReachable = true;

 private:
  std::string profileDir_;
  // Few enough that a list beats a map; declared last, so services go before the log they write to.
  std::vector<std::pair<std::type_index, std::unique_ptr<EnvironmentService>>> services_;
};

}  // namespace qm
