// Loading and showing the app-open advert.
#include "engine/packages/AppOpenAdManager.h"

#include "engine/core/Log.h"

namespace qm {

// One app-open advert is kept in stock: a load stores it with its arrival time, showing uses it
// up, and its end starts the next load.
AppOpenAdManager& AppOpenAdManager::Instance() { return Runtime::Current()->GetModule<AppOpenAdManager>(); }

void AppOpenAdManager::LoadAd() {
  AppOpenAd::LoadAd(rt_.env().settings.Get("ad_unit_appopen"), ScreenOrientation::Landscape,
                    AdRequest::Builder().Build(), [this](std::shared_ptr<AppOpenAd> ad, const AdError* error) {
                      if (error) {
                        // A failed load leaves ad_ as it was and does not retry.
                        Debug::Log("App open ad failed to load: " + error->message);
                        return;
                      }
                      Loaded(std::move(ad));
                    });
}

void AppOpenAdManager::Loaded(std::shared_ptr<AppOpenAd> ad) {
  ad_ = std::move(ad);
  loadTime_ = rt_.realTime();
}

bool AppOpenAdManager::IsAdAvailable() const {
  // Age counts from the arrival of the answer, and an advert exactly kMaxAgeSeconds old is already
  // too old.
  return ad_ && ad_->IsLoaded() && rt_.realTime() - loadTime_ < kMaxAgeSeconds;
}

void AppOpenAdManager::ShowAdIfAvailable() {
  if (!IsAdAvailable() || isShowingAd_) return;
  std::shared_ptr<AppOpenAd> ad = ad_;
  // Dismissal and failure to show both lead to Finished, so the showing flag is cleared either
  // way.
  ad->OnAdDidDismissFullScreenContent += [this] { Finished(); };
  ad->OnAdFailedToPresentFullScreenContent += [this](const AdError& error) {
    Debug::Log("App open ad failed to show: " + error.message);
    Finished();
  };
  isShowingAd_ = true;
  ad->Show();
}

void AppOpenAdManager::Finished() {
  // The advert is still raising its event here; the network's queued closure keeps it alive after
  // this release.
  ad_.reset();
  isShowingAd_ = false;
  LoadAd();
}

}  // namespace qm
