// Internal records of the physics world (not for game code): what each collider, body and wheel
// is on the Bullet side, and the world state shared by the physics source files.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/QueryGrid.h"

namespace qm {
class Collider;
class Rigidbody;
class WheelCollider;
class Transform;
class GameObject;
}  // namespace qm

namespace qm::physics_detail {

struct BodyRec;
struct ColliderRec;
struct WheelContact;

// What a Bullet collision object stands for (its user pointer).
enum class ObjKind : uint8_t { StaticSolid, StaticTrigger, BodySolid, BodyTrigger };

struct ObjInfo {
  ObjKind kind = ObjKind::StaticSolid;
  BodyRec* body = nullptr;       // for BodySolid and BodyTrigger
  ColliderRec* collider = nullptr;  // for everything but BodySolid (a compound of many)
  btCollisionObject* object = nullptr;
  // Bounds the query grid files it by: Bullet's for objects in its world, our own for the others.
  btVector3 lo{0, 0, 0}, hi{0, 0, 0};
  // Place in the query grid.
  bool inGrid = false;
  bool outside = false;
  int cells[4] = {0, 0, -1, -1};  // x0, z0, x1, z1
  int32_t node = -1;              // first of its places (objects with a body)
  size_t footprint = 0;           // places reserved for it
  uint32_t seen = 0;
  size_t gridIndex = 0;
  uint32_t layers = 0;
  bool trigger = false;
};

struct MeshCache {
  std::unique_ptr<btTriangleIndexVertexArray> arrays;
  std::vector<btVector3> btVertices;  // mirrored into Bullet space
  std::vector<int> btIndices;         // winding reversed by the mirror
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct ColliderRec {
  Collider* collider = nullptr;
  uint32_t id = 0;
  ColliderShape kind = ColliderShape::Box;
  BodyRec* body = nullptr;                       // null: static
  std::unique_ptr<btCollisionShape> shape;       // null for wheels and for meshes that could not be built
  std::unique_ptr<btCollisionObject> object;     // static colliders and triggers
  ObjInfo info;
  int childIndex = -1;                           // index in the body's compound
  // Pose relative to the body's transform frame (engine space), or the world pose when static.
  Vector3 localPos;
  Quaternion localRot;
  uint64_t stamp = 0;                            // pose stamp of the transform chain
  int layer = 0;
  bool trigger = false;
  bool needsBuild = true;                        // shape or membership changed
  bool meshRejected = false;                     // error already logged for a mesh on a moving body
  bool poseRejected = false;                     // left out for a pose that is not a number
  Vector3 scale = Vector3::one();                // lossy scale the shape was built with
  Vector3 centre;                                // shape centre in the transform's rotated frame, scaled
  std::shared_ptr<MeshCache> mesh;               // keeps a mesh collider's data alive
  size_t index = 0;                              // in Impl::colliders
  float volume = 0;                              // for the computed centre of mass
  Vector3 centroid;                              // local to the body frame
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  ObjInfo info;
  std::vector<ColliderRec*> solids;
  std::vector<ColliderRec*> triggers;
  std::vector<ColliderRec*> wheels;
  Vector3 com;                   // centre of mass in the body frame (engine space)
  btTransform comShift;          // body frame -> centre-of-mass frame (Bullet space)
  // Applied settings, compared each step with the component's.
  bool kinematic = false;
  bool detect = true;
  float mass = 1;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  CollisionDetectionMode ccd = CollisionDetectionMode::Discrete;
  bool needsBuild = true;
  bool inWorld = false;          // built and stepped, and seen by queries
  // In Bullet's world too. A kinematic body with collision detection off is not: nothing can touch
  // it, so Bullet would only keep its bounds up to date (our step gives it its velocity).
  bool inBullet = false;
  uint32_t layerSet = 0;         // layers of its solid colliders
  uint32_t collideMask = 0;      // layers those collide with
  uint64_t stamp = 0;
  // Engine-space pose of the body frame (the object's transform), refreshed before and after steps.
  Vector3 pos;
  Quaternion rot;
  // Accumulated since the last step (engine space, world axes).
  Vector3 force, torque, linImpulse, angImpulse, accel, velChange, angAccel, angVelChange;
  bool hasMovePos = false, hasMoveRot = false;
  Vector3 movePos;
  Quaternion moveRot;
  Vector3 kinematicVel;          // velocity a kinematic body moved with during the last step
  Vector3 preVel;                // velocity just before the last step resolved contacts
  bool movedByScript = false;    // kinematic: MovePosition/MoveRotation applied this step
  bool simulated = false;        // dynamic and awake when the step began
  bool moved = false;            // placed or moved by the last step
  float ccdRadius = 0;           // continuous detection: radius of the swept sphere, 0 when off
  btVector3 ccdStart{0, 0, 0};   // centre of mass before the step
  btVector3 stepStartVel{0, 0, 0}, stepStartAngVel{0, 0, 0};  // before this step's forces
  size_t index = 0;              // in Impl::bodies
};

// One contact point found after a step, between the colliders a (lower id) and b.
struct RawContact {
  uint64_t key;
  uint32_t seq;
  ColliderRec* a;
  ColliderRec* b;
  btVector3 point;
  btVector3 normal;  // points from b towards a
  float distance;
  float impulse;
  bool trigger;
};

// A touching pair of colliders, as remembered from one step to the next.
struct Pair {
  uint64_t key = 0;
  Collider* ca = nullptr;
  Collider* cb = nullptr;
  Rigidbody* ra = nullptr;
  Rigidbody* rb = nullptr;
  uint32_t ida = 0, idb = 0;
  bool trigger = false;
  bool awake = true;     // at least one of the bodies is awake
  Vector3 va, vb;        // body velocities before the step
  int first = 0, count = 0;  // contacts in Impl::raw
};

// Bullet's dispatcher and solver with room made up front (Impl::ReserveForBodies): their arrays
// would otherwise grow whenever more bodies than ever before touch at once.
class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  void Reserve(int manifolds) { m_manifoldsPtr.reserve(manifolds); }
};

class Solver final : public btSequentialImpulseConstraintSolver {
 public:
  void Reserve(int bodies, int contacts);
};

// Stocks Bullet's recycled blocks for a world of this many bodies: the small blocks its collision
// algorithms take per touching pair, and blocks for its world-wide arrays to grow into
// (BulletMemory.cpp).
void ReserveBulletBlocks(size_t bodies);

enum class EventType : uint8_t { Exit, Enter, Stay };
struct Event {
  EventType type;
  Pair pair;
};

struct Impl final : btOverlapFilterCallback {
  explicit Impl(PhysicsWorld& w);
  ~Impl() override;

