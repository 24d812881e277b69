// What outlives one run of the application: the profile directory and its store, the deployment
// settings, the log and the journal, and the state of the simulated device (network, ad network).
// The host (the executable, a scenario, a test) owns it; each launch gets a fresh Runtime over it.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/Journal.h"
#include "engine/core/Log.h"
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
  // An empty profile directory keeps everything in memory (unit tests).
  explicit Environment(std::string profileDir = "");
  ~Environment();

  const std::string& profileDir() const { return profileDir_; }
  // Absolute path of a file inside the profile directory.
  std::string ProfilePath(const std::string& relative) const;
  Store& store() { return *store_; }
  void ReopenStore();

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
