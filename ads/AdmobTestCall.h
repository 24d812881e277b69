// The ad test panel: buttons that drive the ad manager by hand, and one that loads a scene.
#pragma once
#include <string>

#include "engine/core/Runtime.h"

namespace qm {

class AdmobTestCall final : public Component {
  QM_COMPONENT(AdmobTestCall)
 public:
  std::string sceneToLoad;

  void LoadInterstitial();
  void ShowInterstitial();
  void LoadBanner();
  void ShowBanner();
  void HideBanner();
  void DestroyBanner();
  void ShowRewardedVideo();
  void LoadRewardedBasedVideo();
  void SceneLoad();

  void Reflect(Reflector& r) override;
};

}  // namespace qm
