// What outlives one run of the application: the profile directory and its store, the deployment
// settings, the log and the journal, and the state of the simulated device (network, ad network).
// The host (the executable, a scenario, a test) owns it; each launch gets a fresh Runtime over it.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/ProfileDir.h"
#include "engine/core/Settings.h"

namespace qm {

class Store;

// Controls of the simulated ad network (scenario `adnet` commands).
struct AdNetworkControl {
  std::map<std::string, bool> fill;  // per kind; absent means filled
  double latency = 0.5;              // seconds of simulated real time before a load answers
  bool Fills(const std::string& kind) const {
    auto it = fill.find(kind);
    return it == fill.end() || it->second;
  }
};

class Environment {
 public:
  static constexpr const char* kStoreFile = "store.db";

  // An empty profile directory keeps everything in memory (unit tests). Nothing on disk is read
  // until it is asked for: the store opens on first use, LoadSettings() reads the settings file.
  explicit Environment(std::string profileDir = "");
  ~Environment();

  const std::string& profileDir() const { return profileDir_; }
  // Every path inside the profile directory is resolved through this.
  ProfileDir profile() const { return ProfileDir(profileDir_); }
  // Absolute path of a file inside the profile directory.
  std::string ProfilePath(const std::string& relative) const;
  // The store, opened (and the profile directory made) on first use.
  Store& store();
  // Closes the store file, as an application start does; the next use opens it again. A store that
  // lives in memory stays.
  void CloseStore();
  void ReopenStore();
  // Reads settings.json again (an application start).
  void LoadSettings();

  LogSink log;
  Journal journal{&log};
  Settings settings;
  bool networkReachable = true;
  AdNetworkControl adnet;

 private:
  std::string profileDir_;
  std::unique_ptr<Store> store_;
};

}  // namespace qm
