// Per-layer draw distances for the camera on the same object: each rule gives one object layer its
// own distance instead of the camera's far plane. The rules are applied once, when the component
// is created; layers without a rule keep 0 (the far plane).
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"

namespace qm {

struct LayerRenderLimitData {
  std::string LayerName;
  float RenderDistance = 200;
  void Reflect(Reflector& r) { QM_FIELDS(r, LayerName, RenderDistance); }
};

class LimitRenderDistance final : public Component {
  QM_COMPONENT(LimitRenderDistance)
 public:
  std::vector<LayerRenderLimitData> RenderLimitData;

  void Awake() override;
  void Reflect(Reflector& r) override;

 private:
  Ref<Camera> SelfCamera;
};

}  // namespace qm
