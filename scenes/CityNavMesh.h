// The city's navigation mesh: what it is built from (the walkable tops of the planned boxes), how
// (the build settings), and where the build put the mesh baked from that input, which the game
// scene loads instead of building the mesh when its digest still matches.
#pragma once
#include <string>

#include "engine/nav/NavMeshBuildSource.h"
#include "scenes/CityLayout.h"

namespace qm {

namespace City {

// The walkable top of every box of the plan, in plan order (the boxes, then each volume's solids),
// each in its navigation area.
void AddWalkableGeometry(const Plan& plan, NavMeshBuildSource& source);
NavMeshBuildSettings NavMeshSettings();
// The baked mesh in the build tree; empty in a build that bakes none.
std::string BakedNavMeshFile();

}  // namespace City

}  // namespace qm
