// Ray and sphere casts against single colliders, in Bullet space. Boxes, spheres and capsules are
// solved in closed form (Bullet's general convex casts iterate and cost several times more);
// triangle meshes go through their bounding-volume tree. A cast that starts inside a collider (or,
// for a sphere, touching it) does not report that collider.
#include "engine/physics/PhysicsCasts.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>

namespace qm::physics_detail {

namespace {

constexpr float kEps = 1e-9f;

// Ray o + t d against a sphere of radius r at c; the entry t, if in [0, tmax] and o is outside.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float tmax, float& t) {
  const btVector3 m = o - c;
  const float a = d.length2(), b = m.dot(d), cc = m.length2() - r * r;
  if (cc < 0 || a < kEps) return false;
  const float disc = b * b - a * cc;
  if (disc < 0) return false;
  t = (-b - std::sqrt(disc)) / a;
  return t >= 0 && t <= tmax;
}

// Ray against the capsule of segment ab and radius r; q is the segment point nearest the hit.
// The entry into the infinite cylinder comes first whenever it lies along the segment; otherwise
// only the end sphere on that side can be met first.
bool RayCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, float r, float tmax,
                float& t, btVector3& q) {
  const btVector3 axis = b - a;
  const float len2 = axis.length2();
  bool testA = true, testB = true;
  if (len2 > kEps) {
    const float len = std::sqrt(len2);
    const btVector3 u = axis / len;
    const btVector3 m = o - a;
    const btVector3 mp = m - u * m.dot(u), dp = d - u * d.dot(u);
    const float qa = dp.length2(), qb = mp.dot(dp), qc = mp.length2() - r * r;
    if (qa > kEps && qc >= 0) {
      const float disc = qb * qb - qa * qc;
      if (disc < 0) return false;  // the ray misses the infinite cylinder, and so the capsule
      const float tc = (-qb - std::sqrt(disc)) / qa;
      if (tc > tmax) return false;
      const float s = (m + d * tc).dot(u);
      if (tc >= 0 && s >= 0 && s <= len) {
        t = tc;
        q = a + u * s;
        return true;
      }
      if (tc >= 0) testA = s < 0, testB = s > len;
    }
  }
  float best = tmax + 1, ts;
  btVector3 bestQ;
  if (testA && RaySphere(o, d, a, r, tmax, ts) && ts < best) best = ts, bestQ = a;
  if (testB && RaySphere(o, d, b, r, tmax, ts) && ts < best) best = ts, bestQ = b;
  if (best > tmax) return false;
  t = best;
  q = bestQ;
  return true;
}

btVector3 ClosestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
  const btVector3 ab = b - a;
  const float l2 = ab.length2();
  if (l2 < kEps) return a;
  return a + ab * std::clamp((p - a).dot(ab) / l2, 0.0f, 1.0f);
}

// Slab test of o + t d against the box [-h, h]; entry t and the face normal. False when o is inside.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float tmax, float& t, btVector3& n) {
  float t0 = -BT_LARGE_FLOAT, t1 = BT_LARGE_FLOAT;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < kEps) {
      if (std::fabs(o[i]) > h[i]) return false;
      continue;
    }
    float a = (-h[i] - o[i]) / d[i], b = (h[i] - o[i]) / d[i];
    float s = -1;
    if (a > b) std::swap(a, b), s = 1;
    if (a > t0) t0 = a, axis = i, sign = s;
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  if (axis < 0 || t0 < 0 || t0 > tmax) return false;
  t = t0;
  n.setValue(0, 0, 0);
  n[axis] = sign;
  return true;
}

