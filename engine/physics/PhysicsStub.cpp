// Temporary: early implementation so code can be written against the headers.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/core/GameObject.h"

namespace qm {
namespace physics_detail { struct Impl {}; struct MeshCache {}; }

// Defines the physics API so that callers link and run, while nothing is simulated: queries find
// nothing, forces are dropped and a step only advances a counter. The free functions in Physics
// forward to the current world, or return a fixed default when there is none. Component setters
// store their value, and the collider ones then call ShapeChanged, which is empty here. What does
// keep real state is the layer matrix, the stored settings and the transforms moved through
// Rigidbody.
PhysicsWorld::PhysicsWorld(Runtime& rt) : rt_(rt), impl_(std::make_unique<physics_detail::Impl>()) {
  for (auto& m : matrix_) m = ~0u;
}
// Defaulted here, after Impl is defined, because destroying the owned impl_ needs the complete
// type.
PhysicsWorld::~PhysicsWorld() = default;
// Null when no Runtime is current, so callers must test the result.
PhysicsWorld* PhysicsWorld::Current() { Runtime* r = Runtime::Current(); return r ? &r->GetModule<PhysicsWorld>() : nullptr; }
// A set bit b in matrix_[a] means the two layers collide, and the constructor sets them all. Both
// rows are written to keep the matrix symmetric: ignoring 3 and 5 clears bit 5 of row 3 and bit 3
// of row 5. Layers outside 0 to 31 are dropped, which also keeps the shifts within 32 bits.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  if (ignore) { matrix_[a] &= ~(1u << b); matrix_[b] &= ~(1u << a); }
  else { matrix_[a] |= 1u << b; matrix_[b] |= 1u << a; }
}
// Reading one row is enough because IgnoreLayerCollision writes both. An invalid layer counts as
// not ignored.
bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return a >= 0 && a < 32 && b >= 0 && b < 32 && !(matrix_[a] & (1u << b)); }
void PhysicsWorld::IgnoreCollision(Collider*, Collider*, bool) {}
// The hit is left untouched, so callers may read it only after a true result.
bool PhysicsWorld::Raycast(Vector3, Vector3, RaycastHit*, float, int, QueryTriggerInteraction) { return false; }
// A count of 0 tells the caller that no element of the span was written.
int PhysicsWorld::RaycastNonAlloc(Vector3, Vector3, std::span<RaycastHit>, float, int, QueryTriggerInteraction) { return 0; }
bool PhysicsWorld::SphereCast(Vector3, float, Vector3, RaycastHit*, float, int, QueryTriggerInteraction) { return false; }
int PhysicsWorld::OverlapSphere(Vector3, float, std::span<Collider*>, int, QueryTriggerInteraction) { return 0; }
std::span<Collider* const> PhysicsWorld::colliders() const { return {}; }
std::span<Rigidbody* const> PhysicsWorld::bodies() const { return {}; }
// The step length is ignored; only the count moves on, with no pose or velocity changed.
void PhysicsWorld::FixedStep(float) { ++stepCount_; }
void PhysicsWorld::ObjectDestroying(GameObject*) {}
void PhysicsWorld::ComponentDestroying(Component*) {}
void PhysicsWorld::SceneUnloaded() {}
void PhysicsWorld::Teleported(GameObject*) {}
void PhysicsWorld::Add(Collider*) {}
void PhysicsWorld::Remove(Collider*) {}
void PhysicsWorld::ShapeChanged(Collider*) {}
void PhysicsWorld::Add(Rigidbody*) {}
void PhysicsWorld::Remove(Rigidbody*) {}
void PhysicsWorld::BodyChanged(Rigidbody*) {}

