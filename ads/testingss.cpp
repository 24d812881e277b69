// The analytics start-up.
#include "ads/testingss.h"

#include "engine/core/Log.h"

namespace qm {

void testingss::Start() {
  // The check answers through a callback that may come after this component is gone. The Ref then
  // yields null and the answer is dropped, where a captured this would dangle.
  Ref<testingss> self(this);
  AnalyticsApp::CheckAndFixDependenciesAsync([self](DependencyStatus status) {
    if (testingss* t = self.get()) t->DependenciesChecked(status);
  });
}

void testingss::DependenciesChecked(DependencyStatus status) {
  Debug::Log("asadddddddddddddddddddddddddddd");
  Analytics::SetAnalyticsCollectionEnabled(true);
  if (status != DependencyStatus::Available) {
    Debug::LogError(std::string("Could not resolve all analytics dependencies: ") + DependencyStatusName(status));
    return;
  }
  app = AnalyticsApp::DefaultInstance();
}

void testingss::Reflect(Reflector& r) { QM_READONLY_NAMED(r, "app", AppName); }

// Gives the text "null" until the check has reported Available and app is set.
std::string testingss::AppName() const { return app ? app->Name() : "null"; }

}  // namespace qm
