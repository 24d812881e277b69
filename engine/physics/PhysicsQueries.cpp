// Scene queries: ray casts, sphere casts and sphere overlaps walked over the query grid with our layer
// and trigger filters, so they allocate nothing and see the bodies kept out of Bullet's world too.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsCasts.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

using namespace physics_detail;

namespace {

// Rays longer than this are cut (an "infinite" ray still has to end somewhere for Bullet).
constexpr float kMaxQueryDistance = 100000.0f;

// The defaults let every collider through: all 32 layers, triggers included, no body left out.
struct Filter {
  uint32_t mask = ~0u;
  bool triggers = true;
  const BodyRec* ignore = nullptr;
};

// A null record is refused, so callers may pass one. The layer is used as a bit position and must
// lie in 0 to 31. Static colliders have a null body, so a set `ignore` never drops them.
bool Accept(const ColliderRec* r, const Filter& f) {
  if (!r || !(f.mask & (1u << r->layer))) return false;
  if (r->trigger && !f.triggers) return false;
  return !(f.ignore && r->body == f.ignore);
}


// Casts `from`-`to` against every accepted collider the walk reaches; `take` decides what a hit
// does (keep the nearest and prune, or collect all).
template <class Take>
void Cast(Impl& m, const btVector3& from, const btVector3& to, float radius, const Filter& f, float& tmax, Take&& take) {
  // Reads tmax by reference at each test, so once `take` lowers it, the colliders tested later
  // only count when they are hit at or before the new limit.
  auto test = [&](ColliderRec* r) {
    if (!Accept(r, f)) return;
    CastHit h;
    if (CastCollider(*r, from, to, radius, tmax, h)) take(r, h);
  };
  // The grid filters whole entries, and one entry can stand for a body with many colliders, so
  // Accept checks the layer and trigger flag again for each collider.
  m.grid.WalkSegment(from, to, radius, tmax, GridFilter{f.mask, f.triggers}, [&](ObjInfo& info) {
    // Drops the ignored body before its colliders are looped over. The null check matters: static
    // entries have no body and would otherwise equal an unset `ignore`.
    if (f.ignore && info.body == f.ignore) return;
    if (info.kind != ObjKind::BodySolid) return test(info.collider);
    // A solid body's entry has no collider of its own, so its parts are cast against one by one. A
    // negative childIndex means the collider has no place in the body's compound, and it is
    // skipped.
    for (ColliderRec* s : info.body->solids)
      if (s->childIndex >= 0) test(s);
  });
}

struct Nearest {
  ColliderRec* rec = nullptr;
  CastHit hit;
};

// Starts with the whole segment and shortens it at every hit. With hits at 0.6 and then 0.3, tmax
// goes from 1 to 0.6 to 0.3, and a collider first met at 0.5 is no longer taken. On a tie the
// later one visited wins. `out` must come in with a null rec, since that is how a miss is told
// from a hit.
bool CastNearest(Impl& m, const btVector3& from, const btVector3& to, float radius, const Filter& f, Nearest& out) {
  float tmax = 1.0f;
  Cast(m, from, to, radius, f, tmax, [&](ColliderRec* r, const CastHit& h) {
    if (h.t > tmax) return;
    tmax = h.t;
    out.rec = r;
    out.hit = h;
  });
  return out.rec != nullptr;
}

// A layerMask of -1 converts to all 32 bits set. Triggers count for Collide, or for UseGlobal
// while the world's switch is on; any other value leaves them out.
Filter MakeFilter(const PhysicsWorld& w, int layerMask, QueryTriggerInteraction q) {
  Filter f;
  f.mask = static_cast<uint32_t>(layerMask);
  f.triggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && w.queriesHitTriggers);
  return f;
}

// `rec` must not be null. For a collider on a body, the reported transform is the rigidbody's, not
// the collider's own, which may be on another object. `distance` is stored as given, so callers
// first turn the cast fraction into a length.
void FillHit(RaycastHit& hit, ColliderRec* rec, const btVector3& point, const btVector3& normal, float distance,
             int triangle) {
  // (point and normal in Bullet space)
  hit.point = FromBt(point);
  hit.normal = FromBt(normal).normalized();
  hit.distance = distance;
  hit.collider = rec->collider;
  hit.rigidbody = rec->body ? rec->body->rb : nullptr;
  hit.transform = hit.rigidbody ? hit.rigidbody->transform() : rec->collider->transform();
  hit.triangleIndex = triangle;
}

