// The ad manager: banners, interstitials, rewarded videos and rewarded interstitials over the ad
// network's client library.
#pragma once
#include "engine/core/Runtime.h"

namespace qm {

class AdmobManager final : public Component {
  QM_COMPONENT(AdmobManager)
 public:
  static AdmobManager* instance;

  void RequestInterstitial(bool showInstantly);
  void ShowInterstitial();
  void ShowRewardBasedVideo();
  void RequestRewardedVideo();

  void Awake() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
