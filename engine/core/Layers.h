// Names of the 32 object layers, shared by physics, queries and inspection.
#pragma once
#include <string>

namespace qm {

namespace LayerNames {
// The name of a layer ("" when unnamed or out of range).
const std::string& Get(int layer);
// The layer of that name, or -1.
int Find(const std::string& name);
void Set(int layer, const std::string& name);
}  // namespace LayerNames

}  // namespace qm
