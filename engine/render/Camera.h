// Cameras: what a view draws and how far. Each of the 32 object layers may have its own draw
// distance; 0 means the camera's far clip plane. Headless: the settings are kept for the game, for
// inspection and for the visibility test below.
#pragma once
#include <span>
#include <vector>

#include "engine/core/Component.h"

namespace qm {

class Camera final : public Component {
  QM_COMPONENT(Camera)
 public:
  static constexpr int kLayerCount = 32;

  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  int cullingMask = ~0;
  int depth = 0;

  Camera();
  // The per-layer draw distances, one per layer number.
  const std::vector<float>& layerCullDistances() const { return layerCullDistances_; }
  // Takes the first 32 entries; layers beyond the given ones are set to 0.
  void SetLayerCullDistances(std::span<const float> distances);
  // How far objects on `layer` are drawn: its own distance, or the far plane when that is 0 or
  // beyond the far plane.
  float DrawDistance(int layer) const;
  // Whether an object on `layer` at `worldPoint` is within this camera's draw distance.
  bool Draws(int layer, Vector3 worldPoint) const;

  void Reflect(Reflector& r) override;

 private:
  std::vector<float> layerCullDistances_;
};

}  // namespace qm
