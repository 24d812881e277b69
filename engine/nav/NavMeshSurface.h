// A component that owns a scene's navigation mesh: the scene hands it the walkable triangles, it
// builds the mesh and, while enabled, makes it the one NavMesh queries use.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/nav/NavMeshData.h"

namespace qm {

class NavMeshSurface final : public Component {
  QM_COMPONENT(NavMeshSurface)
 public:
  NavMeshBuildSettings settings;
  NavMeshBuildSource source;  // the walkable triangles (kept, so the mesh can be rebuilt)

  // Builds the mesh from `source`; logs and returns false when that fails (queries then find nothing).
  bool BuildNavMesh();
  NavMeshData& data() { return data_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;

 private:
  void Publish();
  NavMeshData data_;
  int PolygonCount = 0;
  int TriangleCount = 0;
  float BuildMilliseconds = 0;
};

}  // namespace qm
