// Layer masks and the names of object layers 0-31. The names are the project-wide table of
// engine/core/Layers.h (the same for every run); scenes name the layers they use (the game's
// "Player" and "Road") with LayerMask::SetLayerName.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/Reflect.h"

namespace qm {

struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}
  constexpr operator int() const { return value; }
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1 << layer)) != 0; }

  // The layer index of a name, or -1 when no layer carries it.
  static int NameToLayer(std::string_view name);
  // The name of a layer, or "" for an unnamed or invalid index.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names are skipped.
  static int GetMask(std::initializer_list<std::string_view> names);
  // Names (or renames, or with "" unnames) a layer. Returns false for an index outside 0-31.
  static bool SetLayerName(int layer, std::string name);
  // Back to the built-in names: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI".
  static void ResetLayerNames();

  void Reflect(Reflector& r) { QM_FIELDS(r, value); }
};

namespace Layers {
inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;
}  // namespace Layers

}  // namespace qm
