// Loads or builds the scene's navigation mesh and publishes it to the navigation queries.
#include "engine/nav/NavMeshSurface.h"

#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshFile.h"

namespace qm {

namespace {
float MillisecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

bool NavMeshSurface::BuildNavMesh() {
  auto t0 = std::chrono::steady_clock::now();
  TriangleCount = source.triangleCount();
  FromBakedFile = false;
  std::string error;
  bool ok = data_.Build(source, settings, error);
  // The time and polygon count are taken before the result is checked, so after a failed build
  // they describe that attempt and not the mesh before it.
  BuildMilliseconds = MillisecondsSince(t0);
  PolygonCount = data_.polygonCount();
  if (!ok) {
    Debug::LogError("NavMeshSurface " + name() + ": navigation mesh not built: " + error);
    return false;
  }
  Publish();
  return true;
}

bool NavMeshSurface::LoadOrBuildNavMesh() {
  if (bakedFile.empty()) return BuildNavMesh();
  auto t0 = std::chrono::steady_clock::now();
  std::string detail;
  NavMeshFileStatus status =
      NavMeshFile::Load(bakedFile, NavMeshFile::Digest(source, settings), settings, data_, detail);
  if (status != NavMeshFileStatus::Loaded) {
    Debug::LogWarning("NavMeshSurface " + name() + ": the baked navigation mesh " + bakedFile + " is " +
                      NavMeshFileStatusName(status) + (detail.empty() ? "" : " (" + detail + ")") +
                      "; building the mesh instead");
    // BuildNavMesh starts its own clock and resets FromBakedFile, so BuildMilliseconds then covers
    // the build alone, without the failed load.
    return BuildNavMesh();
  }
  TriangleCount = source.triangleCount();
  PolygonCount = data_.polygonCount();
  FromBakedFile = true;
  BuildMilliseconds = MillisecondsSince(t0);
  Publish();
  return true;
}

// Reached both after a build or load and from OnEnable, since either can come last: a mesh made
// while the component is disabled is published on enabling, and enabling without a mesh publishes
// nothing.
void NavMeshSurface::Publish() {
  if (data_.built() && isActiveAndEnabled())
    if (Runtime* rt = Runtime::Current()) rt->GetModule<NavMeshModule>().SetActive(&data_);
}

void NavMeshSurface::OnEnable() { Publish(); }

// The module was given the address of data_, a member of this component, so that pointer has to be
// withdrawn before the component goes away. Without a runtime or a navigation module there is
// nothing to withdraw.
void NavMeshSurface::OnDisable() {
  if (Runtime* rt = Runtime::Current())
    if (auto* m = rt->FindModule<NavMeshModule>()) m->Release(&data_);
}

// Repeats the release so that data_ is withdrawn even if OnDisable did not run first.
void NavMeshSurface::OnDestroy() { OnDisable(); }

void NavMeshSurface::Reflect(Reflector& r) {
  QM_READONLY(r, PolygonCount, TriangleCount, BuildMilliseconds);
  r.ReadOnly("BakedFile", bakedFile);
  QM_READONLY(r, FromBakedFile);
  QM_METHODS(r, BuildNavMesh, LoadOrBuildNavMesh);
}

}  // namespace qm
