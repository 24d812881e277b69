// The simulated analytics library.
#include "engine/packages/Analytics.h"

namespace qm {

// Dependency checks are queued with the frame they were asked in and answered from BeforeFrame in
// a later one, while the collection switch takes effect and is journalled at once. The static
// functions forward to the service module of the current runtime, which holds the queue, the
// switch and the default app.
const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "UnavailableOther";
}

AnalyticsService& AnalyticsService::Get() { return Runtime::Current()->GetModule<AnalyticsService>(); }

// The service owns this object, so callers must not delete it.
AnalyticsApp* AnalyticsApp::DefaultInstance() { return AnalyticsService::Get().defaultApp(); }

void AnalyticsApp::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  AnalyticsService::Get().QueueCheck(std::move(done));
}

namespace Analytics {
void SetAnalyticsCollectionEnabled(bool enabled) { AnalyticsService::Get().SetCollection(enabled); }
}  // namespace Analytics

void AnalyticsService::QueueCheck(std::function<void(DependencyStatus)> done) {
  checks_.push_back({rt_.time().frameCount, std::move(done)});
}

void AnalyticsService::SetCollection(bool enabled) {
  collectionEnabled_ = enabled;
  // A line is written on every call, even when the value does not change.
  rt_.env().journal.Write(JournalEffect::AnalyticsCollection, {enabled ? "on" : "off"});
}

void AnalyticsService::BeforeFrame() {
  if (checks_.empty()) return;
  const long long frame = rt_.time().frameCount;
  std::vector<Check> due;
  for (auto it = checks_.begin(); it != checks_.end();) {
    // A check queued in frame 7 stays during frame 7 and is answered in frame 8.
    if (it->frame < frame) {
      due.push_back(std::move(*it));
      it = checks_.erase(it);
    } else {
      ++it;
    }
  }
  // Due checks have already left checks_, so a callback can queue another without disturbing this
  // loop.
  for (Check& c : due) {
    try {
      // The status is read now, not when the check was queued, so a change made in between is
      // reported.
      if (c.done) c.done(deviceStatus);
    } catch (...) {
      rt_.LogException("the analytics dependency check", nullptr, std::current_exception());
    }
  }
}

}  // namespace qm