// The negated comparisons also reject NaN, which fails every comparison. An infinite maxDistance
// passes and is cut to kMaxQueryDistance; zero is allowed. A direction of (0, 0, 5) with
// maxDistance 20 gives dir (0, 0, 1) and length 20. Both outputs are written only on success.
bool ValidCast(Vector3 origin, Vector3 direction, float maxDistance, float& length, Vector3& dir) {
  if (!(maxDistance >= 0) || !std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
    return false;
  const float m = direction.magnitude();
  if (!(m > 1e-6f) || !std::isfinite(m)) return false;
  dir = direction / m;
  length = std::min(maxDistance, kMaxQueryDistance);
  return true;
}

// Meshes are tested by their own routine; other shapes by comparing the squared distance to their
// closest point with the squared radius, so just touching counts. A collider without a shape, or
// whose shape offers no closest point, never touches.
bool SphereTouches(const ColliderRec& r, const btVector3& centre, float radius) {
  if (!r.shape) return false;
  if (r.kind == ColliderShape::Mesh) return MeshTouchesSphere(r, centre, radius);
  btVector3 closest;
  return ClosestPointBt(r, centre, closest) && (closest - centre).length2() <= radius * radius;
}

}  // namespace

// ---------------------------------------------------------------- world queries

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction q) {
  float len;
  Vector3 dir;
  if (!ValidCast(origin, direction, maxDistance, len, dir)) return false;
  // Placed after the argument checks, so a rejected ray does no preparation work.
  impl_->PrepareQueries();
  Nearest n;
  if (!CastNearest(*impl_, ToBt(origin), ToBt(origin + dir * len), 0, MakeFilter(*this, layerMask, q), n)) return false;
  // t is a fraction of a segment `len` long, so 0.25 on a 20 unit ray reports a distance of 5.
  if (hit) FillHit(*hit, n.rec, n.hit.point, n.hit.normal, n.hit.t * len, n.hit.triangle);
  return true;
}

// Returns at most one hit per collider, sorted nearest first, and never more than 64 however large
// `results` is. If more colliders are hit, the nearest ones are kept.
int PhysicsWorld::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                                  int layerMask, QueryTriggerInteraction q) {
  float len;
  Vector3 dir;
  if (results.empty() || !ValidCast(origin, direction, maxDistance, len, dir)) return 0;
  impl_->PrepareQueries();
  struct Found {
    ColliderRec* rec;
    CastHit hit;
  };
  // Gathered on the stack; when the buffer is full the farthest hit makes room.
  Found found[64];
  const size_t cap = std::min<size_t>(64, results.size());
  size_t count = 0;
  // Stays at 1 throughout: the callback never lowers it, so hits behind the nearest are found too.
  float tmax = 1.0f;
  Cast(*impl_, ToBt(origin), ToBt(origin + dir * len), 0, MakeFilter(*this, layerMask, q), tmax,
       [&](ColliderRec* r, const CastHit& h) {
         if (count < cap) {
           found[count++] = {r, h};
           return;
         }
         // With room for two and hits arriving at 0.7, 0.2 and 0.5, the 0.7 is replaced and 0.2
         // and 0.5 remain. There is always an element to find, because an empty `results` returned
         // earlier.
         auto far = std::max_element(found, found + count, [](const Found& a, const Found& b) { return a.hit.t < b.hit.t; });
         if (far->hit.t > h.t) *far = {r, h};
       });
  // The walk goes by grid cells and bounds, so hits do not arrive in order of distance.
  std::sort(found, found + count, [](const Found& a, const Found& b) { return a.hit.t < b.hit.t; });
  for (size_t i = 0; i < count; ++i)
    FillHit(results[i], found[i].rec, found[i].hit.point, found[i].hit.normal, found[i].hit.t * len, found[i].hit.triangle);
  return static_cast<int>(count);
}

// The radius must be positive and finite; a zero radius is refused here, not treated as a ray. The
// reported distance is how far the sphere's centre travels, while the point lies on the collider's
// surface.
bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit, float maxDistance,
                              int layerMask, QueryTriggerInteraction q) {
  float len;
  Vector3 dir;
  if (!(radius > 0) || !std::isfinite(radius) || !ValidCast(origin, direction, maxDistance, len, dir)) return false;
  impl_->PrepareQueries();
  Nearest n;
  if (!CastNearest(*impl_, ToBt(origin), ToBt(origin + dir * len), radius, MakeFilter(*this, layerMask, q), n))
    return false;
  if (hit) FillHit(*hit, n.rec, n.hit.point, n.hit.normal, n.hit.t * len, n.hit.triangle);
  return true;
}

// Results come in walk order, not by distance. A radius of zero is accepted, and an empty span
// returns 0.
int PhysicsWorld::OverlapSphere(Vector3 position, float radius, std::span<Collider*> results, int layerMask,
                                QueryTriggerInteraction q) {
  if (results.empty() || !(radius >= 0) || !std::isfinite(radius) || !std::isfinite(position.x) ||
      !std::isfinite(position.y) || !std::isfinite(position.z))
    return 0;
  Impl& m = *impl_;
  m.PrepareQueries();
  const Filter f = MakeFilter(*this, layerMask, q);
  const btVector3 centre = ToBt(position);
  const btVector3 e(radius, radius, radius);
  size_t count = 0;
  auto consider = [&](ColliderRec* r) {
    // The size check comes first, so once the results are full the rest of the walk skips the
    // costlier shape tests.
    if (count < results.size() && Accept(r, f) && SphereTouches(*r, centre, radius)) results[count++] = r->collider;
  };
  // The box around the sphere only picks candidates by their bounds; SphereTouches then decides,
  // since a collider near a corner of the box can still be out of reach.
  m.grid.WalkBox(centre - e, centre + e, GridFilter{f.mask, f.triggers}, [&](ObjInfo& info) {
    if (info.kind != ObjKind::BodySolid) {
      consider(info.collider);
    } else if (info.body->layerSet & f.mask) {
      for (ColliderRec* s : info.body->solids)
        if (s->childIndex >= 0) consider(s);
    }
  });
  return static_cast<int>(count);
}

