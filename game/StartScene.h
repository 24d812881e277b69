// The splash scene: counts launches, asks for a rating on the second one, then loads the game.
#pragma once
#include <vector>

#include "engine/core/Runtime.h"

namespace qm {

class StartScene final : public Component {
  QM_COMPONENT(StartScene)
 public:
  Ref<GameObject> starPanel;
  Ref<GameObject> thankyouPanel;
  std::vector<Ref<GameObject>> starImage;
  int startcOUNT = 0;

  void Start() override;
  void LoadNextScene();
  void Stars(int star);
  void CancelRate();
  void OkThanks();
  void OffThanks();
  void callForReview();
  void RateUs();
  void OffStar_Panel();
  void RatePanel();
  void Reflect(Reflector& r) override;
};

}  // namespace qm
