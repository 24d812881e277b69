/*
 * Edits a renderer's list of material pointers and turns it into text and back for reflection.
 * Reflect() gives the list out through MaterialNames() and takes it in through ParseMaterials(),
 * which gets each named material from the shared table. The list does not own its materials, and a
 * null entry is a slot that keeps its place.
 */
#include "engine/render/Renderer.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ReflectProperty.h"

namespace qm {

namespace {

std::string MaterialNames(const std::vector<const Material*>& materials) {
  std::string names;
  for (const Material* m : materials) {
    if (!names.empty()) names += ',';
    names += m ? m->name : "null";
  }
  return names;
}

// Names separated by commas ("-" or nothing for none); a name no material carries is made.
std::vector<const Material*> ParseMaterials(const std::string& text) {
  std::vector<const Material*> out;
  if (text.empty() || text == "-") return out;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // At the last name `comma` is npos and the count runs past the end, which substr cuts to the
    // text: "a,null" gives "a", then from 2 "null", an empty slot.
    std::string name = text.substr(start, comma - start);
    out.push_back(name == "null" ? nullptr : Material::Get(name));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

void Renderer::SetSharedMaterials(std::span<const Material* const> materials) {
  // assign() reuses the vector's storage, so a list that fits the present capacity is copied
  // without allocating.
  materials_.assign(materials.begin(), materials.end());
}

void Renderer::SetSharedMaterial(const Material* m) {
  if (materials_.empty()) materials_.push_back(m);
  else materials_[0] = m;
}

bool Renderer::SetSharedMaterial(int index, const Material* m) {
  if (index < 0 || static_cast<size_t>(index) >= materials_.size()) {
    Debug::LogWarning("Renderer on " + gameObject()->name + " has no material slot " + std::to_string(index));
    return false;
  }
  materials_[static_cast<size_t>(index)] = m;
  return true;
}

void Renderer::Reflect(Reflector& r) {
  ReflectEnabled(r, *this);
  ReflectProperty<std::string>(
      r, "materials", [&] { return MaterialNames(materials_); },
      [&](const std::string& text) {
        auto parsed = ParseMaterials(text);
        SetSharedMaterials(parsed);
      });
}

}  // namespace qm