  PhysicsWorld& world;
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  Solver solver;
  btDiscreteDynamicsWorld dynamics;

  std::vector<std::unique_ptr<ColliderRec>> colliders;
  // Records of removed colliders, emptied, for the next one added: a collider switched off and on
  // again (a traffic car's wheels at every hand-over) costs no allocation.
  std::vector<std::unique_ptr<ColliderRec>> spareColliders;
  std::vector<Collider*> colliderList;
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<Rigidbody*> bodyList;
  uint32_t nextId = 1;
  size_t knownColliders = 0;   // collider components that exist, enabled or not
  size_t reservedBodies = 0;   // the body count Bullet's solver and blocks have room for
  size_t reservedObjects = 0;  // ... and the collision-object count its islands have room for
  bool dirty = false;     // something waits in Flush
  bool reassign = false;  // bodies came or went: colliders look for their body again
  std::vector<uint64_t> ignoredPairs;  // sorted collider-id pairs

  std::vector<RawContact> raw;
  std::vector<Pair> current, previous;
  std::vector<Event> events;
  QueryGrid grid;
  std::vector<GameObject*> walk;  // scratch of Teleported
  bool gridRebuild = false;  // static colliders came beyond the grid's bounds

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  static bool Registered(const Collider* c, uint32_t id);
  static btBvhTriangleMeshShape* MeshShapeFor(const CollisionMesh& mesh);
  static std::shared_ptr<MeshCache> MeshCacheOf(const CollisionMesh& mesh);
  // Runs the wheels of one body for one step (WheelCollider.cpp).
  void StepWheels(BodyRec& body, float dt);
  static float WheelSpin(WheelCollider& w, float torque, float brake, float dt);
  void Suspension(BodyRec& b, WheelContact& c, float sprung, float dt);
  // Applies the tyre's impulses; returns the wheel's spin.
  float Tyre(BodyRec& b, WheelContact& c, float torque, float brake, float dt);
  // First solid (not of `self`, on a layer `self` collides with) a sphere swept from-to meets.
  bool SweepSolids(const BodyRec& self, const btVector3& from, const btVector3& to, float radius, float& fraction);
  bool WheelRay(const BodyRec& self, const btVector3& from, const btVector3& to, int layer, RaycastHit& hit,
                ColliderRec*& hitRec);
  bool ChildPairAllowed(const ColliderRec& a, const ColliderRec& b) const;
  bool Ignored(uint32_t a, uint32_t b) const;

