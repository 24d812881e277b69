// Bullet shapes from collider settings, collision meshes, and the small geometry the queries need.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/SphereCollider.h"

namespace qm::physics_detail {

namespace {

// Turns collider settings into Bullet shapes and answers small geometric questions about them.
// BuildShape picks a primitive builder or the mesh path by collider kind, and hands back the
// shape, its volume and its scaled centre. Mesh shapes are built once per CollisionMesh and shared
// through its cache_, so a caller that keeps such a shape must also keep the cache alive. The
// other helpers work on built ColliderRecs: they find the world pose, undo the bounds padding,
// find nearest points and map a Bullet hit back to its collider.
constexpr float kMinSize = 1e-4f;

// A negative scale mirrors an object, but a shape's size must stay positive, so the builders take
// magnitudes.
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxOf(Vector3 v) { return std::max(v.x, std::max(v.y, v.z)); }
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Bullet's compound algorithm drops a child's contact manifold as soon as the child's bounds stop
// overlapping the other shape's, ignoring the distance at which contacts are kept. With exact
// bounds, a body resting flush on a surface (a level box on a floor) that rises by a hair, as float
// noise does, loses its contact for a step, falls and lands again. So the bounds of our primitives
// reach kShapeBoundsPad beyond them, as the broadphase's do.
void Pad(btVector3& lo, btVector3& hi) {
  const btVector3 pad(kShapeBoundsPad, kShapeBoundsPad, kShapeBoundsPad);
  lo -= pad;
  hi += pad;
}

// Shape::getAabb is called by its qualified name, which avoids virtual dispatch and so does not
// recurse into this override.
template <class Shape>
class Padded final : public Shape {
 public:
  using Shape::Shape;
  void getAabb(const btTransform& t, btVector3& lo, btVector3& hi) const override {
    Shape::getAabb(t, lo, hi);
    Pad(lo, hi);
  }
};

class PaddedBox final : public btBoxShape {
 public:
  using btBoxShape::btBoxShape;
  void getAabb(const btTransform& t, btVector3& lo, btVector3& hi) const override {
    btBoxShape::getAabb(t, lo, hi);
    Pad(lo, hi);
  }
  // Bullet's inline version leaves the plane unset for an index beyond the six faces, which the
  // compiler warns about once a class of ours makes it emit that version.
  void getPlane(btVector3& normal, btVector3& support, int i) const override {
    // Zeroed first, so an index beyond the faces gives a zero normal instead of stray memory.
    btVector4 plane(0, 0, 0, 0);
    getPlaneEquation(plane, i);
    normal = btVector3(plane.getX(), plane.getY(), plane.getZ());
    support = localGetSupportingVertex(-normal);
  }
};

std::unique_ptr<btCollisionShape> BoxShape(const BoxCollider& b, Vector3 scale, float& volume) {
  Vector3 h = Abs(Vector3::Scale(b.size(), scale)) * 0.5f;
  // A flat or zero-sized box still gets half extents of at least kMinSize, so no axis degenerates.
  h = {std::max(h.x, kMinSize), std::max(h.y, kMinSize), std::max(h.z, kMinSize)};
  auto shape = std::make_unique<PaddedBox>(btVector3(h.x, h.y, h.z));
  // The margin lies inside the box, so changing it keeps the outer size. It is capped at a fifth
  // of the thinnest half extent: half extents (0.5, 0.5, 0.05) give 0.01, while a thinnest half
  // extent of 0.2 or more gives the full 0.04.
  shape->setMargin(std::min(0.04f, 0.2f * std::min(h.x, std::min(h.y, h.z))));
  volume = 8.0f * h.x * h.y * h.z;
  return shape;
}

std::unique_ptr<btCollisionShape> SphereShape(const SphereCollider& s, Vector3 scale, float& volume) {
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 under scale (1, -3, 2) becomes
  // 1.5.
  float r = std::max(std::fabs(s.radius()) * MaxOf(Abs(scale)), kMinSize);
  volume = 4.0f / 3.0f * Mathf::PI * r * r * r;
  return std::make_unique<Padded<btSphereShape>>(r);
}

std::unique_ptr<btCollisionShape> CapsuleShape(const CapsuleCollider& c, Vector3 scale, float& volume) {
  int axis = Mathf::Clamp(c.direction(), 0, 2);
  Vector3 s = Abs(scale);
  // The radius follows the larger of the two axes across the capsule, the height only the axis
  // along it.
  float radialScale = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
  float r = std::max(std::fabs(c.radius()) * radialScale, kMinSize);
  // The height includes both caps, so it is raised to at least one diameter; a shorter capsule
  // becomes a sphere and cyl never goes negative. Bullet wants only the length between the cap
  // centres: radius 0.5 and height 2 along y under scale (1, 2, 1) give h = 4 and cyl = 3.
  float h = std::max(std::fabs(c.height()) * s[axis], 2.0f * r);
  float cyl = h - 2.0f * r;
  volume = Mathf::PI * r * r * cyl + 4.0f / 3.0f * Mathf::PI * r * r * r;
  if (axis == 0) return std::make_unique<Padded<btCapsuleShapeX>>(r, cyl);
  if (axis == 2) return std::make_unique<Padded<btCapsuleShapeZ>>(r, cyl);
  return std::make_unique<Padded<btCapsuleShape>>(r, cyl);
}

}  // namespace

// Returns a shape owned by the mesh's cache, or null after logging an error. Edits to a cached
// mesh have no effect until MarkChanged. A rejected mesh leaves cache_ empty, so the next call
// checks it again.
btBvhTriangleMeshShape* Impl::MeshShapeFor(const CollisionMesh& mesh) {
  if (mesh.cache_) return mesh.cache_->shape.get();
  const size_t nv = mesh.vertices.size(), ni = mesh.triangles.size();
  if (nv == 0 || ni < 3 || ni % 3 != 0) {
    Debug::LogError("Collision mesh '" + mesh.name + "' has no triangles or a partial one; it is ignored");
    return nullptr;
  }
  auto cache = std::make_shared<MeshCache>();
  cache->btVertices.reserve(nv);
  for (Vector3 v : mesh.vertices) {
    // One NaN or infinite coordinate would spoil the bounds from which the triangle tree is built.
    if (!Finite(v)) {
      Debug::LogError("Collision mesh '" + mesh.name + "' has a vertex that is not a finite number; it is ignored");
      return nullptr;
    }
    cache->btVertices.push_back(ToBt(v));
  }
  cache->btIndices.reserve(ni);
  for (size_t i = 0; i < ni; i += 3) {
    int a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
    if (a < 0 || b < 0 || c < 0 || size_t(a) >= nv || size_t(b) >= nv || size_t(c) >= nv) {
      Debug::LogError("Collision mesh '" + mesh.name + "' has a triangle index out of range; it is ignored");
      return nullptr;
    }
    // Mirroring z turns the winding; swapping two corners keeps the faces facing the same way.
    cache->btIndices.insert(cache->btIndices.end(), {a, c, b});
  }
  // Bullet keeps pointers into btVertices and btIndices rather than copying them, so neither
  // vector may grow or move its storage from here on. The shape in turn points to arrays, which is
  // why all of them live together in the cache.
  cache->arrays = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(ni / 3), cache->btIndices.data(), static_cast<int>(3 * sizeof(int)), static_cast<int>(nv),
      cache->btVertices[0].m_floats, static_cast<int>(sizeof(btVector3)));
  cache->shape = std::make_unique<btBvhTriangleMeshShape>(cache->arrays.get(), true, true);
  mesh.cache_ = cache;
  return cache->shape.get();
}

