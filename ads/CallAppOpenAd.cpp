// Asks the app-open component to load at start and to show on resume.
#include "ads/CallAppOpenAd.h"

#include "engine/packages/AppOpenAdManager.h"

namespace qm {

void CallAppOpenAd::Start() { AppOpenAdManager::Instance().LoadAd(); }

void CallAppOpenAd::OnApplicationPause(bool paused) {
  if (!paused) AppOpenAdManager::Instance().ShowAdIfAvailable();
}

}  // namespace qm
