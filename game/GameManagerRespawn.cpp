// Death, respawn and recovery: the rewarded video that pays cash, and the video-advert warnings.
#include "ads/AdmobManager.h"
#include "game/MyGameManager.h"

namespace qm {

void MyGameManager::WatchVideoAdForFreeCash() {
  PlayClick(ClickElec2);
  if (AdmobManager* ads = AdmobManager::instance) ads->ShowRewardBasedVideo();
}

void MyGameManager::RewardForVideoAd() {
  UpdateCashInBank(100);
  Switch(watchAdPanel, false);
  if (AdmobManager* ads = AdmobManager::instance) ads->RequestRewardedVideo();
}

void MyGameManager::Offwarnings() {
  for (auto& o : VideoAdWarnings) Switch(o, false);
}

void MyGameManager::ReflectRespawn(Reflector& r) {
  QM_METHODS(r, WatchVideoAdForFreeCash, RewardForVideoAd, Offwarnings);
}

}  // namespace qm