  void Flush();
  void ResolveBody(ColliderRec& r);
  void DetachFromBody(ColliderRec& r);
  void BuildCollider(ColliderRec& r);
  void AttachToBody(ColliderRec& r, Vector3 wp, Quaternion wq);
  void MakeStatic(ColliderRec& r, Vector3 pos, Quaternion rot);
  void BuildBody(BodyRec& b);
  const PhysicMaterial* FillCompound(BodyRec& b);
  void ConfigureBody(BodyRec& b, const PhysicMaterial* material);
  void RemoveBodyFromWorld(BodyRec& b);
  void RemoveObject(ColliderRec& r);
  void AddToWorld(ObjInfo& info);
  // Bullet's bounds of the object follow its pose, and the query grid its bounds.
  void Moved(ObjInfo& info);
  void RefreshBounds(ObjInfo& info) const;
  static bool BulletSees(const BodyRec& b) { return !b.kinematic || b.detect; }
  void PrepareQueries();
  void PlaceStatic(ColliderRec& r);
  void PlaceTriggers(BodyRec& b);
  void PullTransforms(float dt);
  void PullSettings(BodyRec& b);
  void PullPose(BodyRec& b, float dt);
  void PullCollider(ColliderRec& r);
  void Integrate(float dt);
  void SaveKinematicStates(float dt);
  void PushTransforms();
  void ClampFastBodies();
  // Room in the contact and event buffers, and in Bullet, for what the bodies in the world can touch.
  void ReserveForBodies();
  void ReserveForObjects();
  void CollectContacts();
  void Deliver();
  void DeliverSide(const Event& e, bool sideA);
  void Scrub(Collider* c);
  void Scrub(Rigidbody* r);
  void TeleportBody(BodyRec& b);
  void ReadBodyPose(BodyRec& b);  // body frame pose from Bullet
  void SetBodyPose(BodyRec& b, Vector3 p, Quaternion q, bool keepVelocity);
  btTransform BodyFrame(const BodyRec& b) const;
  BodyRec* BodyOf(Rigidbody* rb) const;
  Runtime& runtime() const;
};

inline ObjInfo* InfoOf(const btCollisionObject* o) { return static_cast<ObjInfo*>(o->getUserPointer()); }
inline bool IsTriggerKind(ObjKind k) { return k == ObjKind::StaticTrigger || k == ObjKind::BodyTrigger; }
// The collider behind a hit on object `o`, child `index` for compound bodies.
ColliderRec* ColliderAt(const btCollisionObject* o, int index);

// Geometry helpers (PhysicsShapes.cpp).
// The bounds Bullet sees of a box, sphere or capsule reach this far beyond the shape, so that a
// contact is kept as long as the contact points are (Bullet's contact breaking distance).
constexpr float kShapeBoundsPad = 0.02f;
std::unique_ptr<btCollisionShape> BuildShape(Collider& c, Vector3 scale, float& volume, Vector3& centreLocal);
btTransform ColliderWorldTransform(const ColliderRec& r);
// The world bounds of the collider's shape itself, without the pad (the shape must exist).
void ShapeBounds(const ColliderRec& r, btVector3& lo, btVector3& hi);
// Closest point of the collider's volume to p (Bullet space); returns false for shapes without one.
bool ClosestPointBt(const ColliderRec& r, const btVector3& p, btVector3& out);
uint64_t ChainStamp(const Transform* t, const Transform* stopAt);

// ---------------------------------------------------------------- QueryGrid walks

inline bool QueryGrid::Seen(ObjInfo& o) {
  if (o.seen == query_) return true;
  o.seen = query_;
  return false;
}

template <class Test>
void QueryGrid::VisitCell(size_t cell, Test&& test) {
  const Cell& c = cells_[cell];
  for (const GridEntry& e : c.statics) test(e);
  for (int32_t k = c.moving; k != kNone;) {
    const Chunk& chunk = chunks_[static_cast<size_t>(k)];
    for (int i = 0; i < chunk.count; ++i) test(chunk.entries[i]);
    k = chunk.next;
  }
}

template <class Test>
void QueryGrid::VisitOutside(Test&& test) {
  for (const GridEntry& e : outside_) test(e);
  for (int32_t k = outsideMoving_; k != kNone;) {
    const Chunk& chunk = chunks_[static_cast<size_t>(k)];
    for (int i = 0; i < chunk.count; ++i) test(chunk.entries[i]);
    k = chunk.next;
  }
}

template <class Visit>
void QueryGrid::WalkBox(const btVector3& lo, const btVector3& hi, const GridFilter& filter, Visit&& visit) {
  ++query_;
  auto test = [&](const GridEntry& e) {
    if (!(e.layers & filter.layers) || (e.trigger && !filter.triggers)) return;
    if (e.lo[0] > hi.x() || e.hi[0] < lo.x() || e.lo[1] > hi.y() || e.hi[1] < lo.y() || e.lo[2] > hi.z() ||
        e.hi[2] < lo.z())
      return;
    if (!Seen(*e.object)) visit(*e.object);
  };
  VisitOutside(test);
  if (nx_ == 0) return;
  const int x0 = std::max(0, static_cast<int>(std::floor((lo.x() - x0_) / cell_)));
  const int z0 = std::max(0, static_cast<int>(std::floor((lo.z() - z0_) / cell_)));
  const int x1 = std::min(nx_ - 1, static_cast<int>(std::floor((hi.x() - x0_) / cell_)));
  const int z1 = std::min(nz_ - 1, static_cast<int>(std::floor((hi.z() - z0_) / cell_)));
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) VisitCell(static_cast<size_t>(z * nx_ + x), test);
}

