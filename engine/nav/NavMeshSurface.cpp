// Builds the scene's navigation mesh and publishes it to the navigation queries.
#include "engine/nav/NavMeshSurface.h"

#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"

namespace qm {

bool NavMeshSurface::BuildNavMesh() {
  auto t0 = std::chrono::steady_clock::now();
  TriangleCount = source.triangleCount();
  std::string error;
  bool ok = data_.Build(source, settings, error);
  BuildMilliseconds = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
  PolygonCount = data_.polygonCount();
  if (!ok) {
    Debug::LogError("NavMeshSurface " + name() + ": navigation mesh not built: " + error);
    return false;
  }
  Publish();
  return true;
}

void NavMeshSurface::Publish() {
  if (data_.built() && isActiveAndEnabled())
    if (Runtime* rt = Runtime::Current()) rt->GetModule<NavMeshModule>().SetActive(&data_);
}

void NavMeshSurface::OnEnable() { Publish(); }

void NavMeshSurface::OnDisable() {
  if (Runtime* rt = Runtime::Current())
    if (auto* m = rt->FindModule<NavMeshModule>()) m->Release(&data_);
}

void NavMeshSurface::OnDestroy() { OnDisable(); }

void NavMeshSurface::Reflect(Reflector& r) {
  QM_READONLY(r, PolygonCount, TriangleCount, BuildMilliseconds);
  QM_METHODS(r, BuildNavMesh);
}

}  // namespace qm
