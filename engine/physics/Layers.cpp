// LayerMask over the project-wide layer name table of engine/core/Layers.h.
#include "engine/physics/Layers.h"

#include "engine/core/Layers.h"

namespace qm {

// Turns layer names into indices and bit masks by way of the shared name table, which the naming
// calls here also change for every user of it.
int LayerMask::NameToLayer(std::string_view name) { return name.empty() ? -1 : LayerNames::Find(std::string(name)); }

std::string LayerMask::LayerToName(int layer) { return LayerNames::Get(layer); }

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  // Unknown names give -1, which must not reach the shift; "Default" and "Water" with the built-in
  // names give 1 | 16 = 17.
  for (std::string_view n : names)
    if (int l = NameToLayer(n); l >= 0) mask |= 1 << l;
  return mask;
}

bool LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= 32) return false;
  LayerNames::Set(layer, name);
  return true;
}

void LayerMask::ResetLayerNames() {
  // Clearing all 32 first drops custom names, and leaves index 3 unnamed.
  for (int i = 0; i < 32; ++i) LayerNames::Set(i, "");
  LayerNames::Set(Layers::Default, "Default");
  LayerNames::Set(Layers::TransparentFX, "TransparentFX");
  LayerNames::Set(Layers::IgnoreRaycast, "Ignore Raycast");
  LayerNames::Set(Layers::Water, "Water");
  LayerNames::Set(Layers::UI, "UI");
}

}  // namespace qm
