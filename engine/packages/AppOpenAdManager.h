// The app-open advert component of the ad library's platform support: loads one app-open advert
// for the app's unit (setting `ad_unit_appopen`) in landscape, shows it on request only while it is
// loaded, less than four hours old and not already on screen, and loads a fresh one after it has
// been closed or has failed to show.
#pragma once
#include <memory>

#include "engine/packages/AdNetworkFullScreen.h"

namespace qm {

class AppOpenAdManager final : public RuntimeModule {
 public:
  static constexpr double kMaxAgeSeconds = 4 * 3600.0;

  explicit AppOpenAdManager(Runtime& rt) : rt_(rt) {}
  // The component of the running application.
  static AppOpenAdManager& Instance();

  void LoadAd();
  bool IsAdAvailable() const;
  void ShowAdIfAvailable();
  bool isShowingAd() const { return isShowingAd_; }

 private:
  void Loaded(std::shared_ptr<AppOpenAd> ad);
  void Finished();

  Runtime& rt_;
  std::shared_ptr<AppOpenAd> ad_;
  double loadTime_ = 0;  // real time at which ad_ arrived
  bool isShowingAd_ = false;
};

}  // namespace qm
