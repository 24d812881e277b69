#include "ads/AdmobManager.h"

namespace qm {

AdmobManager* AdmobManager::instance = nullptr;

void AdmobManager::Awake() { instance = this; }
void AdmobManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}
void AdmobManager::RequestInterstitial(bool) {}
void AdmobManager::ShowInterstitial() {}
void AdmobManager::ShowRewardBasedVideo() {}
void AdmobManager::RequestRewardedVideo() {}
void AdmobManager::Reflect(Reflector& r) { r.ReadOnly("instance", instance); }

}  // namespace qm