// Sphere of radius r swept along o + t d against the box [-h, h] (the box rounded by r).
bool SweepBox(const btVector3& o, const btVector3& d, const btVector3& h, float r, float tmax, float& t,
              btVector3& n, btVector3& point) {
  btVector3 q;
  for (int i = 0; i < 3; ++i) q[i] = std::clamp(o[i], -h[i], h[i]);
  if ((q - o).length2() <= r * r) return false;  // touching at the start
  const btVector3 inflated = h + btVector3(r, r, r);
  float te;
  btVector3 face;
  btVector3 p;
  if (!RayBox(o, d, inflated, tmax, te, face)) {
    // The start may lie in a corner of the inflated box but outside the rounded one.
    bool inside = true;
    for (int i = 0; i < 3; ++i) inside = inside && std::fabs(o[i]) <= inflated[i];
    if (!inside) return false;
    te = 0;
  }
  p = o + d * te;
  int outside = 0, mask = 0;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(p[i]) > h[i]) ++outside, mask |= 1 << i;
  if (outside <= 1 && te > 0) {
    t = te;
    n = face;
    for (int i = 0; i < 3; ++i) point[i] = std::clamp(p[i], -h[i], h[i]);
    return true;
  }
  // Edge or corner region: the edges of the box as capsules of radius r.
  btVector3 corner;
  for (int i = 0; i < 3; ++i) corner[i] = p[i] < 0 ? -h[i] : h[i];
  float best = tmax + 1;
  btVector3 bestQ;
  for (int k = 0; k < 3; ++k) {
    if (outside == 2 && (mask & (1 << k))) continue;  // an edge region: only the edge along the free axis
    btVector3 a = corner, b = corner;
    a[k] = -h[k];
    b[k] = h[k];
    float tc;
    btVector3 qc;
    if (RayCapsule(o, d, a, b, r, tmax, tc, qc) && tc < best) best = tc, bestQ = qc;
  }
  if (best > tmax) return false;
  t = best;
  point = bestQ;
  n = (o + d * best - bestQ).normalized();
  return true;
}

bool PointInTriangle(const btVector3& q, const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& n) {
  return (b - a).cross(q - a).dot(n) >= 0 && (c - b).cross(q - b).dot(n) >= 0 && (a - c).cross(q - c).dot(n) >= 0;
}

struct TriangleRay final : btTriangleRaycastCallback {
  TriangleRay(const btVector3& from, const btVector3& to, float tmax) : btTriangleRaycastCallback(from, to) {
    m_hitFraction = tmax;
  }
  bool hit = false;
  btVector3 normal{0, 1, 0};
  int triangle = -1;
  btScalar reportHit(const btVector3& n, btScalar fraction, int, int index) override {
    hit = true;
    normal = n;
    triangle = index;
    return fraction;
  }
};

struct TriangleSweep final : btTriangleCallback {
  btVector3 o, d;
  float r = 0, best = 0;
  bool hit = false;
  btVector3 normal, point;
  int triangle = -1;
  void processTriangle(btVector3* tri, int, int index) override {
    const btVector3 &a = tri[0], &b = tri[1], &c = tri[2];
    btVector3 n = (b - a).cross(c - a);
    const float len = n.length();
    if (len < kEps) return;
    n /= len;
    float s = n.dot(o - a);
    if (s < 0) n = -n, s = -s;
    const float denom = n.dot(d);
    if (denom < -kEps && s >= r) {
      const float t = (r - s) / denom;
      const btVector3 q = o + d * t - n * r;
      if (t >= 0 && t < best && PointInTriangle(q, a, b, c, n)) {
        best = t, hit = true, normal = n, point = q, triangle = index;
        return;
      }
    }
    const btVector3* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (auto& e : edges) {
      float t;
      btVector3 q;
      if (RayCapsule(o, d, *e[0], *e[1], r, best, t, q) && t < best) {
        best = t, hit = true, point = q, triangle = index;
        normal = (o + d * t - q).normalized();
      }
    }
  }
};

struct TriangleTouch final : btTriangleCallback {
  btVector3 centre;
  float r2 = 0;
  bool touching = false;
  void processTriangle(btVector3* t, int, int) override {
    if (!touching && ClosestOnTriangle(centre, t[0], t[1], t[2]).distance2(centre) <= r2) touching = true;
  }
};

}  // namespace

btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  // Ericson, Real-Time Collision Detection, 5.1.5.
  const btVector3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const btVector3 bp = p - b;
  const float d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const btVector3 cp = p - c;
  const float d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float den = 1 / (va + vb + vc);
  return a + ab * (vb * den) + ac * (vc * den);
}

bool MeshTouchesSphere(const ColliderRec& rec, const btVector3& centre, float radius) {
  const btTransform tf = ColliderWorldTransform(rec);
  TriangleTouch cb;
  cb.centre = tf.invXform(centre);
  cb.r2 = radius * radius;
  const btVector3 e(radius, radius, radius);
  static_cast<const btConcaveShape*>(rec.shape.get())->processAllTriangles(&cb, cb.centre - e, cb.centre + e);
  return cb.touching;
}

bool CastCollider(const ColliderRec& rec, const btVector3& from, const btVector3& to, float radius, float tmax,
                  CastHit& hit) {
  const btCollisionShape* shape = rec.shape.get();
  if (!shape) return false;
  const btTransform tf = ColliderWorldTransform(rec);
  const btVector3 o = tf.invXform(from), d = tf.invXform(to) - o;
  float t = 0;
  btVector3 n(0, 1, 0), point;
  int triangle = -1;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      if (radius > 0) {
        if (!SweepBox(o, d, h, radius, tmax, t, n, point)) return false;
      } else {
        if (!RayBox(o, d, h, tmax, t, n)) return false;
        point = o + d * t;
      }
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const float r = static_cast<const btSphereShape*>(shape)->getRadius();
      if (!RaySphere(o, d, btVector3(0, 0, 0), r + radius, tmax, t)) return false;
      n = (o + d * t).normalized();
      point = n * r;
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(shape);
      btVector3 a(0, 0, 0), b(0, 0, 0);
      a[cap->getUpAxis()] = -cap->getHalfHeight();
      b[cap->getUpAxis()] = cap->getHalfHeight();
      const float r = cap->getRadius();
      if (ClosestOnSegment(o, a, b).distance2(o) < (r + radius) * (r + radius)) return false;
      btVector3 q;
      if (!RayCapsule(o, d, a, b, r + radius, tmax, t, q)) return false;
      n = (o + d * t - q).normalized();
      point = q + n * r;
      break;
    }
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE: {
      auto* scaled = static_cast<const btScaledBvhTriangleMeshShape*>(shape);
      if (radius > 0) {
        if (MeshTouchesSphere(rec, from, radius)) return false;
        TriangleSweep cb;
        cb.o = o, cb.d = d, cb.r = radius, cb.best = tmax;
        const btVector3 e(radius, radius, radius);
        btVector3 lo = o, hi = o;
        lo.setMin(o + d * tmax);
        hi.setMax(o + d * tmax);
        scaled->processAllTriangles(&cb, lo - e, hi + e);
        if (!cb.hit) return false;
        t = cb.best, n = cb.normal, point = cb.point, triangle = cb.triangle;
      } else {
        const btVector3 s = scaled->getLocalScaling();
        const btVector3 inv(1 / s.x(), 1 / s.y(), 1 / s.z());
        TriangleRay cb(o * inv, (o + d) * inv, tmax);
        const_cast<btBvhTriangleMeshShape*>(scaled->getChildShape())->performRaycast(&cb, cb.m_from, cb.m_to);
        if (!cb.hit) return false;
        t = cb.m_hitFraction;
        n = (cb.normal * inv).normalized();
        point = o + d * t;
        triangle = cb.triangle;
      }
      break;
    }
    default:
      return false;
  }
  hit.t = t;
  hit.normal = tf.getBasis() * n;
  hit.point = tf(point);
  hit.triangle = triangle;
  return true;
}

}  // namespace qm::physics_detail
