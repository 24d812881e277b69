// The analytics library, simulated: an asynchronous check of the library's dependencies that
// answers with a status in a later frame, the data-collection switch (a journal line), and the
// default app handle.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace qm {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdaterequired,
  UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus status);

class AnalyticsApp {
 public:
  explicit AnalyticsApp(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

  // The app handle of the running application.
  static AnalyticsApp* DefaultInstance();
  // Checks (and would repair) what the library needs on the device; `done` runs in a later frame.
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);

 private:
  std::string name_;
};

namespace Analytics {
void SetAnalyticsCollectionEnabled(bool enabled);
}  // namespace Analytics

// The library's state in one run of the application.
class AnalyticsService final : public RuntimeModule {
 public:
  explicit AnalyticsService(Runtime& rt) : rt_(rt), defaultApp_("[DEFAULT]") {}
  static AnalyticsService& Get();

  // What the dependency check reports on this device (tests set it before the check).
  DependencyStatus deviceStatus = DependencyStatus::Available;
  bool collectionEnabled() const { return collectionEnabled_; }

  void BeforeFrame() override;
  bool Busy() const override { return !checks_.empty(); }

  // ---- used by the library's functions
  void QueueCheck(std::function<void(DependencyStatus)> done);
  void SetCollection(bool enabled);
  AnalyticsApp* defaultApp() { return &defaultApp_; }

 private:
  struct Check {
    long long frame;
    std::function<void(DependencyStatus)> done;
  };
  Runtime& rt_;
  AnalyticsApp defaultApp_;
  std::vector<Check> checks_;
  bool collectionEnabled_ = false;
};

}  // namespace qm
