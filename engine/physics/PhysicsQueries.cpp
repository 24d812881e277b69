// Scene queries: ray casts and sphere casts through Bullet's broadphase with our layer and trigger
// filters, and sphere overlaps walked directly over the broadphase tree so they allocate nothing.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

using namespace physics_detail;

namespace {

// Rays longer than this are cut (an "infinite" ray still has to end somewhere for Bullet).
constexpr float kMaxQueryDistance = 100000.0f;

struct Filter {
  uint32_t mask = ~0u;
  bool triggers = true;
  const BodyRec* ignore = nullptr;
};

bool Accept(const ColliderRec* r, const Filter& f) {
  if (!r || !(f.mask & (1u << r->layer))) return false;
  if (r->trigger && !f.triggers) return false;
  return !(f.ignore && r->body == f.ignore);
}

bool AcceptObject(const btCollisionObject* o, const Filter& f) {
  const ObjInfo* info = InfoOf(o);
  if (!info) return false;
  if (info->kind == ObjKind::BodySolid) return (info->body->layerSet & f.mask) && info->body != f.ignore;
  return Accept(info->collider, f);
}

// The collider a ray or sweep result stands for. Bullet reports the child index of a compound,
// except for a mesh child, whose own triangle information takes its place.
ColliderRec* ResolveHit(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
  const ObjInfo* oi = InfoOf(o);
  if (!oi) return nullptr;
  if (oi->kind != ObjKind::BodySolid) return oi->collider;
  if (!info) return nullptr;
  if (info->m_shapePart == -1) return ColliderAt(o, info->m_triangleIndex);
  for (ColliderRec* s : oi->body->solids)
    if (s->kind == ColliderShape::Mesh && s->childIndex >= 0) return s;
  return nullptr;
}

struct FirstRay final : btCollisionWorld::RayResultCallback {
  Filter filter;
  ColliderRec* rec = nullptr;
  btVector3 normal{0, 1, 0};
  int triangle = -1;
  bool needsCollision(btBroadphaseProxy* p) const override {
    return AcceptObject(static_cast<const btCollisionObject*>(p->m_clientObject), filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    ColliderRec* c = ResolveHit(r.m_collisionObject, r.m_localShapeInfo);
    if (!Accept(c, filter) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    rec = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    triangle = c->kind == ColliderShape::Mesh && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

struct Hit {
  float fraction;
  ColliderRec* rec;
  btVector3 normal;
  int triangle;
};

// Every hit along a ray into a caller's buffer; when it is full the farthest hit makes room.
struct AllRays final : btCollisionWorld::RayResultCallback {
  Filter filter;
  std::span<Hit> out;
  size_t count = 0;
  bool needsCollision(btBroadphaseProxy* p) const override {
    return AcceptObject(static_cast<const btCollisionObject*>(p->m_clientObject), filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    ColliderRec* c = ResolveHit(r.m_collisionObject, r.m_localShapeInfo);
    if (!Accept(c, filter) || out.empty()) return 1.0f;
    for (size_t i = 0; i < count; ++i)
      if (out[i].rec == c) {
        if (r.m_hitFraction < out[i].fraction) out[i].fraction = r.m_hitFraction;
        return 1.0f;
      }
    Hit h{r.m_hitFraction, c,
          normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal,
          c->kind == ColliderShape::Mesh && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1};
    if (count < out.size()) {
      out[count++] = h;
    } else {
      auto far = std::max_element(out.begin(), out.end(), [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
      if (far->fraction > h.fraction) *far = h;
    }
    m_collisionObject = r.m_collisionObject;
    return 1.0f;  // keep going
  }
};

struct FirstSweep final : btCollisionWorld::ConvexResultCallback {
  Filter filter;
  ColliderRec* rec = nullptr;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 1, 0};
  int triangle = -1;
  bool needsCollision(btBroadphaseProxy* p) const override {
    return AcceptObject(static_cast<const btCollisionObject*>(p->m_clientObject), filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // A collider the sphere already overlaps at its start is not a hit.
    if (r.m_hitFraction <= 0) return m_closestHitFraction;
    ColliderRec* c = ResolveHit(r.m_hitCollisionObject, r.m_localShapeInfo);
    if (!Accept(c, filter) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    rec = c;
    point = r.m_hitPointLocal;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    triangle = c->kind == ColliderShape::Mesh && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

Filter MakeFilter(const PhysicsWorld& w, int layerMask, QueryTriggerInteraction q) {
  Filter f;
  f.mask = static_cast<uint32_t>(layerMask);
  f.triggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && w.queriesHitTriggers);
  return f;
}

void FillHit(RaycastHit& hit, ColliderRec* rec, const btVector3& point, const btVector3& normal, float distance,
             int triangle) {
  hit.point = FromBt(point);
  hit.normal = FromBt(normal).normalized();
  hit.distance = distance;
  hit.collider = rec->collider;
  hit.rigidbody = rec->body ? rec->body->rb : nullptr;
  hit.transform = hit.rigidbody ? hit.rigidbody->transform() : rec->collider->transform();
  hit.triangleIndex = triangle;
}

bool ValidCast(Vector3 origin, Vector3 direction, float maxDistance, float& length, Vector3& dir) {
  if (!(maxDistance >= 0) || !std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
    return false;
  const float m = direction.magnitude();
  if (!(m > 1e-6f) || !std::isfinite(m)) return false;
  dir = direction / m;
  length = std::min(maxDistance, kMaxQueryDistance);
  return true;
}

struct SphereTriangles final : btTriangleCallback {
  btVector3 centre;
  btScalar radius2;
  bool hit = false;
  void processTriangle(btVector3* t, int, int) override {
    if (hit) return;
    // Closest point on the triangle (Ericson, Real-Time Collision Detection 5.1.5).
    const btVector3 &a = t[0], &b = t[1], &c = t[2], &p = centre;
    btVector3 ab = b - a, ac = c - a, ap = p - a, q;
    btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) {
      q = a;
    } else {
      btVector3 bp = p - b;
      btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
      btVector3 cp = p - c;
      btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
      btScalar vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
      if (d3 >= 0 && d4 <= d3) q = b;
      else if (vc <= 0 && d1 >= 0 && d3 <= 0) q = a + ab * (d1 / (d1 - d3));
      else if (d6 >= 0 && d5 <= d6) q = c;
      else if (vb <= 0 && d2 >= 0 && d6 <= 0) q = a + ac * (d2 / (d2 - d6));
      else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) q = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
      else {
        btScalar den = 1 / (va + vb + vc);
        q = a + ab * (vb * den) + ac * (vc * den);
      }
    }
    hit = (q - p).length2() <= radius2;
  }
};

bool SphereTouches(const ColliderRec& r, const btVector3& centre, float radius) {
  if (!r.shape) return false;
  if (r.kind == ColliderShape::Mesh) {
    const btTransform t = ColliderWorldTransform(r);
    SphereTriangles cb;
    cb.centre = t.invXform(centre);
    cb.radius2 = radius * radius;
    const btVector3 e(radius, radius, radius);
    static_cast<const btConcaveShape*>(r.shape.get())->processAllTriangles(&cb, cb.centre - e, cb.centre + e);
    return cb.hit;
  }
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
  impl_->Flush();
  FirstRay cb;
  cb.filter = MakeFilter(*this, layerMask, q);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * len);
  impl_->dynamics.rayTest(from, to, cb);
  if (!cb.rec) return false;
  if (hit) FillHit(*hit, cb.rec, from.lerp(to, cb.m_closestHitFraction), cb.normal, cb.m_closestHitFraction * len, cb.triangle);
  return true;
}

int PhysicsWorld::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                                  int layerMask, QueryTriggerInteraction q) {
  float len;
  Vector3 dir;
  if (results.empty() || !ValidCast(origin, direction, maxDistance, len, dir)) return 0;
  impl_->Flush();
  // Hits are gathered on the stack in chunks the size of the caller's buffer (at most 64 here).
  Hit hits[64];
  AllRays cb;
  cb.filter = MakeFilter(*this, layerMask, q);
  cb.out = std::span<Hit>(hits, std::min<size_t>(64, results.size()));
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * len);
  impl_->dynamics.rayTest(from, to, cb);
  std::sort(hits, hits + cb.count, [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
  for (size_t i = 0; i < cb.count; ++i)
    FillHit(results[i], hits[i].rec, from.lerp(to, hits[i].fraction), hits[i].normal, hits[i].fraction * len,
            hits[i].triangle);
  return static_cast<int>(cb.count);
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit, float maxDistance,
                              int layerMask, QueryTriggerInteraction q) {
  float len;
  Vector3 dir;
  if (!(radius > 0) || !std::isfinite(radius) || !ValidCast(origin, direction, maxDistance, len, dir)) return false;
  impl_->Flush();
  FirstSweep cb;
  cb.filter = MakeFilter(*this, layerMask, q);
  impl_->castSphere.setUnscaledRadius(radius);
  btTransform from = btTransform::getIdentity(), to = btTransform::getIdentity();
  from.setOrigin(ToBt(origin));
  to.setOrigin(ToBt(origin + dir * len));
  impl_->dynamics.convexSweepTest(&impl_->castSphere, from, to, cb, 0.0f);
  if (!cb.rec) return false;
  if (hit) FillHit(*hit, cb.rec, cb.point, cb.normal, cb.m_closestHitFraction * len, cb.triangle);
  return true;
}

int PhysicsWorld::OverlapSphere(Vector3 position, float radius, std::span<Collider*> results, int layerMask,
                                QueryTriggerInteraction q) {
  if (results.empty() || !(radius >= 0) || !std::isfinite(radius) || !std::isfinite(position.x) ||
      !std::isfinite(position.y) || !std::isfinite(position.z))
    return 0;
  Impl& m = *impl_;
  m.Flush();
  const Filter f = MakeFilter(*this, layerMask, q);
  const btVector3 centre = ToBt(position);
  const btDbvtVolume box = btDbvtVolume::FromCR(centre, radius);
  size_t count = 0;
  auto consider = [&](ColliderRec* r) {
    if (count < results.size() && Accept(r, f) && SphereTouches(*r, centre, radius)) results[count++] = r->collider;
  };
  for (const btDbvt& set : m.broadphase.m_sets) {
    if (!set.m_root) continue;
    m.stack.clear();
    m.stack.push_back(set.m_root);
    while (!m.stack.empty() && count < results.size()) {
      const btDbvtNode* n = m.stack.back();
      m.stack.pop_back();
      if (!Intersect(n->volume, box)) continue;
      if (n->isinternal()) {
        m.stack.push_back(n->childs[0]);
        m.stack.push_back(n->childs[1]);
        continue;
      }
      const auto* proxy = static_cast<const btDbvtProxy*>(n->data);
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const ObjInfo* info = InfoOf(object);
      if (!info) continue;
      if (info->kind != ObjKind::BodySolid) {
        consider(info->collider);
      } else if (info->body->layerSet & f.mask) {
        for (ColliderRec* s : info->body->solids)
          if (s->childIndex >= 0) consider(s);
      }
    }
  }
  return static_cast<int>(count);
}

bool Impl::WheelRay(const BodyRec& self, const btVector3& from, const btVector3& to, int layer, RaycastHit& hit,
                    ColliderRec*& hitRec) {
  FirstRay cb;
  cb.filter.mask = world.LayerCollisionMask(layer);
  cb.filter.triggers = false;
  cb.filter.ignore = &self;
  dynamics.rayTest(from, to, cb);
  if (!cb.rec) return false;
  const float len = (to - from).length();
  FillHit(hit, cb.rec, from.lerp(to, cb.m_closestHitFraction), cb.normal, cb.m_closestHitFraction * len, cb.triangle);
  hitRec = cb.rec;
  return true;
}

// ---------------------------------------------------------------- the Physics functions

namespace Physics {

namespace {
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

std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  std::vector<Collider*> found(1024);
  found.resize(static_cast<size_t>(OverlapSphereNonAlloc(position, radius, found, layerMask, q)));
  return found;
}

bool CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  Collider* one[1];
  return OverlapSphereNonAlloc(position, radius, one, layerMask, q) > 0;
}

Vector3 gravity() {
  PhysicsWorld* w = W();
  return w ? w->gravity() : Vector3{0, -9.81f, 0};
}

void SetGravity(Vector3 g) {
  if (PhysicsWorld* w = W()) w->SetGravity(g);
}

bool queriesHitTriggers() {
  PhysicsWorld* w = W();
  return w ? w->queriesHitTriggers : true;
}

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
