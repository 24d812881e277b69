/*
 * Keeps one table of materials by name, which Get() fills on demand and Find() only reads.
 */
#include "engine/render/Material.h"

#include <map>
#include <memory>

namespace qm {

namespace {
std::map<std::string, std::unique_ptr<Material>, std::less<>>& Materials() {
  static std::map<std::string, std::unique_ptr<Material>, std::less<>> materials;
  return materials;
}
}  // namespace

const Material* Material::Get(const std::string& name, Color color) {
  auto& slot = Materials()[name];
  // A slot already filled is returned as it is, so `color` counts only in the call that makes the
  // material.
  if (!slot) slot = std::make_unique<Material>(Material{name, color});
  return slot.get();
}

const Material* Material::Find(const std::string& name) {
  auto it = Materials().find(name);
  return it == Materials().end() ? nullptr : it->second.get();
}

}  // namespace qm
