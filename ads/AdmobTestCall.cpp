// The ad test panel's operations, each passed to the ad manager's single instance.
#include "ads/AdmobTestCall.h"

#include "ads/AdmobManager.h"

namespace qm {

namespace {
// Null while no manager is registered. The callers test it first, so a button pressed then does
// nothing.
AdmobManager* Ads() { return AdmobManager::instance; }
}  // namespace

// The false means the advert is only requested. Showing it takes a separate ShowInterstitial()
// call.
void AdmobTestCall::LoadInterstitial() {
  if (Ads()) Ads()->RequestInterstitial(false);
}
void AdmobTestCall::ShowInterstitial() {
  if (Ads()) Ads()->ShowInterstitial();
}
void AdmobTestCall::LoadBanner() {
  if (Ads()) Ads()->RequestBanner();
}
void AdmobTestCall::ShowBanner() {
  if (Ads()) Ads()->ShowBannerAd();
}
void AdmobTestCall::HideBanner() {
  if (Ads()) Ads()->HideBannerAd();
}
void AdmobTestCall::DestroyBanner() {
  if (Ads()) Ads()->DestroyBannerAd();
}
void AdmobTestCall::ShowRewardedVideo() {
  if (Ads()) Ads()->ShowRewardBasedVideo();
}
void AdmobTestCall::LoadRewardedBasedVideo() {
  if (Ads()) Ads()->RequestRewardedVideo();
}
// The one operation that bypasses the manager, so it works without one. The scene name comes from
// the reflected field sceneToLoad.
void AdmobTestCall::SceneLoad() { SceneManager::LoadScene(sceneToLoad); }

void AdmobTestCall::Reflect(Reflector& r) {
  QM_FIELDS(r, sceneToLoad);
  // Registers the operations under their names, so a renamed method must be changed here too.
  QM_METHODS(r, LoadInterstitial, ShowInterstitial, LoadBanner, ShowBanner, HideBanner, DestroyBanner,
              ShowRewardedVideo, LoadRewardedBasedVideo, SceneLoad);
}

}  // namespace qm