// Returns null when there is nothing to build: a wheel, a mesh collider without a mesh, or a
// rejected mesh. Volume stays 0 in those cases and for meshes too. The centre keeps the sign of
// the scale although sizes drop it: centre (1, 0, 0) under scale (-2, 1, 1) lands at (-2, 0, 0).
std::unique_ptr<btCollisionShape> BuildShape(Collider& c, Vector3 scale, float& volume, Vector3& centre) {
  volume = 0;
  centre = Vector3::zero();
  switch (c.shapeKind()) {
    case ColliderShape::Box: {
      auto& b = static_cast<BoxCollider&>(c);
      centre = Vector3::Scale(b.center(), scale);
      return BoxShape(b, scale, volume);
    }
    case ColliderShape::Sphere: {
      auto& s = static_cast<SphereCollider&>(c);
      centre = Vector3::Scale(s.center(), scale);
      return SphereShape(s, scale, volume);
    }
    case ColliderShape::Capsule: {
      auto& k = static_cast<CapsuleCollider&>(c);
      centre = Vector3::Scale(k.center(), scale);
      return CapsuleShape(k, scale, volume);
    }
    case ColliderShape::Mesh: {
      auto& m = static_cast<MeshCollider&>(c);
      if (!m.sharedMesh()) return nullptr;
      btBvhTriangleMeshShape* shape = Impl::MeshShapeFor(*m.sharedMesh());
      if (!shape) return nullptr;
      Vector3 s = Abs(scale);
      // The wrapper adds this collider's scale to the shared mesh shape without owning it, so
      // colliders of different scale reuse one triangle tree.
      return std::make_unique<btScaledBvhTriangleMeshShape>(shape, btVector3(s.x, s.y, s.z));
    }
    case ColliderShape::Wheel:
      return nullptr;
  }
  return nullptr;
}

// Gives the caller a share in the cache, so the Bullet shape survives MarkChanged or the end of
// the mesh while still in use. Null until MeshShapeFor has succeeded.
std::shared_ptr<MeshCache> Impl::MeshCacheOf(const CollisionMesh& mesh) { return mesh.cache_; }

// A collider with its own Bullet object uses that pose. One that is a child of a body's compound
// chains child to body to world; with neither, the result is identity.
btTransform ColliderWorldTransform(const ColliderRec& r) {
  if (r.object) return r.object->getWorldTransform();
  if (r.body && r.body->body && r.childIndex >= 0)
    return r.body->body->getWorldTransform() * r.body->compound->getChildTransform(r.childIndex);
  return btTransform::getIdentity();
}

