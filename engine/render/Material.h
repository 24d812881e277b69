// Materials: named surface assets that renderers refer to. A material is created once per name and
// lives for the whole program, so references to it never dangle.
#pragma once
#include <string>

#include "engine/core/Color.h"

namespace qm {

struct Material {
  std::string name;
  Color color = Color::white();
  // The program-wide material of that name, created on first use with `color`.
  static const Material* Get(const std::string& name, Color color = Color::white());
  // The material of that name if one was made, else null.
  static const Material* Find(const std::string& name);
};

}  // namespace qm