template <class Visit>
void QueryGrid::WalkSegment(const btVector3& from, const btVector3& to, float grow, float& tmax,
                            const GridFilter& filter, Visit&& visit) {
  ++query_;
  const btVector3 d = to - from;
  float inv[3];
  for (int i = 0; i < 3; ++i) inv[i] = std::fabs(d[i]) > 1e-12f ? 1.0f / d[i] : BT_LARGE_FLOAT;
  const float o[3] = {from.x(), from.y(), from.z()};
  // All three slabs without a branch between them: an entry the segment misses on the first axis
  // is as cheap to finish as to leave, and the walk mispredicts less.
  auto test = [&](const GridEntry& e) {
    if (!(e.layers & filter.layers) || (e.trigger && !filter.triggers)) return;
    float t0 = 0, t1 = tmax;
    for (int i = 0; i < 3; ++i) {
      const float a = (e.lo[i] - grow - o[i]) * inv[i], b = (e.hi[i] + grow - o[i]) * inv[i];
      t0 = std::max(t0, std::min(a, b));
      t1 = std::min(t1, std::max(a, b));
    }
    if (t0 <= t1 && !Seen(*e.object)) visit(*e.object);
  };
  VisitOutside(test);
  if (nx_ == 0) return;
  if (grow > 0) {
    // A swept sphere: the cells under the swept box that the segment passes within `grow` of,
    // nearest first, so a near hit ends the walk early.
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const int x0 = std::max(0, static_cast<int>(std::floor((lo.x() - grow - x0_) / cell_)));
    const int z0 = std::max(0, static_cast<int>(std::floor((lo.z() - grow - z0_) / cell_)));
    const int x1 = std::min(nx_ - 1, static_cast<int>(std::floor((hi.x() + grow - x0_) / cell_)));
    const int z1 = std::min(nz_ - 1, static_cast<int>(std::floor((hi.z() + grow - z0_) / cell_)));
    struct Cell {
      float t;
      int index;
    };
    Cell order[64];
    int n = 0;
    const bool ordered = (x1 - x0 + 1) * (z1 - z0 + 1) <= 64;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        float t0 = 0, t1 = tmax;
        const float lx = x0_ + x * cell_ - grow, hx = lx + cell_ + 2 * grow;
        const float lz = z0_ + z * cell_ - grow, hz = lz + cell_ + 2 * grow;
        bool meets = true;
        const float o[2] = {from.x(), from.z()}, dd[2] = {inv[0], inv[2]}, l[2] = {lx, lz}, h[2] = {hx, hz};
        for (int i = 0; i < 2 && meets; ++i) {
          float a = (l[i] - o[i]) * dd[i], b = (h[i] - o[i]) * dd[i];
          if (a > b) std::swap(a, b);
          t0 = std::max(t0, a), t1 = std::min(t1, b);
          meets = t0 <= t1;
        }
        if (!meets) continue;
        if (!ordered) {
          VisitCell(static_cast<size_t>(z * nx_ + x), test);
          continue;
        }
        int i = n++;
        while (i > 0 && order[i - 1].t > t0) order[i] = order[i - 1], --i;
        order[i] = {t0, z * nx_ + x};
      }
    for (int i = 0; i < n && order[i].t <= tmax; ++i) VisitCell(static_cast<size_t>(order[i].index), test);
    return;
  }
  // Amanatides-Woo walk over the cells in x-z, clipped to the grid.
  const float dx = d.x(), dz = d.z();
  float t0 = 0, t1 = tmax;
  auto clip = [&](float o, float dd, float lo, float hi) {
    if (std::fabs(dd) < 1e-12f) return o >= lo && o <= hi;
    float a = (lo - o) / dd, b = (hi - o) / dd;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(from.x(), dx, x0_, x0_ + cell_ * nx_) || !clip(from.z(), dz, z0_, z0_ + cell_ * nz_)) return;
  int cx = std::clamp(static_cast<int>(std::floor((from.x() + dx * t0 - x0_) / cell_)), 0, nx_ - 1);
  int cz = std::clamp(static_cast<int>(std::floor((from.z() + dz * t0 - z0_) / cell_)), 0, nz_ - 1);
  const int sx = dx > 0 ? 1 : -1, sz = dz > 0 ? 1 : -1;
  const bool mx = std::fabs(dx) > 1e-12f, mz = std::fabs(dz) > 1e-12f;
  const float ddx = mx ? cell_ / std::fabs(dx) : BT_LARGE_FLOAT, ddz = mz ? cell_ / std::fabs(dz) : BT_LARGE_FLOAT;
  float nextX = mx ? (x0_ + (cx + (sx > 0 ? 1 : 0)) * cell_ - from.x()) / dx : BT_LARGE_FLOAT;
  float nextZ = mz ? (z0_ + (cz + (sz > 0 ? 1 : 0)) * cell_ - from.z()) / dz : BT_LARGE_FLOAT;
  for (;;) {
    VisitCell(static_cast<size_t>(cz * nx_ + cx), test);
    const float next = std::min(nextX, nextZ);
    if (next > std::min(t1, tmax)) return;
    if (nextX < nextZ) {
      cx += sx, nextX += ddx;
      if (cx < 0 || cx >= nx_) return;
    } else {
      cz += sz, nextZ += ddz;
      if (cz < 0 || cz >= nz_) return;
    }
  }
}

}  // namespace qm::physics_detail
