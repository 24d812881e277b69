/*
 * Turns the named rules into one array indexed by layer number and hands it to the camera a single
 * time in Awake, so later edits to the rules have no effect by themselves.
 */
#include "actors/LimitRenderDistance.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Layers.h"

namespace qm {

void LimitRenderDistance::Awake() {
  SelfCamera = GetComponent<Camera>();
  if (!SelfCamera) {
    Debug::LogError("LimitRenderDistance was not attached to a camera! (", gameObject()->name, ")");
    return;
  }
  std::array<float, Camera::kLayerCount> distances{};
  for (const LayerRenderLimitData& rule : RenderLimitData) {
    const int layer = LayerMask::NameToLayer(rule.LayerName);
    // Unknown layer names are skipped; of two rules for one layer the later wins.
    if (layer >= 0 && layer < Camera::kLayerCount) distances[static_cast<size_t>(layer)] = rule.RenderDistance;
  }
  SelfCamera->SetLayerCullDistances(distances);
}

void LimitRenderDistance::Reflect(Reflector& r) {
  QM_READONLY(r, SelfCamera);
  QM_FIELDS(r, RenderLimitData);
}

}  // namespace qm
