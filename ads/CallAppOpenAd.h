// Loads the app-open advert at start and offers it whenever the app comes back from the background.
#pragma once
#include "engine/core/Runtime.h"

namespace qm {

class CallAppOpenAd final : public Component {
  QM_COMPONENT(CallAppOpenAd)
 public:
  void Start() override;
  void OnApplicationPause(bool paused) override;
};

}  // namespace qm