// Leaves `fraction` untouched on a miss. It does not call PrepareQueries, so it sees the grid as
// it stands.
bool Impl::SweepSolids(const BodyRec& self, const btVector3& from, const btVector3& to, float radius,
                       float& fraction) {
  Filter f;
  f.mask = self.collideMask;
  f.triggers = false;
  f.ignore = &self;
  Nearest n;
  if (!CastNearest(*this, from, to, radius, f, n)) return false;
  fraction = n.hit.t;
  return true;
}

// Filters by the collision mask of the layer passed in, not by the body's collideMask as
// SweepSolids does. `hit` and `hitRec` are written only when something is met.
bool Impl::WheelRay(const BodyRec& self, const btVector3& from, const btVector3& to, int layer, RaycastHit& hit,
                    ColliderRec*& hitRec) {
  Filter f;
  f.mask = world.LayerCollisionMask(layer);
  f.triggers = false;
  f.ignore = &self;
  Nearest n;
  if (!CastNearest(*this, from, to, 0, f, n)) return false;
  FillHit(hit, n.rec, n.hit.point, n.hit.normal, n.hit.t * (to - from).length(), n.hit.triangle);
  hitRec = n.rec;
  return true;
}

// ---------------------------------------------------------------- the Physics functions

namespace Physics {

namespace {
// Can return null, so each function below checks it and falls back to a fixed answer or does
// nothing.
PhysicsWorld* W() { return PhysicsWorld::Current(); }
}  // namespace

bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  PhysicsWorld* w = W();
  return w && w->Raycast(origin, direction, nullptr, maxDistance, layerMask, q);
}

bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
             QueryTriggerInteraction q) {
  PhysicsWorld* w = W();
  return w && w->Raycast(origin, direction, &hit, maxDistance, layerMask, q);
}

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}

int RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                    int layerMask, QueryTriggerInteraction q) {
  PhysicsWorld* w = W();
  return w ? w->RaycastNonAlloc(origin, direction, results, maxDistance, layerMask, q) : 0;
}

// The 64 slots match the cap in PhysicsWorld::RaycastNonAlloc, so a larger buffer alone would not
// yield more hits.
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                   QueryTriggerInteraction q) {
  std::vector<RaycastHit> hits(64);
  hits.resize(static_cast<size_t>(RaycastNonAlloc(origin, direction, hits, maxDistance, layerMask, q)));
  return hits;
}

bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                QueryTriggerInteraction q) {
  PhysicsWorld* w = W();
  return w && w->SphereCast(origin, radius, direction, &hit, maxDistance, layerMask, q);
}

bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                QueryTriggerInteraction q) {
  return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, q);
}

int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results, int layerMask,
                          QueryTriggerInteraction q) {
  PhysicsWorld* w = W();
  return w ? w->OverlapSphere(position, radius, results, layerMask, q) : 0;
}

// Holds at most 1024 colliders; further ones are left out without notice.
std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  std::vector<Collider*> found(1024);
  found.resize(static_cast<size_t>(OverlapSphereNonAlloc(position, radius, found, layerMask, q)));
  return found;
}

// One slot is enough, as the overlap stops testing shapes once it is filled.
bool CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  Collider* one[1];
  return OverlapSphereNonAlloc(position, radius, one, layerMask, q) > 0;
}

Vector3 gravity() {
  PhysicsWorld* w = W();
  return w ? w->gravity() : Vector3{0, -9.81f, 0};
}

// Without a current world the value is dropped, not kept for a later one.
void SetGravity(Vector3 g) {
  if (PhysicsWorld* w = W()) w->SetGravity(g);
}

bool queriesHitTriggers() {
  PhysicsWorld* w = W();
  return w ? w->queriesHitTriggers : true;
}

// Affects only queries made with UseGlobal; the other trigger settings override it.
void SetQueriesHitTriggers(bool on) {
  if (PhysicsWorld* w = W()) w->queriesHitTriggers = on;
}

void IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (PhysicsWorld* w = W()) w->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool GetIgnoreLayerCollision(int layer1, int layer2) {
  PhysicsWorld* w = W();
  return w && w->GetIgnoreLayerCollision(layer1, layer2);
}

void IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (PhysicsWorld* w = W()) w->IgnoreCollision(a, b, ignore);
}

}  // namespace Physics

}  // namespace qm
