#include "scenes/CityNavMesh.h"

#ifndef QM_NAVMESH_FILE
#define QM_NAVMESH_FILE ""
#endif

namespace qm {

namespace {
void AddTop(const City::Box& b, NavMeshBuildSource& source) {
  const int area = City::NavArea(b.part);
  if (area >= 0) source.AddBoxTop(b.center, b.size, b.rotation, area);
}
}  // namespace

void City::AddWalkableGeometry(const Plan& plan, NavMeshBuildSource& source) {
  for (const Box& b : plan.boxes) AddTop(b, source);
  for (const Volume& v : plan.volumes)
    for (const Box& s : v.solids) AddTop(s, source);
}

// The engine's defaults: an agent half a metre wide and two metres tall, on 0.4 m cells.
NavMeshBuildSettings City::NavMeshSettings() { return NavMeshBuildSettings{}; }

std::string City::BakedNavMeshFile() { return QM_NAVMESH_FILE; }

}  // namespace qm
