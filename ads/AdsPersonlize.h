// The consent panel: asks once whether adverts may be personalised and stores the answer ("npa")
// that the ad manager sends with its requests from its next start.
#pragma once
#include "engine/core/Runtime.h"

namespace qm {

class AdsPersonlize final : public Component {
  QM_COMPONENT(AdsPersonlize)
 public:
  bool IsThisZarnok = false;
  Ref<GameObject> AdPanel;
  Ref<GameObject> Personlisedbar;
  Ref<GameObject> Unpersonlisedbar;
  Ref<GameObject> AcceptText;
  Ref<GameObject> DeclineText;
  Ref<GameObject> settingBar;
  int npaTempValue = 1;  // 0 = personalised, 1 = non-personalised

  void PersonalisedadsSet();
  void UnPersonalisedadsSet();
  void Manage();
  void Continue();
  void OnClickPrivacyPolicy();

  // The privacy page the panel opens: the maker's, or the sister brand's.
  static std::string PrivacyPageUrl(bool maker);

  void Start() override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
