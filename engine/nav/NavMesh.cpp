// Static navigation queries forwarded to the running scene's mesh.
#include "engine/nav/NavMesh.h"

namespace qm {

// Each static query looks up the current runtime, its NavMeshModule and that module's mesh afresh,
// then hands the call on. A null at any step makes the query return false.
NavMeshData* NavMesh::active() {
  Runtime* rt = Runtime::Current();
  NavMeshModule* m = rt ? rt->FindModule<NavMeshModule>() : nullptr;
  return m ? m->active() : nullptr;
}

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  if (NavMeshData* d = active()) return d->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
  // Resetting the hit keeps a reused struct from carrying an earlier result.
  hit = NavMeshHit{};
  return false;
}

bool NavMesh::FindClosestEdge(Vector3 sourcePosition, NavMeshHit& hit, int areaMask) {
  if (NavMeshData* d = active()) return d->FindClosestEdge(sourcePosition, hit, areaMask);
  hit = NavMeshHit{};
  return false;
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
  if (NavMeshData* d = active()) return d->CalculatePath(sourcePosition, targetPosition, areaMask, path);
  // Likewise, old corners must not outlive a failed query.
  path.ClearCorners();
  return false;
}

}  // namespace qm
