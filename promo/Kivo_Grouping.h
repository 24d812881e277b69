// One screen of the main banner feed while a main fetch groups its slots: the screen number and one
// entry per eligible candidate (the last character of its "slotid"; only their number is used).
#pragma once
#include <string>
#include <vector>

namespace qm {

struct Kivo_Grouping {
  int ScreenID = 0;
  std::vector<std::string> SlotIDs;
};

}  // namespace qm
