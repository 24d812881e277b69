// A cross-promotion banner view: shows the image of banner `bannerID` of its screen kind once the
// manager has it ready, takes the new image after every completed fetch, and opens the banner's
// link when pressed (its button calls FncBtnPress).
#pragma once
#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"

namespace qm {

class Kivo_Handler final : public Component {
  QM_COMPONENT(Kivo_Handler)
 public:
  int bannerID = 0;
  bool backscreen_ad = false;
  bool textureSet = false;
  float LastUpdated = 0;
  Ref<RawImage> TextureKivo;

  void Awake() override;
  void Start() override;
  void Update() override;
  void Reflect(Reflector& r) override;

  void LoadTexture();
  void FncBtnPress();

 private:
  bool KindReady() const;
  float KindLastUpdated() const;
  // The manager's last-updated time at which this view was told there is no image for it; it asks
  // again only after the next completed fetch.
  float emptyAnswerAt_ = -1;
};

}  // namespace qm
