// Internal records of the physics world (not for game code): what each collider, body and wheel
// is on the Bullet side, and the world state shared by the physics source files.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"

namespace qm {
class Collider;
class Rigidbody;
class WheelCollider;
class Transform;
}  // namespace qm

namespace qm::physics_detail {

struct BodyRec;
struct ColliderRec;

// What a Bullet collision object stands for (its user pointer).
enum class ObjKind : uint8_t { StaticSolid, StaticTrigger, BodySolid, BodyTrigger };

struct ObjInfo {
  ObjKind kind = ObjKind::StaticSolid;
  BodyRec* body = nullptr;       // for BodySolid and BodyTrigger
  ColliderRec* collider = nullptr;  // for everything but BodySolid (a compound of many)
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
  bool inWorld = false;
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
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics;

  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<Collider*> colliderList;
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<Rigidbody*> bodyList;
  uint32_t nextId = 1;
  bool dirty = false;     // something waits in Flush
  bool reassign = false;  // bodies came or went: colliders look for their body again
  std::vector<uint64_t> ignoredPairs;  // sorted collider-id pairs

  std::vector<RawContact> raw;
  std::vector<Pair> current, previous;
  std::vector<Event> events;
  std::vector<const btDbvtNode*> stack;  // for overlap queries
  btSphereShape castSphere{1.0f};

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  static bool Registered(const Collider* c, uint32_t id);
  static btBvhTriangleMeshShape* MeshShapeFor(const CollisionMesh& mesh);
  static std::shared_ptr<MeshCache> MeshCacheOf(const CollisionMesh& mesh);
  // Runs the wheels of one body for one step (WheelCollider.cpp).
  void StepWheels(BodyRec& body, float dt);
  static float WheelSpin(WheelCollider& w, float torque, float brake, float dt);
  bool WheelRay(const BodyRec& self, const btVector3& from, const btVector3& to, int layer, RaycastHit& hit,
                ColliderRec*& hitRec);
  bool ChildPairAllowed(const ColliderRec& a, const ColliderRec& b) const;
  bool Ignored(uint32_t a, uint32_t b) const;

  void Flush();
  void ResolveBody(ColliderRec& r);
  void DetachFromBody(ColliderRec& r);
  void BuildCollider(ColliderRec& r);
  void BuildBody(BodyRec& b);
  void RemoveBodyFromWorld(BodyRec& b);
  void RemoveObject(ColliderRec& r);
  void PlaceStatic(ColliderRec& r);
  void PlaceTriggers(BodyRec& b);
  void PullTransforms(float dt);
  void Integrate(float dt);
  void PushTransforms();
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
std::unique_ptr<btCollisionShape> BuildShape(Collider& c, Vector3 scale, float& volume, Vector3& centreLocal);
btTransform ColliderWorldTransform(const ColliderRec& r);
// Closest point of the collider's volume to p (Bullet space); returns false for shapes without one.
bool ClosestPointBt(const ColliderRec& r, const btVector3& p, btVector3& out);
uint64_t ChainStamp(const Transform* t, const Transform* stopAt);

}  // namespace qm::physics_detail