namespace Physics {
// Looks the world up afresh on each call, so no pointer outlives a change of Runtime.
static PhysicsWorld* W() { return PhysicsWorld::Current(); }
// The null hit tells the world that the caller wants only a yes or no.
bool Raycast(Vector3 o, Vector3 d, float m, int l, QueryTriggerInteraction q) { return W() && W()->Raycast(o, d, nullptr, m, l, q); }
bool Raycast(Vector3 o, Vector3 d, RaycastHit& h, float m, int l, QueryTriggerInteraction q) { return W() && W()->Raycast(o, d, &h, m, l, q); }
// Ray's constructor has already normalised the direction; the overload taking two vectors passes
// on whatever length it is given.
bool Raycast(const Ray& r, RaycastHit& h, float m, int l, QueryTriggerInteraction q) { return Raycast(r.origin, r.direction, h, m, l, q); }
int RaycastNonAlloc(Vector3 o, Vector3 d, std::span<RaycastHit> res, float m, int l, QueryTriggerInteraction q) { return W() ? W()->RaycastNonAlloc(o, d, res, m, l, q) : 0; }
std::vector<RaycastHit> RaycastAll(Vector3 o, Vector3 d, float m, int l, QueryTriggerInteraction q) {
  // The vector starts at full size to serve as the output buffer, then shrinks to the number of
  // hits written. This caps the result at 256 hits; a count of 0, as without a world, leaves it
  // empty.
  std::vector<RaycastHit> v(256); v.resize(static_cast<size_t>(RaycastNonAlloc(o, d, v, m, l, q))); return v; }
bool SphereCast(Vector3 o, float r, Vector3 d, RaycastHit& h, float m, int l, QueryTriggerInteraction q) { return W() && W()->SphereCast(o, r, d, &h, m, l, q); }
bool SphereCast(const Ray& ray, float r, RaycastHit& h, float m, int l, QueryTriggerInteraction q) { return SphereCast(ray.origin, r, ray.direction, h, m, l, q); }
int OverlapSphereNonAlloc(Vector3 p, float r, std::span<Collider*> res, int l, QueryTriggerInteraction q) { return W() ? W()->OverlapSphere(p, r, res, l, q) : 0; }
std::vector<Collider*> OverlapSphere(Vector3 p, float r, int l, QueryTriggerInteraction q) {
  // Same scheme as RaycastAll, with room for 1024 colliders.
  std::vector<Collider*> v(1024); v.resize(static_cast<size_t>(OverlapSphereNonAlloc(p, r, v, l, q))); return v; }
// One slot is enough to learn whether anything overlaps. The slot is never read, so it needs no
// initial value.
bool CheckSphere(Vector3 p, float r, int l, QueryTriggerInteraction q) { Collider* c[1]; return OverlapSphereNonAlloc(p, r, c, l, q) > 0; }
// Without a world, callers still get a usable downward gravity. SetGravity has nowhere to store a
// value in that case and does nothing.
Vector3 gravity() { return W() ? W()->gravity() : Vector3{0, -9.81f, 0}; }
void SetGravity(Vector3 g) { if (W()) W()->SetGravity(g); }
// Defaults to true when there is no world to ask.
bool queriesHitTriggers() { return W() ? W()->queriesHitTriggers : true; }
void SetQueriesHitTriggers(bool on) { if (W()) W()->queriesHitTriggers = on; }
void IgnoreLayerCollision(int a, int b, bool i) { if (W()) W()->IgnoreLayerCollision(a, b, i); }
bool GetIgnoreLayerCollision(int a, int b) { return W() && W()->GetIgnoreLayerCollision(a, b); }
void IgnoreCollision(Collider* a, Collider* b, bool i) { if (W()) W()->IgnoreCollision(a, b, i); }
}  // namespace Physics

