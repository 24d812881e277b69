// Mesh collider settings.
#include "engine/physics/MeshCollider.h"

namespace qm {

void MeshCollider::SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh) {
  mesh_ = std::move(mesh);
  ShapeChanged();
}

void MeshCollider::Reflect(Reflector& r) { QM_READONLY(r, triangleCount); }

int MeshCollider::triangleCount() const { return mesh_ ? static_cast<int>(mesh_->triangles.size() / 3) : 0; }

}  // namespace qm
