// The cross-promotion manager: fetches the banner feed, chooses the banners of each screen and
// loads their images through the cache.
#pragma once
#include "engine/core/Runtime.h"

namespace qm {

class Kivo_Manager final : public Component {
  QM_COMPONENT(Kivo_Manager)
 public:
  static Kivo_Manager* Instance;

  void ResetMainBanners();

  void Awake() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
