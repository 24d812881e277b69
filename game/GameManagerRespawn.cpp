// Death, respawn and recovery: the rewarded-video cash.
#include "game/MyGameManager.h"

namespace qm {

void MyGameManager::WatchVideoAdForFreeCash() { PlayClick(ClickElec2); }
void MyGameManager::RewardForVideoAd() {}
void MyGameManager::Offwarnings() {
  for (auto& o : VideoAdWarnings) Switch(o, false);
}

void MyGameManager::ReflectRespawn(Reflector& r) {
  r.Method("WatchVideoAdForFreeCash", this, &MyGameManager::WatchVideoAdForFreeCash);
  r.Method("RewardForVideoAd", this, &MyGameManager::RewardForVideoAd);
  r.Method("Offwarnings", this, &MyGameManager::Offwarnings);
}

}  // namespace qm
