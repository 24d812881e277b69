// A triangle-mesh collider for static geometry (roads, ramps, terrain). Several colliders may
// share one mesh. On a non-kinematic body the mesh is ignored with an error line: moving
// triangle soups do not collide reliably.
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "engine/physics/Collider.h"

namespace qm {

namespace physics_detail {
struct MeshCache;
struct Impl;
}

// Vertices in the object's local space and three vertex indices per triangle.
struct CollisionMesh {
  std::string name;
  std::vector<Vector3> vertices;
  std::vector<int> triangles;

  CollisionMesh();
  ~CollisionMesh();
  // Call after editing the vectors: colliders that take the mesh from then on use the new data.
  void MarkChanged();
  // A flat rectangle in the x-z plane (y = 0), centred at the origin, with its face up.
  static std::shared_ptr<CollisionMesh> Quad(float sizeX, float sizeZ);
  // The surface of an axis-aligned box (handy for tests and blocky props).
  static std::shared_ptr<CollisionMesh> Box(Vector3 size);

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::Impl;
  mutable std::shared_ptr<physics_detail::MeshCache> cache_;  // built on first use; colliders keep theirs
};

class MeshCollider final : public Collider {
  QM_COMPONENT(MeshCollider)
 public:
  const std::shared_ptr<const CollisionMesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<const CollisionMesh> mesh);
  int triangleCount() const;
  // The middle of the mesh's bounds, in the object's local space (zero without a mesh).
  Vector3 center() const;
  ColliderShape shapeKind() const override { return ColliderShape::Mesh; }
  void Reflect(Reflector& r) override;

 private:
  std::shared_ptr<const CollisionMesh> mesh_;
};

}  // namespace qm
