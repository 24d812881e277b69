// Internal: ray and sphere casts against one collider.
#pragma once
#include "engine/physics/PhysicsInternal.h"

namespace qm::physics_detail {

struct CastHit {
  float t = 0;        // fraction of the cast segment
  btVector3 normal;   // world, facing the cast
  btVector3 point;    // world, on the collider's surface
  int triangle = -1;
};

// A ray (radius 0) or a sphere swept from `from` to `to`; only hits at fractions up to tmax count.
bool CastCollider(const ColliderRec& rec, const btVector3& from, const btVector3& to, float radius, float tmax,
                  CastHit& hit);
bool MeshTouchesSphere(const ColliderRec& rec, const btVector3& centre, float radius);
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c);

// Visits the collision objects whose bounds (grown by `grow`) the segment from-to crosses before
// the fraction `tmax` reaches, nearest first; `visit(object)` may lower tmax.
}  // namespace qm::physics_detail
