// The city's traffic lanes: two lanes each way on every street segment, and the lanes that cross
// each intersection (straight on, and turns) linking the streets' lane ends together.
#pragma once
#include <functional>
#include <span>
#include <string>

#include "engine/packages/LaneNetwork.h"

namespace qm {

namespace City {

// Lane ids within a street segment, for a segment running from its lower street line to its higher
// one (west to east, or south to north): forward lanes 0 (inner) and 1 (outer), backward lanes 2
// (inner) and 3 (outer).
inline constexpr int kForwardInner = 0, kForwardOuter = 1, kBackwardInner = 2, kBackwardOuter = 3;

// Fills `network` (cleared first). `roadObject` finds a road's scene object by name (may be null).
void BuildLanes(LaneNetwork& network, const std::function<GameObject*(const std::string&)>& roadObject);
// The same lanes for a square grid of streets at `streetLines` (both ways), for larger test maps.
void BuildGridLanes(LaneNetwork& network, const std::function<GameObject*(const std::string&)>& roadObject,
                    std::span<const float> streetLines);

}  // namespace City

}  // namespace qm
