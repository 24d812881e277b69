// Renderers: what makes an object visible, and the materials it is drawn with. Headless: the state
// is kept for the game and for inspection. Switching a material reuses the renderer's storage, so
// the game can swap materials in play without allocating.
#pragma once
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace qm {

class Renderer final : public Component {
  QM_COMPONENT(Renderer)
 public:
  const std::vector<const Material*>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::span<const Material* const> materials);
  // The first material (null when there is none).
  const Material* sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  // Replaces the first material (adds it to an empty list).
  void SetSharedMaterial(const Material* m);
  // Replaces the material in slot `index`; false when there is no such slot.
  bool SetSharedMaterial(int index, const Material* m);

  // Drawn: switched on, on an active object.
  bool isVisible() const { return isActiveAndEnabled(); }

  void Reflect(Reflector& r) override;

 private:
  std::vector<const Material*> materials_;
};

}  // namespace qm
