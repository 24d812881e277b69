// Mesh collider settings.
#include "engine/physics/MeshCollider.h"

#include <algorithm>

namespace qm {

// Holds a shared mesh and derives its triangle count and centre from the vectors on every call, so
// both follow later edits to the mesh.
void MeshCollider::SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh) {
  mesh_ = std::move(mesh);
  ShapeChanged();
}

void MeshCollider::Reflect(Reflector& r) { QM_READONLY(r, triangleCount, center); }

int MeshCollider::triangleCount() const { return mesh_ ? static_cast<int>(mesh_->triangles.size() / 3) : 0; }

Vector3 MeshCollider::center() const {
  if (!mesh_ || mesh_->vertices.empty()) return Vector3::zero();
  // Starting from a real vertex keeps the origin out of the bounds: x values 4, 4 and 10 give 7,
  // not 5.
  Vector3 lo = mesh_->vertices.front(), hi = lo;
  for (const Vector3& v : mesh_->vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  return (lo + hi) * 0.5f;
}

}  // namespace qm
