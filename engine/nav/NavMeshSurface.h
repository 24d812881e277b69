// A component that owns a scene's navigation mesh: the scene hands it the walkable triangles, it
// loads the mesh baked from them ahead of time or builds it, and, while enabled, makes it the one
// NavMesh queries use.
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
  // A file baked ahead of time from `source` and `settings` (NavMeshFile); empty when there is none.
  std::string bakedFile;

  // Builds the mesh from `source`; logs and returns false when that fails (queries then find nothing).
  bool BuildNavMesh();
  // Loads the mesh from `bakedFile` when it was baked from this very input, else builds it, saying
  // in one log line why the file could not be used.
  bool LoadOrBuildNavMesh();
  NavMeshData& data() { return data_; }
  bool fromBakedFile() const { return FromBakedFile; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;

 private:
  void Publish();
  NavMeshData data_;
  int PolygonCount = 0;
  int TriangleCount = 0;
  float BuildMilliseconds = 0;  // building or loading
  bool FromBakedFile = false;
};

}  // namespace qm