// Takes back the padding that the primitive shapes add in getAabb, so callers see the tighter
// bounds. Mesh shapes were never padded and return early. r.shape must be set.
void ShapeBounds(const ColliderRec& r, btVector3& lo, btVector3& hi) {
  r.shape->getAabb(ColliderWorldTransform(r), lo, hi);
  if (r.kind == ColliderShape::Mesh) return;
  const btVector3 pad(kShapeBoundsPad, kShapeBoundsPad, kShapeBoundsPad);
  lo += pad;
  hi -= pad;
}

// Solves the problem in the shape's local space and transforms the answer back. A point already
// inside comes back as itself. Returns false and leaves out untouched for a missing shape or one
// that is not a box, sphere or capsule.
bool ClosestPointBt(const ColliderRec& r, const btVector3& p, btVector3& out) {
  if (!r.shape) return false;
  const btTransform t = ColliderWorldTransform(r);
  btVector3 local = t.invXform(p);
  switch (r.shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(r.shape.get())->getHalfExtentsWithMargin();
      for (int i = 0; i < 3; ++i) local[i] = std::clamp(local[i], -h[i], h[i]);
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar rad = static_cast<const btSphereShape*>(r.shape.get())->getRadius();
      // The strict test also keeps a point at the centre away from normalized(), which cannot
      // handle a zero vector.
      if (local.length2() > rad * rad) local = local.normalized() * rad;
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(r.shape.get());
      int axis = cap->getUpAxis();
      btScalar half = cap->getHalfHeight(), rad = cap->getRadius();
      btVector3 onAxis(0, 0, 0);
      // Nearest point on the capsule's inner segment; the rest is the sphere case around it. With
      // axis y, half 1.5 and radius 0.5, local (2, 3, 0) gives onAxis (0, 1.5, 0), d (2, 1.5, 0)
      // shortened to (0.4, 0.3, 0), and the result (0.4, 1.8, 0).
      onAxis[axis] = std::clamp(local[axis], -half, half);
      btVector3 d = local - onAxis;
      if (d.length2() > rad * rad) d = d.normalized() * rad;
      local = onAxis + d;
      break;
    }
    default:
      return false;
  }
  out = t(local);
  return true;
}

// Hashes the pose versions from t up to, but not including, stopAt, or to the root if stopAt is
// not met. Comparing stamps shows whether the chain changed without comparing poses.
uint64_t ChainStamp(const Transform* t, const Transform* stopAt) {
  uint64_t h = 1469598103934665603ull;
  for (; t && t != stopAt; t = t->parent()) {
    h = (h ^ t->poseVersion()) * 1099511628211ull;
    // Mixing in the address makes a new parent change the stamp even if its version equals the old
    // one's.
    h = (h ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t))) * 1099511628211ull;
  }
  return h;
}

// For a solid body, index picks the compound's child, whose user pointer must hold its
// ColliderRec; an index outside the children gives null. Objects of other kinds carry one
// collider, and index is ignored.
ColliderRec* ColliderAt(const btCollisionObject* o, int index) {
  ObjInfo* info = InfoOf(o);
  if (!info) return nullptr;
  if (info->kind != ObjKind::BodySolid) return info->collider;
  const btCompoundShape* c = info->body->compound.get();
  if (!c || index < 0 || index >= c->getNumChildShapes()) return nullptr;
  return static_cast<ColliderRec*>(c->getChildShape(index)->getUserPointer());
}

}  // namespace qm::physics_detail

namespace qm {

CollisionMesh::CollisionMesh() = default;
CollisionMesh::~CollisionMesh() = default;
// Drops only the mesh's own share; the next MeshShapeFor call builds a new shape from the current
// arrays.
void CollisionMesh::MarkChanged() { cache_.reset(); }

std::shared_ptr<CollisionMesh> CollisionMesh::Quad(float sizeX, float sizeZ) {
  auto m = std::make_shared<CollisionMesh>();
  float x = sizeX * 0.5f, z = sizeZ * 0.5f;
  m->name = "Quad";
  m->vertices = {{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}};
  // Clockwise seen from above: the face looks up in this left-handed space.
  m->triangles = {0, 1, 2, 0, 2, 3};
  return m;
}

std::shared_ptr<CollisionMesh> CollisionMesh::Box(Vector3 size) {
  auto m = std::make_shared<CollisionMesh>();
  Vector3 h = size * 0.5f;
  m->name = "Box";
  // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is thus (+x,
  // -y, +z), and the triangle list below relies on this numbering.
  for (int i = 0; i < 8; ++i) m->vertices.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
  // Two triangles per face, each face wound to look outwards.
  m->triangles = {0, 2, 3, 0, 3, 1,   4, 5, 7, 4, 7, 6,   0, 1, 5, 0, 5, 4,
                  2, 6, 7, 2, 7, 3,   0, 4, 6, 0, 6, 2,   1, 3, 7, 1, 7, 5};
  return m;
}

}  // namespace qm
