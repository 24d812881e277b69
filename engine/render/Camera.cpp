/*
 * Decides whether a point is near enough to draw. Draws tests enabled state and culling mask, then
 * asks DrawDistance for the layer's limit. The list keeps kLayerCount entries, so a range-checked
 * layer can index it.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/ReflectProperty.h"
#include "engine/core/Transform.h"

namespace qm {

Camera::Camera() : layerCullDistances_(kLayerCount, 0.0f) {}

void Camera::SetLayerCullDistances(std::span<const float> distances) {
  const size_t n = std::min(distances.size(), static_cast<size_t>(kLayerCount));
  // Cleared first, so after 3 given entries layers 3 to 31 hold 0.
  std::fill(layerCullDistances_.begin(), layerCullDistances_.end(), 0.0f);
  std::copy_n(distances.begin(), n, layerCullDistances_.begin());
}

float Camera::DrawDistance(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return farClipPlane;
  const float own = layerCullDistances_[static_cast<size_t>(layer)];
  // With the far plane at 1000, 200 gives 200; 0, -5 or 1500 gives 1000.
  return own > 0 && own < farClipPlane ? own : farClipPlane;
}

bool Camera::Draws(int layer, Vector3 worldPoint) const {
  // The range test must precede the shift, which is undefined for negative counts or 32.
  if (!isActiveAndEnabled() || layer < 0 || layer >= kLayerCount || !(static_cast<unsigned>(cullingMask) & (1u << layer))) return false;
  const float d = DrawDistance(layer);
  return (worldPoint - transform()->position()).sqrMagnitude() <= d * d;
}

void Camera::Reflect(Reflector& r) {
  ReflectEnabled(r, *this);
  QM_FIELDS(r, fieldOfView, nearClipPlane, farClipPlane, cullingMask, depth);
  // Through the setter, entry by entry or whole: the list keeps its 32 entries.
  QM_PROPERTIES(r, (layerCullDistances, SetLayerCullDistances));
}

}  // namespace qm