// ---- components
Collider::~Collider() = default;
// The value is stored before ShapeChanged runs, so that the hook sees the new state. The collider
// setters below keep the same order.
void Collider::SetIsTrigger(bool on) { isTrigger_ = on; ShapeChanged(); }
void Collider::SetMaterial(const PhysicMaterial& m) { material_ = m; ShapeChanged(); }
// Searched on each call instead of cached, so reparenting needs no bookkeeping here.
Rigidbody* Collider::attachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }
// A box of zero size at the transform's position: it takes no account of the collider's centre or
// dimensions, and Contains holds only for that very point.
Bounds Collider::bounds() const { return Bounds(transform()->position(), Vector3::zero()); }
// Returns the query point itself, so a distance measured to the result is 0 for any p.
Vector3 Collider::ClosestPoint(Vector3 p) const { return p; }
bool Collider::Raycast(const Ray&, RaycastHit&, float) const { return false; }
void Collider::OnEnable() {}
void Collider::OnDisable() {}
void Collider::Reflect(Reflector& r) { r.ReadOnly("isTrigger", isTrigger_); }
// The single hook through which the collider setters report a change; it does nothing here.
void Collider::ShapeChanged() {}
void BoxCollider::SetCenter(Vector3 c) { center_ = c; ShapeChanged(); }
void BoxCollider::SetSize(Vector3 s) { size_ = s; ShapeChanged(); }
// The base entries are reported first, then the shape's own; the sphere and capsule versions
// follow the same pattern.
void BoxCollider::Reflect(Reflector& r) { Collider::Reflect(r); r.ReadOnly("center", center_); r.ReadOnly("size", size_); }
void SphereCollider::SetCenter(Vector3 c) { center_ = c; ShapeChanged(); }
void SphereCollider::SetRadius(float v) { radius_ = v; ShapeChanged(); }
void SphereCollider::Reflect(Reflector& r) { Collider::Reflect(r); r.ReadOnly("center", center_); r.ReadOnly("radius", radius_); }
void CapsuleCollider::SetCenter(Vector3 c) { center_ = c; ShapeChanged(); }
void CapsuleCollider::SetRadius(float v) { radius_ = v; ShapeChanged(); }
void CapsuleCollider::SetHeight(float v) { height_ = v; ShapeChanged(); }
// Stored as given. CapsuleShape clamps it to 0 to 2 (x, y, z) when it builds the Bullet shape.
void CapsuleCollider::SetDirection(int a) { direction_ = a; ShapeChanged(); }
void CapsuleCollider::Reflect(Reflector& r) { Collider::Reflect(r); r.ReadOnly("center", center_); r.ReadOnly("radius", radius_); r.ReadOnly("height", height_); r.ReadOnly("direction", direction_); }
CollisionMesh::CollisionMesh() = default;
CollisionMesh::~CollisionMesh() = default;
void CollisionMesh::MarkChanged() { cache_.reset(); }
// A flat rectangle in the xz plane, centred on the origin: sizes 4 and 2 give corners at x = ±2
// and z = ±1. The two triangles share the diagonal from corner 0 to corner 2, clockwise from
// above.
std::shared_ptr<CollisionMesh> CollisionMesh::Quad(float sx, float sz) {
  auto m = std::make_shared<CollisionMesh>();
  float x = sx * 0.5f, z = sz * 0.5f;
  m->vertices = {{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}};
  m->triangles = {0, 1, 2, 0, 2, 3};
  return m;
}
// The size is ignored and the mesh has no vertices or triangles, so code that walks its arrays
// must accept empty ones.
std::shared_ptr<CollisionMesh> CollisionMesh::Box(Vector3) { return std::make_shared<CollisionMesh>(); }
// The collider shares ownership of the mesh, which therefore lives at least as long as it stays
// assigned. Null is a valid value and means no mesh.
void MeshCollider::SetSharedMesh(std::shared_ptr<const CollisionMesh> m) { mesh_ = std::move(m); ShapeChanged(); }
void MeshCollider::Reflect(Reflector& r) { Collider::Reflect(r); }
Rigidbody::~Rigidbody() = default;
Vector3 Rigidbody::velocity() const { return velocity_; }
// Velocity is a stored number here: reading it returns the last value set, and no step turns it
// into motion.
void Rigidbody::SetVelocity(Vector3 v) { velocity_ = v; }
Vector3 Rigidbody::angularVelocity() const { return angularVelocity_; }
void Rigidbody::SetAngularVelocity(Vector3 w) { angularVelocity_ = w; }
Vector3 Rigidbody::position() const { return transform()->position(); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }
void Rigidbody::SetMass(float m) { mass_ = m; }
void Rigidbody::SetDrag(float d) { drag_ = d; }
void Rigidbody::SetAngularDrag(float d) { angularDrag_ = d; }
void Rigidbody::SetIsKinematic(bool on) { isKinematic_ = on; }
void Rigidbody::SetConstraints(RigidbodyConstraints c) { constraints_ = c; }
void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode m) { collisionDetectionMode_ = m; }
Vector3 Rigidbody::centerOfMass() const { return centerOfMass_; }
// The flag records that the centre was set by hand, and ResetCenterOfMass clears it.
void Rigidbody::SetCenterOfMass(Vector3 c) { centerOfMass_ = c; customCenterOfMass_ = true; }
void Rigidbody::ResetCenterOfMass() { customCenterOfMass_ = false; }
// centerOfMass_ is in the body's local space, so the transform's position, rotation and scale all
// apply.
Vector3 Rigidbody::worldCenterOfMass() const { return transform()->TransformPoint(centerOfMass_); }
// A unit tensor whatever the mass or colliders, which keeps divisions by it well defined.
Vector3 Rigidbody::inertiaTensor() const { return Vector3::one(); }
// This and the force and torque calls below discard their arguments, so velocity_ and
// angularVelocity_ stay as they were.
void Rigidbody::AddForce(Vector3, ForceMode) {}
void Rigidbody::AddRelativeForce(Vector3, ForceMode) {}
void Rigidbody::AddTorque(Vector3, ForceMode) {}
void Rigidbody::AddRelativeTorque(Vector3, ForceMode) {}
void Rigidbody::AddForceAtPosition(Vector3, Vector3, ForceMode) {}
void Rigidbody::AddExplosionForce(float, Vector3, float, float, ForceMode) {}
// Writes the transform at once instead of waiting for the next FixedStep, so position() returns
// the new place right away. MoveRotation does the same for rotation.
void Rigidbody::MovePosition(Vector3 p) { transform()->SetPosition(p); }
void Rigidbody::MoveRotation(Quaternion q) { transform()->SetRotation(q); }
// Gives the body's linear velocity for any point, leaving out the part that spin would add.
Vector3 Rigidbody::GetPointVelocity(Vector3) const { return velocity_; }
Vector3 Rigidbody::GetRelativePointVelocity(Vector3) const { return velocity_; }
void Rigidbody::Sleep() {}
void Rigidbody::WakeUp() {}
// Bodies always count as awake, whether or not Sleep was called.
bool Rigidbody::IsSleeping() const { return false; }
void Rigidbody::OnEnable() {}
void Rigidbody::OnDisable() {}
void Rigidbody::Reflect(Reflector& r) {
  // The velocities are read through the getters into locals and offered read-only, whereas the
  // settings below are passed as the members themselves, without going through the setters.
  Vector3 v = velocity(), w = angularVelocity();
  r.ReadOnly("velocity", v); r.ReadOnly("angularVelocity", w);
  r.Field("mass", mass_); r.Field("drag", drag_); r.Field("angularDrag", angularDrag_);
  r.Field("isKinematic", isKinematic_); r.Field("useGravity", useGravity_);
}
void JointSpring::Reflect(Reflector& r) { r.Field("spring", spring); r.Field("damper", damper); r.Field("targetPosition", targetPosition); }
// No friction at any slip, so a force computed from the curve comes out as 0.
float WheelFrictionCurve::Evaluate(float) const { return 0; }
void WheelFrictionCurve::Reflect(Reflector& r) { r.Field("stiffness", stiffness); }
// Gives the sideways curve its own starting values; it runs after the member initialisers and so
// overrides them.
WheelCollider::WheelCollider() { sidewaysFriction = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}; }
// h is written only when the wheel is grounded; on false the caller's value stays as it was.
bool WheelCollider::GetGroundHit(WheelHit& h) const { if (!grounded_) return false; h = hit_; return true; }
// The pose comes from the transform and the local centre alone, so steering and suspension travel
// do not show in it.
void WheelCollider::GetWorldPose(Vector3& p, Quaternion& q) const { p = transform()->TransformPoint(center); q = transform()->rotation(); }
void WheelCollider::Reflect(Reflector& r) { r.Field("motorTorque", motorTorque); r.Field("brakeTorque", brakeTorque); r.Field("steerAngle", steerAngle); }
}  // namespace qm
