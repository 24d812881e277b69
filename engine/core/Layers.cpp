/*
 * Keeps one table of 32 layer names for the whole process, with some names preset and the rest
 * empty until Set fills them.
 */
#include "engine/core/Layers.h"

#include <array>

namespace qm {

namespace {
// Built at the first call, so it is ready even for code that runs during static initialisation.
std::array<std::string, 32>& Table() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
// Get returns a reference, so an out-of-range layer needs a string that outlives the call.
const std::string kEmpty;
}  // namespace

namespace LayerNames {
const std::string& Get(int layer) { return layer >= 0 && layer < 32 ? Table()[layer] : kEmpty; }
// An empty name is refused because unnamed layers, such as 3, hold empty strings and would match
// it.
int Find(const std::string& name) {
  for (int i = 0; i < 32; ++i)
    if (!name.empty() && Table()[i] == name) return i;
  return -1;
}
void Set(int layer, const std::string& name) {
  if (layer >= 0 && layer < 32) Table()[layer] = name;
}
}  // namespace LayerNames

}  // namespace qm
