// The physics world: membership of colliders and bodies, the fixed step, and contact events.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace qm {

using namespace physics_detail;

namespace {

// Used as a pair: Current() trusts the world only while the runtime it was fetched for is still
// the current one, and the world's destructor clears both so neither outlives it.
PhysicsWorld* g_cachedWorld = nullptr;
Runtime* g_cachedRuntime = nullptr;
// The world whose step is running, for Bullet's global compound-child filter.
PhysicsWorld* g_steppingWorld = nullptr;

// Contacts farther apart than this do not count as touching (Bullet keeps points a little beyond).
constexpr float kTouchDistance = 0.01f;
// A kinematic body whose transform jumps farther than this in one step was placed, not moved.
constexpr float kKinematicJump = 5.0f;
// Bullet lets a body drift off to sleep only once its linear and its angular speed have both
// stayed under these limits for a while.
constexpr float kSleepLinear = 0.08f;
constexpr float kSleepAngular = 0.08f;
// Room per body in the contact buffers: a car on the road touching a few others and a kerb.
constexpr size_t kContactsPerBody = 24;
// Sizes the pair lists, and the event list at twice this. With the floor of 32 bodies that is 256
// pairs, 512 events and, from the constant above, 768 raw contacts.
constexpr size_t kPairsPerBody = 8;
// ... and in Bullet's solver, which sees only the contacts that push bodies apart (a crashed car
// rests on a few points; wheels are rays).
constexpr size_t kSolverContactsPerBody = 8;

// Bullet passes this hook two shapes and no context, so the world comes from g_steppingWorld and
// the colliders from the user pointers BuildCollider put on the shapes. Outside a step, or for a
// shape without a record, the pair is let through.
bool ChildShapePairCallback(const btCollisionShape* a, const btCollisionShape* b) {
  if (!g_steppingWorld) return true;
  auto* ra = static_cast<const ColliderRec*>(a->getUserPointer());
  auto* rb = static_cast<const ColliderRec*>(b->getUserPointer());
  if (!ra || !rb) return true;
  return g_steppingWorld->impl().ChildPairAllowed(*ra, *rb);
}

bool FinitePose(Vector3 p, Quaternion q) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) && std::isfinite(q.y) &&
         std::isfinite(q.z) && std::isfinite(q.w);
}

// A pose that is not a number would poison Bullet's trees: it is refused with a log line.
bool CheckPose(Vector3 p, Quaternion q, const GameObject* go) {
  if (FinitePose(p, q)) return true;
  Debug::LogError("Physics: '" + go->name + "' has a position or rotation that is not a finite number; kept where it was");
  return false;
}

// Places a body without giving it motion. (Bullet's setCenterOfMassTransform keeps a kinematic
// body's old pose as the start of its next move, which would read as a velocity.)
void Place(btRigidBody& body, const btTransform& t) {
  body.setCenterOfMassTransform(t);
  // Has to follow the call above, which writes the interpolation pose itself and for a kinematic
  // body fills it with the old one.
  body.setInterpolationWorldTransform(t);
  body.setInterpolationLinearVelocity(body.getLinearVelocity());
  body.setInterpolationAngularVelocity(body.getAngularVelocity());
}

// One key for a pair whichever way round it is given: the smaller id goes in the high half. Ids 7
// and 3 give (3 << 32) | 7, the same as 3 and 7, so sorting by key orders by smaller id and then
// by larger.
uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

// Turns three freeze flags into a per-axis multiplier, 0 for frozen and 1 for free. With only y
// frozen the result is (1, 0, 1), and multiplying a velocity by it drops the y part.
btVector3 FactorFor(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
  return {HasFlag(c, x) ? 0.0f : 1.0f, HasFlag(c, y) ? 0.0f : 1.0f, HasFlag(c, z) ? 0.0f : 1.0f};
}

}  // namespace

// ================================================================ Impl

Impl::Impl(PhysicsWorld& w)
    : world(w), dispatcher(&config), dynamics(&dispatcher, &broadphase, &solver, &config) {
  // Integrate adds gravity itself, because each body can switch it off; a value here would come on
  // top of that.
  dynamics.setGravity(btVector3(0, 0, 0));
  // Bullet then refreshes the bounds of active objects only, so moving a sleeping static collider
  // has to go through Moved.
  dynamics.setForceUpdateAllAabbs(false);
  dynamics.getPairCache()->setOverlapFilterCallback(this);
  dynamics.getSolverInfo().m_numIterations = 10;
  // These two hooks are Bullet globals shared between worlds, not settings of this one, which is
  // why the stepping world is tracked separately.
  gCompoundChildShapePairCallback = &ChildShapePairCallback;
  gCompoundCompoundChildShapePairCallback = &ChildShapePairCallback;
  ReserveForBodies();
}

// Objects leave Bullet's world before the records that own them are freed, and the components'
// back pointers are cleared because the components may live longer than this world.
Impl::~Impl() {
  for (auto& b : bodies)
    if (b->inBullet) dynamics.removeRigidBody(b->body.get());
  for (auto& c : colliders)
    if (c->object && c->object->getBroadphaseHandle()) dynamics.removeCollisionObject(c->object.get());
  for (auto& c : colliders) c->collider->rec_ = nullptr;
  for (auto& b : bodies) b->rb->rec_ = nullptr;
}

Runtime& Impl::runtime() const { return world.runtime(); }

// Null means either no Rigidbody was given or it is not registered at the moment.
BodyRec* Impl::BodyOf(Rigidbody* rb) const { return rb ? rb->rec_ : nullptr; }

// The binary search depends on ignoredPairs staying sorted; IgnoreCollision inserts at the lower
// bound to keep it so.
bool Impl::Ignored(uint32_t a, uint32_t b) const {
  return !ignoredPairs.empty() && std::binary_search(ignoredPairs.begin(), ignoredPairs.end(), PairKey(a, b));
}

// The exact test for two colliders, needed because the broadphase sees a body only through the
// union of its colliders' layers. Looking at the mask of one side is enough, since
// IgnoreLayerCollision writes the matrix symmetrically.
bool Impl::ChildPairAllowed(const ColliderRec& a, const ColliderRec& b) const {
  if (a.body && a.body == b.body) return false;
  if (!(world.LayerCollisionMask(a.layer) & (1u << b.layer))) return false;
  return !Ignored(a.id, b.id);
}

// Decides which overlapping objects Bullet may make a contact pair for. Its answer is kept for as
// long as the pair exists, so a change to anything read here must take the object out of Bullet
// and add it again, which is what a rebuild does.
bool Impl::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const ObjInfo* i0 = InfoOf(static_cast<btCollisionObject*>(p0->m_clientObject));
  const ObjInfo* i1 = InfoOf(static_cast<btCollisionObject*>(p1->m_clientObject));
  if (!i0 || !i1) return false;
  if (i0->body && i0->body == i1->body) return false;
  if (!i0->body && !i1->body) return false;  // static against static
  const bool t0 = IsTriggerKind(i0->kind), t1 = IsTriggerKind(i1->kind);
  // Triggers skip this test, so a kinematic body still finds a static trigger although two solids
  // in that position would be dropped.
  if (!t0 && !t1) {
    // Solid against solid needs a body that physics moves.
    const bool d0 = i0->body && !i0->body->kinematic, d1 = i1->body && !i1->body->kinematic;
    if (!d0 && !d1) return false;
  }
  if ((i0->body && !i0->body->detect) || (i1->body && !i1->body->detect)) return false;
  // A body's solid object stands for several colliders and so answers with the unions made in
  // FillCompound; the other kinds have exactly one collider and use its layer.
  auto layers = [this](const ObjInfo* i, uint32_t& set, uint32_t& mask) {
    if (i->kind == ObjKind::BodySolid) {
      set = i->body->layerSet, mask = i->body->collideMask;
    } else {
      set = 1u << i->collider->layer, mask = world.LayerCollisionMask(i->collider->layer);
    }
  };
  uint32_t s0, m0, s1, m1;
  layers(i0, s0, m0);
  layers(i1, s1, m1);
  if (!(m0 & s1) || !(m1 & s0)) return false;
  // A body's solid object has no single collider, so its ignored pairs pass here and are turned
  // down child by child in ChildPairAllowed.
  if (i0->collider && i1->collider && Ignored(i0->collider->id, i1->collider->id)) return false;
  return true;
}

// ---------------------------------------------------------------- membership

void Impl::ResolveBody(ColliderRec& r) {
  BodyRec* found = nullptr;
  for (GameObject* g = r.collider->gameObject(); g && !found; g = g->parentObject())
    if (auto* rb = g->GetComponent<Rigidbody>()) found = rb->rec_;
  if (found == r.body) return;
  // Detaching works on the old owner and sets r.body to null, so the new owner can only be stored
  // afterwards.
  DetachFromBody(r);
  r.body = found;
  r.needsBuild = true;
  dirty = true;
}

// Enters an object in the query grid, not in Bullet. Where the object also belongs in Bullet, the
// caller adds it there first, so that RefreshBounds can copy the broadphase bounds.
void Impl::AddToWorld(ObjInfo& info) {
  RefreshBounds(info);
  const bool trigger = IsTriggerKind(info.kind);
  const uint32_t layers = info.kind == ObjKind::BodySolid ? info.body->layerSet : 1u << info.collider->layer;
  grid.Insert(info, layers, trigger);
  // Only static objects ask for a new grid when they are flagged outside it; the rebuild itself
  // waits for PrepareQueries, so many of them arriving together cost one.
  if (!info.body && info.outside) gridRebuild = true;
}

// Call after an object's transform has changed. Bullet's bounds are brought up to date first
// because RefreshBounds copies them into the grid. An object outside Bullet still updates the
// grid, and one in neither place is left alone.
void Impl::Moved(ObjInfo& info) {
  if (!info.object) return;
  if (info.object->getBroadphaseHandle()) dynamics.updateSingleAabb(info.object);
  else if (!info.inGrid) return;
  RefreshBounds(info);
  grid.Update(info);
  if (!info.body && info.outside) gridRebuild = true;
}

void Impl::RefreshBounds(ObjInfo& info) const {
  const btCollisionObject& o = *info.object;
  if (const btBroadphaseProxy* p = o.getBroadphaseHandle()) {
    info.lo = p->m_aabbMin;
    info.hi = p->m_aabbMax;
    return;
  }
  // What Bullet would give a static or kinematic object: its shape's bounds and the contact margin.
  o.getCollisionShape()->getAabb(o.getWorldTransform(), info.lo, info.hi);
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  info.lo -= margin;
  info.hi += margin;
}

// Pending builds go first because adding a static collider may itself ask for a grid rebuild,
// which is then served in the same call.
void Impl::PrepareQueries() {
  Flush();
  if (!gridRebuild) return;
  gridRebuild = false;
  grid.Rebuild();
}

// Takes a body out of the grid and out of Bullet and marks it for rebuilding, but keeps the Bullet
// body object, from which BuildBody carries over the velocities.
void Impl::RemoveBodyFromWorld(BodyRec& b) {
  grid.Remove(b.info);
  if (b.inBullet) dynamics.removeRigidBody(b.body.get());
  b.inWorld = b.inBullet = false;
  // The compound holds plain pointers to shapes the collider records own, so it is emptied before
  // any of them can be replaced. Removing from the end leaves the other children where they are.
  if (b.compound)
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  for (ColliderRec* s : b.solids) s->childIndex = -1;
  b.needsBuild = true;
  dirty = true;
}

// The collision object is kept for reuse. Triggers of a body that is not in Bullet have no
// broadphase handle, and then only the grid entry goes.
void Impl::RemoveObject(ColliderRec& r) {
  if (!r.object) return;
  grid.Remove(r.info);
  if (r.object->getBroadphaseHandle()) dynamics.removeCollisionObject(r.object.get());
}

void Impl::DetachFromBody(ColliderRec& r) {
  RemoveObject(r);
  BodyRec* b = r.body;
  if (!b) return;
  // A solid can be listed without being a child, for instance while its body waits to be built, so
  // the list is searched too. Triggers and wheels are not part of the compound, and losing one
  // leaves the body in place.
  if (r.childIndex >= 0 || std::find(b->solids.begin(), b->solids.end(), &r) != b->solids.end()) RemoveBodyFromWorld(*b);
  std::erase(b->solids, &r);
  std::erase(b->triggers, &r);
  std::erase(b->wheels, &r);
  r.childIndex = -1;
  r.body = nullptr;
}

// Bullet's transform sits at the centre of mass; this steps back to the frame the Transform uses.
// With a shift of (0, 0.5, 0), no rotation and Bullet's origin at (0, 2, 0), the result is (0,
// 1.5, 0).
btTransform Impl::BodyFrame(const BodyRec& b) const {
  return b.body->getWorldTransform() * b.comShift.inverse();
}

// Builds the shape from the current transform, then hands the record to AttachToBody or
// MakeStatic. ResolveBody must have settled r.body by then, which is why Flush runs it first.
void Impl::BuildCollider(ColliderRec& r) {
  r.needsBuild = false;
  Collider& c = *r.collider;
  // The collision object, and below it the body's compound, point at the old shape, so both let go
  // of it before BuildShape's result replaces it.
  RemoveObject(r);
  if (r.body && r.childIndex >= 0) RemoveBodyFromWorld(*r.body);
  Transform* t = c.transform();
  const Vector3 wp = t->position();
  const Quaternion wq = t->rotation();
  // Remembered because scale is baked into the shape: PlaceStatic and PullCollider compare against
  // it to tell a plain move from a rebuild.
  r.scale = t->lossyScale();
  // The layer becomes a shift count on 32-bit masks, so it must stay within 0 to 31; a layer of 40
  // is treated as 31.
  r.layer = Mathf::Clamp(c.gameObject()->layer, 0, 31);
  r.trigger = c.isTrigger() && r.kind != ColliderShape::Wheel;
  Vector3 centre;
  r.shape = BuildShape(c, r.scale, r.volume, centre);
  r.centre = centre;
  r.mesh = nullptr;
  if (r.kind == ColliderShape::Mesh) {
    if (auto& m = static_cast<MeshCollider&>(c).sharedMesh()) r.mesh = MeshCacheOf(*m);
  }
  if (r.shape) r.shape->setUserPointer(&r);
  if (!FinitePose(wp, wq) || !FinitePose(r.scale, Quaternion::identity())) {
    Debug::LogError("Physics: collider on '" + c.gameObject()->name + "' has a pose that is not a finite number; left out");
    r.shape.reset();
    // Makes PullCollider ask for a full build once the transform changes. The stamp saved below
    // keeps the bad pose from being tried, and logged, again at each step until then.
    r.poseRejected = true;
    r.stamp = ChainStamp(t, r.body ? r.body->rb->transform() : nullptr);
    return;
  }
  r.poseRejected = false;
  r.stamp = ChainStamp(t, r.body ? r.body->rb->transform() : nullptr);
  // The two paths expect different positions: AttachToBody adds the centre offset itself, while
  // MakeStatic is given a position that already has it.
  if (r.body) return AttachToBody(r, wp, wq);
  MakeStatic(r, wp + wq * centre, wq);
}

// Stores the collider's pose relative to its body and files it as a wheel, solid or trigger.
// Solids and triggers then wait for BuildBody; a wheel needs no collision object and is done at
// once.
void Impl::AttachToBody(ColliderRec& r, Vector3 wp, Quaternion wq) {
  BodyRec& b = *r.body;
  // The body may not be built yet: its frame is its transform's.
  const Transform* bodyT = b.rb->transform();
  const Quaternion inv = Quaternion::Inverse(bodyT->rotation());
  // A wheel is placed by its transform alone, others by their shape's centre. With no rotations, a
  // body at (10, 0, 0) and a collider at (10, 1, 0) with centre (0, 0.5, 0) give (0, 1.5, 0).
  r.localPos = inv * ((r.kind == ColliderShape::Wheel ? wp : wp + wq * r.centre) - bodyT->position());
  r.localRot = inv * wq;
  r.centroid = r.localPos;
  // A rebuilt collider may still be listed from last time, perhaps under the other kind if its
  // trigger switch changed, so it leaves each list before joining one.
  std::erase(b.solids, &r);
  std::erase(b.triggers, &r);
  std::erase(b.wheels, &r);
  if (r.kind == ColliderShape::Wheel) {
    b.wheels.push_back(&r);
    return;
  }
  dirty = true;
  if (!r.trigger) {
    b.solids.push_back(&r);
    // A new solid changes the compound, the mass centre and the layer unions, so the whole body is
    // rebuilt.
    RemoveBodyFromWorld(b);
    return;
  }
  b.triggers.push_back(&r);
  if (!r.shape) return;
  if (!r.object) r.object = std::make_unique<btCollisionObject>();
  r.info = {ObjKind::BodyTrigger, &b, &r};
  r.info.object = r.object.get();
  r.object->setCollisionShape(r.shape.get());
  r.object->setUserPointer(&r.info);
  // Without contact response the object is reported as touching but pushes nothing. Keeping it
  // from deactivating makes Bullet refresh its bounds as the body carries it along.
  r.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  r.object->forceActivationState(DISABLE_DEACTIVATION);
  b.needsBuild = true;  // placed and added with its body
}

void Impl::MakeStatic(ColliderRec& r, Vector3 pos, Quaternion rot) {
  r.localPos = pos;
  r.localRot = rot;
  if (!r.shape) return;
  const PhysicMaterial& material = r.collider->material();
  if (!r.object) r.object = std::make_unique<btCollisionObject>();
  r.info = {r.trigger ? ObjKind::StaticTrigger : ObjKind::StaticSolid, nullptr, &r};
  r.info.object = r.object.get();
  r.object->setCollisionShape(r.shape.get());
  r.object->setUserPointer(&r.info);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  r.object->setCollisionFlags(flags);
  // Bullet by default multiplies the friction of two surfaces, so storing the root makes the
  // product their geometric mean: 0.64 and 0.25 are stored as 0.8 and 0.5 and combine to 0.4.
  // Clamping at zero first keeps the root from giving NaN. Restitution is handled likewise.
  r.object->setFriction(std::sqrt(std::max(0.0f, material.dynamicFriction)));
  r.object->setRestitution(std::sqrt(Mathf::Clamp01(material.bounciness)));
  // Set before adding, because Bullet works out the object's first bounds from this transform as
  // it is added.
  r.object->setWorldTransform(ToBt(r.localPos, r.localRot));
  dynamics.addCollisionObject(r.object.get());
  // Static colliders sleep so Bullet leaves their bounds alone; moving one updates them by hand.
  r.object->forceActivationState(ISLAND_SLEEPING);
  AddToWorld(r.info);
}

// Moves a static collider to its transform without a rebuild. A changed scale needs a new shape
// and is left to the next Flush; a pose that is not finite leaves the collider where it was.
void Impl::PlaceStatic(ColliderRec& r) {
  Transform* t = r.collider->transform();
  const Vector3 wp = t->position();
  const Quaternion wq = t->rotation();
  if (t->lossyScale() != r.scale) {
    r.needsBuild = true;
    dirty = true;
    return;
  }
  if (!CheckPose(wp, wq, r.collider->gameObject())) return;
  r.localPos = wp + wq * r.centre;
  r.localRot = wq;
  if (r.object) {
    r.object->setWorldTransform(ToBt(r.localPos, r.localRot));
    Moved(r.info);
  }
}

// Only sets transforms. Callers that need the bounds to follow at once call Moved or AddToWorld
// afterwards; before a step Bullet refreshes them itself.
void Impl::PlaceTriggers(BodyRec& b) {
  if (b.triggers.empty()) return;
  const btTransform frame = BodyFrame(b);
  for (ColliderRec* r : b.triggers) {
    if (!r->object) continue;
    r->object->setWorldTransform(frame * ToBt(r->localPos, r->localRot));
  }
}

// The compound shape of a body's solid colliders around its centre of mass (set by hand, or the
// volume-weighted centre of the colliders); returns the surface of the first.
const PhysicMaterial* Impl::FillCompound(BodyRec& b) {
  Rigidbody& rb = *b.rb;
  while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
  float totalVolume = 0;
  Vector3 weighted;
  for (ColliderRec* s : b.solids)
    if (s->shape && s->volume > 0) totalVolume += s->volume, weighted += s->centroid * s->volume;
  // Volumes 1 at x = 0 and 3 at x = 2 put the centre at x = 1.5. With no volume to weigh by, the
  // centre is the body's own origin.
  b.com = rb.customCenterOfMass_ ? rb.centerOfMass_ : totalVolume > 0 ? weighted / totalVolume : Vector3::zero();
  // Written back so the component shows the computed centre; one set by hand is left alone.
  if (!rb.customCenterOfMass_) rb.centerOfMass_ = b.com;
  b.comShift = btTransform(btQuaternion::getIdentity(), ToBt(b.com));
  b.layerSet = 0;
  b.collideMask = 0;
  // Children are stored relative to the centre of mass, because Bullet takes a body's origin to be
  // that point.
  const btTransform toCom = b.comShift.inverse();
  const PhysicMaterial* material = nullptr;
  for (ColliderRec* s : b.solids) {
    s->childIndex = -1;
    if (!s->shape) continue;
    // The error is logged once per collider record, not at each rebuild. The skipped mesh keeps
    // childIndex at -1, the mark for a collider that is not in the compound.
    if (s->kind == ColliderShape::Mesh && !b.kinematic) {
      if (!s->meshRejected)
        Debug::LogError("MeshCollider on '" + s->collider->gameObject()->name +
                        "' belongs to a non-kinematic Rigidbody; the mesh is ignored");
      s->meshRejected = true;
      continue;
    }
    s->childIndex = b.compound->getNumChildShapes();
    b.compound->addChildShape(toCom * ToBt(s->localPos, s->localRot), s->shape.get());
    // These unions are what needBroadphaseCollision reads. They can let through more than the
    // single colliders allow, which ChildPairAllowed then sorts out.
    b.layerSet |= 1u << s->layer;
    b.collideMask |= world.LayerCollisionMask(s->layer);
    if (!material) material = &s->collider->material();
  }
  return material;
}

// Flags, surface, damping, constraints and continuous detection of a built body.
void Impl::ConfigureBody(BodyRec& b, const PhysicMaterial* material) {
  btRigidBody& body = *b.body;
  b.info = {ObjKind::BodySolid, &b, nullptr};
  b.info.object = &body;
  body.setUserPointer(&b.info);
  // Both bits are cleared first: Bullet marks a body of zero mass as static, and kinematic bodies
  // are built with zero mass; a body that has just stopped being kinematic also has to lose its
  // old flag.
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  // Stops Bullet from writing the world's gravity onto the body when it is added.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setDamping(0, 0);  // drag is ours
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  if (material) {
    body.setFriction(std::sqrt(std::max(0.0f, material->dynamicFriction)));
    body.setRestitution(std::sqrt(Mathf::Clamp01(material->bounciness)));
  }
  body.setLinearFactor(FactorFor(b.constraints, RigidbodyConstraints::FreezePositionX,
                                 RigidbodyConstraints::FreezePositionY, RigidbodyConstraints::FreezePositionZ));
  body.setAngularFactor(FactorFor(b.constraints, RigidbodyConstraints::FreezeRotationX,
                                  RigidbodyConstraints::FreezeRotationY, RigidbodyConstraints::FreezeRotationZ));
  // Bullet's own continuous detection skips compound shapes; ClampFastBodies does it instead.
  body.setCcdMotionThreshold(0);
  // Zero switches ClampFastBodies off for this body, which is right for discrete detection and for
  // a body without shapes.
  b.ccdRadius = 0;
  if (b.ccd != CollisionDetectionMode::Discrete && b.compound->getNumChildShapes() > 0) {
    btVector3 lo, hi;
    b.compound->getAabb(btTransform::getIdentity(), lo, hi);  // its children's padded bounds
    // Half the thinnest side, less the padding the children's bounds carry. Padded bounds of 2 by
    // 1 by 4 give 0.5 minus the pad, and never less than 0.005.
    const btVector3 e = hi - lo;
    b.ccdRadius = std::max(0.005f, 0.5f * std::min(e.x(), std::min(e.y(), e.z())) - kShapeBoundsPad);
  }
}

// Builds or rebuilds a body in a fixed order: out of Bullet and the grid, settings and compound
// refreshed, mass and flags set, placed, added, and its triggers last. Expects its colliders to
// have been attached already.
void Impl::BuildBody(BodyRec& b) {
  b.needsBuild = false;
  Rigidbody& rb = *b.rb;
  const bool existed = b.body != nullptr;
  // A rebuilt body goes on as it was; a new one starts with what was set on the component.
  btVector3 v = existed ? b.body->getLinearVelocity() : ToBt(rb.velocity_);
  btVector3 w = existed ? b.body->getAngularVelocity() : AxialToBt(rb.angularVelocity_);
  grid.Remove(b.info);
  if (b.inBullet) dynamics.removeRigidBody(b.body.get());
  b.inWorld = b.inBullet = false;
  // Triggers leave with their body and are put back at the end, once the new pose is known and it
  // is settled whether Bullet gets the body.
  for (ColliderRec* t : b.triggers) RemoveObject(*t);
  if (!b.compound) b.compound = std::make_unique<btCompoundShape>(false);

  Transform* t = rb.transform();
  b.pos = t->position();
  b.rot = t->rotation();
  if (!CheckPose(b.pos, b.rot, rb.gameObject())) b.pos = Vector3::zero(), b.rot = Quaternion::identity();
  b.stamp = ChainStamp(t, nullptr);
  b.kinematic = rb.isKinematic_;
  b.detect = rb.detectCollisions_;
  // The floor keeps 1 / mass in Integrate finite and keeps Bullet from taking a dynamic body of
  // zero mass for a static one.
  b.mass = std::max(rb.mass_, 1e-7f);
  b.constraints = rb.constraints_;
  b.ccd = rb.collisionDetectionMode_;
  const PhysicMaterial* material = FillCompound(b);

  btVector3 inertia(0, 0, 0);
  const float mass = b.kinematic ? 0.0f : b.mass;
  // With no shape to work from, a dynamic body gets the inertia of a solid cube with sides of 1,
  // which is mass / 6 about each axis; a mass of 12 gives 2.
  if (!b.kinematic && b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
  else if (!b.kinematic) inertia = btVector3(1, 1, 1) * (mass / 6.0f);
  if (!existed) {
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, b.compound.get(), inertia);
    b.body = std::make_unique<btRigidBody>(ci);
  } else {
    b.body->setCollisionShape(b.compound.get());
    b.body->setMassProps(mass, inertia);
  }
  ConfigureBody(b, material);
  btRigidBody& body = *b.body;
  Place(body, ToBt(b.pos, b.rot) * b.comShift);
  body.setGravity(btVector3(0, 0, 0));
  b.inWorld = true;
  // A body can be in the world and yet not in Bullet; it is then known to the grid alone, and so
  // are its triggers.
  b.inBullet = BulletSees(b);
  if (b.inBullet) dynamics.addRigidBody(&body);
  if (b.kinematic) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // The factor drops carried-over motion along axes that are frozen now.
    body.setLinearVelocity(v * body.getLinearFactor());
    body.setAngularVelocity(w * body.getAngularFactor());
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
  }
  // Comes after addRigidBody so that the grid takes over the bounds Bullet has just computed.
  AddToWorld(b.info);
  // Placed before being added, so the triggers' first bounds in Bullet and in the grid are the
  // right ones.
  PlaceTriggers(b);
  for (ColliderRec* tr : b.triggers) {
    if (!tr->object) continue;
    if (b.inBullet) dynamics.addCollisionObject(tr->object.get());
    AddToWorld(tr->info);
  }
}

// Carries out postponed changes. Each pass settles owners, then colliders, then bodies, since a
// collider's build needs its owner and a body's build needs its colliders' shapes and local poses.
void Impl::Flush() {
  if (!dirty) return;
  // A collider's build may dirty its body, a body's build nothing else; two passes settle it.
  for (int pass = 0; pass < 3 && dirty; ++pass) {
    dirty = false;
    // Set when a body was added or removed: any collider may then have a different owner, so each
    // one is looked up again, not just those waiting for a build.
    const bool all = reassign;
    reassign = false;
    for (auto& c : colliders)
      if (all || c->needsBuild) ResolveBody(*c);
    for (auto& c : colliders)
      if (c->needsBuild) BuildCollider(*c);
    for (auto& b : bodies)
      if (b->needsBuild) BuildBody(*b);
  }
}

// ---------------------------------------------------------------- the step

void Impl::SetBodyPose(BodyRec& b, Vector3 p, Quaternion q, bool keepVelocity) {
  if (!CheckPose(p, q, b.rb->gameObject())) return;
  btRigidBody& body = *b.body;
  const btVector3 v = body.getLinearVelocity(), w = body.getAngularVelocity();
  Place(body, ToBt(p, q) * b.comShift);
  if (keepVelocity) {
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
  } else {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  }
  if (!b.kinematic) body.activate(true);
  b.pos = p;
  b.rot = q;
  b.moved = true;
  Moved(b.info);
}

// Settings written on the component since the last step.
void Impl::PullSettings(BodyRec& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  // Both settings take part in pair filtering, and Bullet asks the filter again only when the body
  // is removed and added, hence a rebuild. Constraints and mass can change in place.
  if (rb.isKinematic_ != b.kinematic || rb.detectCollisions_ != b.detect) {
    b.needsBuild = true;
    dirty = true;
    return;
  }
  if (rb.constraints_ != b.constraints) {
    b.constraints = rb.constraints_;
    body.setLinearFactor(FactorFor(b.constraints, RigidbodyConstraints::FreezePositionX,
                                   RigidbodyConstraints::FreezePositionY, RigidbodyConstraints::FreezePositionZ));
    body.setAngularFactor(FactorFor(b.constraints, RigidbodyConstraints::FreezeRotationX,
                                    RigidbodyConstraints::FreezeRotationY, RigidbodyConstraints::FreezeRotationZ));
  }
  const float m = std::max(rb.mass_, 1e-7f);
  // Inertia grows in proportion to mass, so going from 2 to 6 triples it. The world-space tensor
  // is derived from the local one and has to be refreshed by hand. A kinematic body keeps zero
  // mass in Bullet and takes its new mass when rebuilt.
  if (!b.kinematic && m != b.mass) {
    const btVector3 inertia = body.getLocalInertia() * (m / b.mass);
    b.mass = m;
    body.setMassProps(m, inertia);
    body.updateInertiaTensor();
  }
}

// The body's transform moved, or MovePosition/MoveRotation asked for a pose.
void Impl::PullPose(BodyRec& b, float dt) {
  Rigidbody& rb = *b.rb;
  Transform* t = rb.transform();
  const uint64_t stamp = ChainStamp(t, nullptr);
  b.kinematicVel = Vector3::zero();
  b.movedByScript = false;
  b.moved = false;
  bool moved = stamp != b.stamp;
  // With no change on the transform the cached pose is the base, so a MovePosition alone keeps the
  // current rotation, and the other way round.
  Vector3 p = moved ? t->position() : b.pos;
  Quaternion q = moved ? t->rotation() : b.rot;
  // Stored even when the pose is refused below, so a bad transform is logged when it changes and
  // not at each step.
  b.stamp = stamp;
  if (b.hasMovePos || b.hasMoveRot) {
    if (b.hasMovePos) p = b.movePos;
    if (b.hasMoveRot) q = b.moveRot;
    b.hasMovePos = b.hasMoveRot = false;
    moved = true;
    // The Transform does not have this pose yet; the flag tells PushTransforms to write it there
    // even for a kinematic body.
    b.movedByScript = true;
  }
  if (!moved || !CheckPose(p, q, rb.gameObject())) return;
  if (!b.kinematic) return SetBodyPose(b, p, q, true);
  const Vector3 delta = p - b.pos;
  const btTransform target = ToBt(p, q) * b.comShift;
  if (delta.magnitude() > kKinematicJump) {
    Place(*b.body, target);
  } else {
    // Bullet derives the kinematic velocity from the previous pose at the step.
    b.body->setWorldTransform(target);
    // A move of 0.1 in a step of 0.02 counts as a speed of 5. Integrate copies it to preVel for
    // the collision events; a jump leaves it at zero.
    b.kinematicVel = delta / dt;
  }
  b.pos = p;
  b.rot = q;
  b.moved = true;
  Moved(b.info);
}

// A collider's transform (or its layer) changed since the last step.
void Impl::PullCollider(ColliderRec& r) {
  GameObject* go = r.collider->gameObject();
  if (Mathf::Clamp(go->layer, 0, 31) != r.layer && r.kind != ColliderShape::Wheel) {
    r.needsBuild = true;
    dirty = true;
    return;
  }
  const Transform* t = go->transform();
  // Has to be taken with the same arguments as in BuildCollider, or the two stamps could not be
  // compared.
  const uint64_t stamp = ChainStamp(t, r.body ? r.body->rb->transform() : nullptr);
  if (stamp == r.stamp) return;
  r.stamp = stamp;
  // After a rejected pose there is no shape to move, so only a full build brings the collider
  // back.
  if (r.poseRejected || t->lossyScale() != r.scale) {
    r.needsBuild = true;
    dirty = true;
    return;
  }
  ResolveBody(r);  // it may have moved to another parent
  // ResolveBody asks for a build when the owner changed; the new relative pose is then worked out
  // in AttachToBody.
  if (r.needsBuild) return;
  if (!r.body) return PlaceStatic(r);
  // A collider moved on its body: only its relative pose changes.
  BodyRec& b = *r.body;
  // Uses the body's cached pose, which PullPose has already renewed in this step.
  const Quaternion inv = Quaternion::Inverse(b.rot);
  const Quaternion wq = t->rotation();
  r.localPos = inv * (t->position() + (r.kind == ColliderShape::Wheel ? Vector3::zero() : wq * r.centre) - b.pos);
  r.localRot = inv * wq;
  if (r.childIndex >= 0) {
    // Passing true recomputes the compound's own bounds, which Moved then reads. The centre of
    // mass stays as the last build left it.
    b.compound->updateChildTransform(r.childIndex, b.comShift.inverse() * ToBt(r.localPos, r.localRot), true);
    Moved(b.info);
  }
}

// Bodies come before colliders because a collider's relative pose is measured against its body's
// new one. A body marked for rebuilding skips PullPose, since BuildBody reads the transform
// itself; the closing Flush lets rebuilds count in this step.
void Impl::PullTransforms(float dt) {
  for (auto& b : bodies) {
    if (!b->inWorld) continue;
    PullSettings(*b);
    if (!b->needsBuild) PullPose(*b, dt);
  }
  for (auto& c : colliders) PullCollider(*c);
  Flush();
}

// Turns the forces and velocity changes gathered since the last step into velocities, runs the
// wheels, then applies drag and the spin limit. Bullet afterwards only resolves contacts and moves
// the bodies.
void Impl::Integrate(float dt) {
  const Vector3 g = world.gravity();
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    Rigidbody& rb = *b.rb;
    if (!b.inWorld) continue;
    btRigidBody& body = *b.body;
    if (b.kinematic) {
      b.preVel = b.kinematicVel;
      b.simulated = true;
      // Kinematic bodies ignore forces; clearing them keeps old ones from taking effect should the
      // body become dynamic later.
      b.force = b.torque = b.linImpulse = b.angImpulse = b.accel = b.velChange = b.angAccel = b.angVelChange = {};
      continue;
    }
    const bool asleep = body.getActivationState() == ISLAND_SLEEPING;
    b.simulated = !asleep;
    b.stepStartVel = body.getLinearVelocity();
    b.stepStartAngVel = body.getAngularVelocity();
    if (!asleep) {
      const float invMass = 1.0f / b.mass;
      // With mass 2 and dt 0.02, a value of 10 adds 0.1 as a force, 0.2 as an acceleration, 5 as
      // an impulse and 10 as a velocity change.
      Vector3 dv = b.force * (invMass * dt) + b.accel * dt + b.linImpulse * invMass + b.velChange;
      if (rb.useGravity_) dv += g * dt;
      const btVector3 lf = body.getLinearFactor(), af = body.getAngularFactor();
      // The outer factor also removes speed the body already had along a frozen axis, not just
      // what is added now.
      btVector3 v = (body.getLinearVelocity() + ToBt(dv) * lf) * lf;
      btVector3 angularMomentum = AxialToBt(b.torque * dt + b.angImpulse);
      // Torque and angular impulse go through the inverse inertia, so heavy or long bodies turn
      // more slowly; angular acceleration and velocity change bypass it.
      btVector3 w = body.getAngularVelocity() + (body.getInvInertiaTensorWorld() * angularMomentum) * af +
                    AxialToBt(b.angAccel * dt + b.angVelChange) * af;
      body.setLinearVelocity(v);
      body.setAngularVelocity(w * af);
    }
    // Emptied for sleeping bodies too, so whatever is still pending on a body asleep here is lost
    // and does not pile up.
    b.force = b.torque = b.linImpulse = b.angImpulse = b.accel = b.velChange = b.angAccel = b.angVelChange = {};
    if (!b.wheels.empty()) StepWheels(b, dt);
    // Read again because StepWheels has had the body in its hands since the first look.
    b.simulated = body.getActivationState() != ISLAND_SLEEPING;
    if (!b.simulated) {
      b.preVel = Vector3::zero();
      continue;
    }
    // Dividing by 1 + drag * dt slows the body but cannot turn it round, however large the drag. A
    // drag of 2 with dt 0.02 leaves about 96 percent of the speed.
    btVector3 v = body.getLinearVelocity() * (1.0f / (1.0f + std::max(0.0f, rb.drag_) * dt));
    btVector3 w = body.getAngularVelocity() * (1.0f / (1.0f + std::max(0.0f, rb.angularDrag_) * dt));
    const float maxW = std::max(0.0f, rb.maxAngularVelocity_);
    // A body that does not spin cannot pass this test, even with a limit of zero, so the division
    // by the length is never by zero.
    if (w.length2() > maxW * maxW) w *= maxW / w.length();
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
    // Taken before Bullet resolves contacts, so collision events report the speed of the approach
    // and not what is left after the impact.
    b.preVel = FromBt(v);
  }
}

// Pulls back bodies that moved too far in one step to have met what was in their way. Runs right
// after Bullet's step and measures from ccdStart, which FixedStep saves just before it.
void Impl::ClampFastBodies() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld || b.kinematic || b.ccdRadius <= 0 || !b.simulated) continue;
    btRigidBody& body = *b.body;
    const btVector3 end = body.getCenterOfMassPosition();
    const btVector3 motion = end - b.ccdStart;
    // A move no longer than the inner sphere's radius cannot carry the body clean past a surface,
    // so the sweep is skipped.
    if (motion.length2() <= b.ccdRadius * b.ccdRadius) continue;
    // The sphere that fits inside the body, swept over the step's move. Where it meets a solid,
    // the body goes only as far as its leading side (its bounds along the move) reaches, plus a
    // little into the solid, so that the next step finds the contact and resolves the impact.
    float fraction;
    if (!SweepSolids(b, b.ccdStart, end, b.ccdRadius, fraction)) continue;
    const float length = motion.length();
    const btVector3 dir = motion / length;
    // The bounds are taken with the rotation at the end of the step but at the starting position.
    btTransform start = body.getWorldTransform();
    start.setOrigin(b.ccdStart);
    btVector3 lo, hi;
    b.compound->getAabb(start, lo, hi);
    float lead = 0;
    // Distance from the centre to the far side of the bounds along the move. Moving straight along
    // x this is simply hi.x minus the start; on a slant each axis adds its share.
    for (int i = 0; i < 3; ++i) lead += std::fabs(dir[i]) * (dir[i] > 0 ? hi[i] - b.ccdStart[i] : b.ccdStart[i] - lo[i]);
    lead = std::max(b.ccdRadius, lead - kShapeBoundsPad);
    const float overlap = std::min(0.05f, 0.2f * b.ccdRadius);
    // With length 3, fraction 0.5, radius 0.5 and lead 1 the overlap is 0.05, so the body travels
    // 1.5 - 0.5 + 0.05 = 1.05.
    const float travel = fraction * length - (lead - b.ccdRadius) + overlap;
    if (travel >= length) continue;
    btTransform t = body.getWorldTransform();
    t.setOrigin(b.ccdStart + dir * std::max(0.0f, travel));
    // Only the position is pulled back; the velocity stays, so that the contact found in the next
    // step has an impact to resolve.
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
  }
}

void Impl::SaveKinematicStates(float dt) {
  // Bullet gives the kinematic bodies in its world the velocity of their move as it steps; the
  // ones outside it get theirs the same way (one standing still at rest already has it).
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld || b.inBullet || !b.kinematic) continue;
    btRigidBody& body = *b.body;
    // A body that has just stopped still carries the speed of its last move, so it goes through
    // once more to have it set to zero.
    if (!b.moved && body.getLinearVelocity().isZero() && body.getAngularVelocity().isZero()) continue;
    body.saveKinematicState(dt);
  }
}

void Impl::ReadBodyPose(BodyRec& b) {
  const btTransform f = BodyFrame(b);
  b.pos = FromBt(f.getOrigin());
  // Normalizing keeps rounding errors in the rotation from building up over many steps.
  b.rot = FromBt(f.getRotation()).normalized();
}

// Writes the step's results to the Transforms. Dynamic bodies that were awake are read back from
// Bullet; a kinematic one is written only when MovePosition or MoveRotation moved it, since
// otherwise its pose came from the Transform in the first place.
void Impl::PushTransforms() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld) continue;
    if (!b.kinematic && b.simulated) {
      ReadBodyPose(b);
      Moved(b.info);
      b.moved = true;
    }
    if (!b.moved) continue;
    if (!b.kinematic || b.movedByScript) {
      Transform* t = b.rb->transform();
      t->SetPositionAndRotation(b.pos, b.rot);
      // Renewed after our own write, or PullPose would take it for a move by the user in the next
      // step.
      b.stamp = ChainStamp(t, nullptr);
    }
    if (b.triggers.empty()) continue;
    // A kinematic body in Bullet's world stood still through the step, its triggers placed before it.
    if (!b.kinematic || !b.inBullet) PlaceTriggers(b);
    for (ColliderRec* tr : b.triggers) Moved(tr->info);
  }
  // A dynamic body below another one keeps its own pose: writing the parent's transform moved it
  // along, so it is written back (user moves were taken before the step, so this is all ours).
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld || b.kinematic) continue;
    Transform* t = b.rb->transform();
    if (!t->parent() || ChainStamp(t, nullptr) == b.stamp) continue;
    t->SetPositionAndRotation(b.pos, b.rot);
    b.stamp = ChainStamp(t, nullptr);
  }
}

// ---------------------------------------------------------------- contacts

void Solver::Reserve(int bodies, int contacts) {
  m_tmpSolverBodyPool.reserve(bodies + 1);  // and the fixed body
  m_tmpSolverContactConstraintPool.reserve(contacts);
  m_tmpSolverContactFrictionConstraintPool.reserve(contacts);  // one friction direction per contact
  m_orderTmpConstraintPool.reserve(contacts);
  m_orderFrictionConstraintPool.reserve(contacts);
}

// Called at construction and whenever a body is added, so that the step itself seldom has to
// allocate. Fewer than 32 bodies are counted as 32.
void Impl::ReserveForBodies() {
  const size_t n = std::max<size_t>(bodies.size(), 32);
  // At least doubles, so adding bodies one by one does not reallocate each time: the 33rd needs
  // room for 792 raw contacts and takes the list from 768 to 1536.
  auto grow = [](auto& v, size_t need) {
    if (v.capacity() < need) v.reserve(std::max(need, 2 * v.capacity()));
  };
  grow(raw, kContactsPerBody * n);
  grow(current, kPairsPerBody * n);
  grow(previous, kPairsPerBody * n);
  // A pair that switches between trigger and solid contact yields an exit and an enter in one
  // step, hence twice the room.
  grow(events, 2 * kPairsPerBody * n);
  // Bodies come when a scene loads or traffic spawns; the room Bullet takes as they start touching
  // during play is made now.
  if (n <= reservedBodies) return;
  reservedBodies = n;
  dispatcher.Reserve(static_cast<int>(kPairsPerBody * n));
  solver.Reserve(static_cast<int>(n), static_cast<int>(kSolverContactsPerBody * n));
  ReserveBulletBlocks(n);
}

void Impl::ReserveForObjects() {
  // The lists of colliders (and their spare records) hold at most every collider there is; every
  // collider and body is at most one collision object, and Bullet's island search sizes its array
  // to their count each step.
  const size_t known = std::max(knownColliders, colliders.size());
  auto grow = [](auto& v, size_t need) {
    if (v.capacity() < need) v.reserve(std::max(need, 2 * v.capacity()));
  };
  grow(colliders, known);
  grow(colliderList, known);
  grow(spareColliders, known);
  const size_t objects = known + bodies.size();
  if (objects <= reservedObjects) return;
  // Doubles as well: with 100 reserved, the 101st object raises the reserve to 200.
  reservedObjects = std::max(objects, 2 * reservedObjects);
  dynamics.getSimulationIslandManager()->getUnionFind().allocate(static_cast<int>(reservedObjects));
}

// Turns Bullet's manifolds into events: touching points are gathered, sorted by pair, grouped into
// one Pair each, and compared with last step's pairs. The points stay in raw because DeliverSide
// reads them through first and count.
void Impl::CollectContacts() {
  raw.clear();
  current.clear();
  // Breaks ties in the sort below, which is not stable, so the points of a pair stay in the order
  // Bullet gave them.
  uint32_t seq = 0;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const ObjInfo* i0 = InfoOf(m->getBody0());
    const ObjInfo* i1 = InfoOf(m->getBody1());
    if (!i0 || !i1) continue;
    const bool trigger = IsTriggerKind(i0->kind) || IsTriggerKind(i1->kind);
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kTouchDistance) continue;
      // A body's solid object covers several colliders; the child index on the contact point says
      // which one was touched.
      ColliderRec* a = ColliderAt(m->getBody0(), pt.m_index0);
      ColliderRec* b = ColliderAt(m->getBody1(), pt.m_index1);
      if (!a || !b) continue;
      btVector3 normal = pt.m_normalWorldOnB;  // from b towards a
      // Puts the smaller id first to match PairKey. The normal is turned with the swap, so it
      // still points from b towards a.
      if (a->id > b->id) std::swap(a, b), normal = -normal;
      raw.push_back({PairKey(a->id, b->id), seq++, a, b, (pt.m_positionWorldOnA + pt.m_positionWorldOnB) * 0.5f,
                     normal, pt.getDistance(), pt.getAppliedImpulse(), trigger});
    }
  }
  std::sort(raw.begin(), raw.end(),
            [](const RawContact& x, const RawContact& y) { return x.key != y.key ? x.key < y.key : x.seq < y.seq; });
  for (size_t i = 0; i < raw.size();) {
    size_t j = i;
    while (j < raw.size() && raw[j].key == raw[i].key) ++j;
    const RawContact& c = raw[i];
    Pair p;
    p.key = c.key;
    p.ca = c.a->collider;
    p.cb = c.b->collider;
    p.ra = c.a->body ? c.a->body->rb : nullptr;
    p.rb = c.b->body ? c.b->body->rb : nullptr;
    p.ida = c.a->id;
    p.idb = c.b->id;
    p.trigger = c.trigger;
    p.va = c.a->body ? c.a->body->preVel : Vector3::zero();
    p.vb = c.b->body ? c.b->body->preVel : Vector3::zero();
    auto awake = [](const ColliderRec* r) { return r->body && r->body->simulated; };
    // A static collider counts as not awake. When neither side is awake, the pair still exists but
    // sends no stay event.
    p.awake = awake(c.a) || awake(c.b);
    p.first = static_cast<int>(i);
    p.count = static_cast<int>(j - i);
    current.push_back(p);
    i = j;
  }
  // Exits first, then enters, then stays, each in pair order.
  events.clear();
  // One merge of two lists sorted by key, run once per kind of event. With keys 3 and 5 before and
  // 5 and 8 now, the passes give exit 3, enter 8 and stay 5.
  for (EventType wanted : {EventType::Exit, EventType::Enter, EventType::Stay}) {
    size_t a = 0, b = 0;
    while (a < previous.size() || b < current.size()) {
      if (b == current.size() || (a < previous.size() && previous[a].key < current[b].key)) {
        if (wanted == EventType::Exit) events.push_back({EventType::Exit, previous[a]});
        ++a;
      } else if (a == previous.size() || current[b].key < previous[a].key) {
        if (wanted == EventType::Enter) events.push_back({EventType::Enter, current[b]});
        ++b;
      } else if (previous[a].trigger != current[b].trigger) {
        // A collider became a trigger (or stopped being one): one kind of contact ends, the other begins.
        if (wanted == EventType::Exit) events.push_back({EventType::Exit, previous[a]});
        if (wanted == EventType::Enter) events.push_back({EventType::Enter, current[b]});
        ++a, ++b;
      } else {
        if (wanted == EventType::Stay && current[b].awake) events.push_back({EventType::Stay, current[b]});
        ++a, ++b;
      }
    }
  }
  // Swapping instead of copying keeps the capacity of both lists; what ends up in current is
  // cleared at the next collection.
  previous.swap(current);
}

namespace {

template <class F>
void ForEachReceiver(Runtime& rt, GameObject* go, const char* what, F&& call) {
  if (!go || !go->activeInHierarchy() || go->IsDestroyRequested()) return;
  // Fixed before the first call, so components that a callback adds do not get this event, while
  // the second bound in the loop covers a list that has shrunk. Indexing is used because a
  // callback may reallocate the list.
  const size_t n = go->components().size();
  for (size_t i = 0; i < n && i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (c->IsDestroyRequested()) continue;
    // An exception from one component is logged and the next component still gets its call.
    try {
      call(c);
    } catch (...) {
      rt.LogException(what, c, std::current_exception());
    }
  }
}

}  // namespace

// Sends an event to one of the two sides: the collider's own object and, where that is a different
// one, its body's object.
void Impl::DeliverSide(const Event& e, bool sideA) {
  const Pair& p = e.pair;
  Collider* self = sideA ? p.ca : p.cb;
  Collider* other = sideA ? p.cb : p.ca;
  Rigidbody* selfBody = sideA ? p.ra : p.rb;
  Rigidbody* otherBody = sideA ? p.rb : p.ra;
  // Scrub sets both colliders to null when either is destroyed, which cancels the event here.
  if (!self || !other) return;
  GameObject* targets[2] = {self->gameObject(), selfBody ? selfBody->gameObject() : nullptr};
  if (targets[1] == targets[0]) targets[1] = nullptr;
  Runtime& rt = runtime();
  if (p.trigger) {
    // Indexed by the value of EventType, so the order of the names has to follow the enum.
    static constexpr const char* kNames[] = {"OnTriggerExit", "OnTriggerEnter", "OnTriggerStay"};
    const char* name = kNames[static_cast<int>(e.type)];
    for (GameObject* go : targets)
      ForEachReceiver(rt, go, name, [&](Component* c) {
        if (e.type == EventType::Enter) c->OnTriggerEnter(other);
        else if (e.type == EventType::Stay) c->OnTriggerStay(other);
        else c->OnTriggerExit(other);
      });
    return;
  }
  Collision col;
  col.collider = other;
  col.rigidbody = otherBody;
  col.transform = otherBody ? otherBody->transform() : other->transform();
  col.gameObject = otherBody ? otherBody->gameObject() : other->gameObject();
  // Velocity of the other side as seen from this one. If a moves at 10 along x towards a resting
  // b, a's side gets -10 and b's side gets 10.
  col.relativeVelocity = sideA ? p.vb - p.va : p.va - p.vb;
  // An exit has no points: raw holds this step's contacts only, and an exit's first and count
  // belong to an earlier step.
  if (e.type != EventType::Exit) {
    const int count = std::min(p.count, Collision::kMaxContacts);
    // Runs over the full count so the impulse includes points beyond kMaxContacts, which no longer
    // fit in the buffer.
    for (int i = 0; i < p.count; ++i) {
      const RawContact& rc = raw[static_cast<size_t>(p.first + i)];
      const Vector3 normal = sideA ? FromBt(rc.normal) : -FromBt(rc.normal);
      col.impulse += normal * rc.impulse;
      if (i >= count) continue;
      ContactPoint& cp = col.contactBuffer[static_cast<size_t>(i)];
      cp.point = FromBt(rc.point);
      cp.normal = normal;
      cp.separation = rc.distance;
      cp.thisCollider = self;
      cp.otherCollider = other;
    }
    col.contactCount = count;
  }
  static constexpr const char* kNames[] = {"OnCollisionExit", "OnCollisionEnter", "OnCollisionStay"};
  const char* name = kNames[static_cast<int>(e.type)];
  for (GameObject* go : targets)
    ForEachReceiver(rt, go, name, [&](Component* c) {
      if (e.type == EventType::Enter) c->OnCollisionEnter(col);
      else if (e.type == EventType::Stay) c->OnCollisionStay(col);
      else c->OnCollisionExit(col);
    });
}

// The id is compared too, because a collider removed and added again within a callback has a new
// record and must not receive events meant for the old one.
bool Impl::Registered(const Collider* c, uint32_t id) { return c && c->rec_ && c->rec_->id == id; }

void Impl::Deliver() {
  // Callbacks may add, remove, disable or destroy anything; every event is checked again as it
  // goes out, and the buffers here are not touched by membership changes.
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    // Exits still go out when a collider has been switched off, as that is often what ended the
    // contact. The same test is repeated between the two sides because the first side's callbacks
    // may have removed either collider.
    if (e.type != EventType::Exit && (!Registered(e.pair.ca, e.pair.ida) || !Registered(e.pair.cb, e.pair.idb)))
      continue;
    DeliverSide(e, true);
    if (e.type != EventType::Exit && (!Registered(e.pair.ca, e.pair.ida) || !Registered(e.pair.cb, e.pair.idb)))
      continue;
    DeliverSide(e, false);
  }
  events.clear();
}

// Drops a destroyed collider from the remembered pairs, so no exit is made for it later. Waiting
// events are blanked and not erased, because Deliver may be walking through that list at this
// moment.
void Impl::Scrub(Collider* c) {
  std::erase_if(previous, [c](const Pair& p) { return p.ca == c || p.cb == c; });
  for (Event& e : events)
    if (e.pair.ca == c || e.pair.cb == c) e.pair.ca = e.pair.cb = nullptr;
}

// The pair itself stays, as its colliders are still there; only the pointers to the destroyed body
// go.
void Impl::Scrub(Rigidbody* r) {
  for (Pair& p : previous) {
    if (p.ra == r) p.ra = nullptr;
    if (p.rb == r) p.rb = nullptr;
  }
  for (Event& e : events) {
    if (e.pair.ra == r) e.pair.ra = nullptr;
    if (e.pair.rb == r) e.pair.rb = nullptr;
  }
}

// Puts a body where its Transform is now, at rest, and drops forces and moves still waiting. The
// stamp is renewed so that PullPose does not see a move; a body not yet in the world gets its pose
// when it is built.
void Impl::TeleportBody(BodyRec& b) {
  Transform* t = b.rb->transform();
  b.hasMovePos = b.hasMoveRot = false;
  b.force = b.torque = b.linImpulse = b.angImpulse = b.accel = b.velChange = b.angAccel = b.angVelChange = {};
  if (!b.inWorld) return;
  SetBodyPose(b, t->position(), t->rotation(), false);
  b.stamp = ChainStamp(t, nullptr);
  b.kinematicVel = Vector3::zero();
  PlaceTriggers(b);
  for (ColliderRec* tr : b.triggers) Moved(tr->info);
}

// ================================================================ PhysicsWorld

PhysicsWorld::PhysicsWorld(Runtime& rt) : rt_(rt) {
  InstallBulletMemory();
  // All bits set: each layer collides with each other one until told otherwise.
  for (auto& m : matrix_) m = ~0u;
  impl_ = std::make_unique<Impl>(*this);
}

PhysicsWorld::~PhysicsWorld() {
  impl_.reset();
  if (g_cachedWorld == this) g_cachedWorld = nullptr, g_cachedRuntime = nullptr;
  if (g_steppingWorld == this) g_steppingWorld = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  // Asks the runtime for its module only when the runtime has changed or the cached world was
  // destroyed.
  if (rt != g_cachedRuntime || !g_cachedWorld) {
    g_cachedWorld = &rt->GetModule<PhysicsWorld>();
    g_cachedRuntime = rt;
  }
  return g_cachedWorld;
}

// Writes both rows so the matrix stays symmetric, which ChildPairAllowed relies on. Ignoring 3
// against 5 clears bit 5 of row 3 and bit 3 of row 5.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Debug::LogError("IgnoreLayerCollision: layers must be between 0 and 31");
    return;
  }
  const uint32_t before = matrix_[a];
  if (ignore) {
    matrix_[a] &= ~(1u << b);
    matrix_[b] &= ~(1u << a);
  } else {
    matrix_[a] |= 1u << b;
    matrix_[b] |= 1u << a;
  }
  // Because both rows change together, an unchanged row a means there is nothing to do, and the
  // costly rebuild is avoided.
  if (matrix_[a] == before) return;
  // Pairs already found were filtered with the old matrix: everything is added again.
  for (auto& c : impl_->colliders) c->needsBuild = true;
  impl_->dirty = true;
}

// Layers out of range are reported as not ignored.
bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  return a >= 0 && a < 32 && b >= 0 && b < 32 && !(matrix_[a] & (1u << b));
}

// Pairs are stored by id, and Add gives out a new id each time, so a pair stops being ignored once
// either collider is removed and added again. Both must be registered when this is called.
void PhysicsWorld::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b || !a->rec_ || !b->rec_) return;
  const uint64_t key = PairKey(a->rec_->id, b->rec_->id);
  auto& v = impl_->ignoredPairs;
  auto it = std::lower_bound(v.begin(), v.end(), key);
  const bool present = it != v.end() && *it == key;
  if (ignore == present) return;
  if (ignore) v.insert(it, key);
  else v.erase(it);
  // Both colliders are built anew so that Bullet filters the pair again with the changed list.
  a->rec_->needsBuild = b->rec_->needsBuild = true;
  impl_->dirty = true;
}

// A view of the live list, good only until the next collider is added or removed; the same goes
// for bodies below.
std::span<Collider* const> PhysicsWorld::colliders() const { return impl_->colliderList; }
std::span<Rigidbody* const> PhysicsWorld::bodies() const { return impl_->bodyList; }

// One step in a fixed order: take in outside changes, set velocities, let Bullet move things,
// write poses back, and only then send events, so that callbacks see the new positions.
void PhysicsWorld::FixedStep(float dt) {
  // Also protects the division by dt in PullPose.
  if (dt <= 0) return;
  Impl& m = *impl_;
  m.PrepareQueries();
  m.PullTransforms(dt);
  m.Integrate(dt);
  // Bullet meets the triggers of the bodies it sees where their bodies are now; the others' are
  // placed once after the step, for the query grid.
  for (auto& b : m.bodies) {
    if (!b->inWorld) continue;
    if (b->inBullet) m.PlaceTriggers(*b);
    b->ccdStart = b->body->getCenterOfMassPosition();
  }
  m.SaveKinematicStates(dt);
  g_steppingWorld = this;
  // With zero substeps Bullet takes dt as a single step and does not split it or save up a
  // remainder.
  m.dynamics.stepSimulation(dt, 0, dt);
  g_steppingWorld = nullptr;
  // Before PushTransforms, so that the Transforms receive the pulled-back position.
  m.ClampFastBodies();
  ++stepCount_;
  m.PushTransforms();
  m.CollectContacts();
  m.Deliver();
}

void PhysicsWorld::ObjectDestroying(GameObject* go) {
  for (auto& c : go->components()) ComponentDestroying(c.get());
}

void PhysicsWorld::ComponentDestroying(Component* c) {
  if (auto* col = dynamic_cast<Collider*>(c)) {
    Remove(col);
    // Only destruction scrubs. A collider that is merely removed stays in the remembered pairs, so
    // the other side still gets its exit at the next step.
    impl_->Scrub(col);
    if (col->known_) --impl_->knownColliders, col->known_ = false;
  } else if (auto* rb = dynamic_cast<Rigidbody*>(c)) {
    Remove(rb);
    impl_->Scrub(rb);
  }
}

// Does the pending builds and grid rebuild now instead of leaving them to the next step.
void PhysicsWorld::SceneUnloaded() { impl_->PrepareQueries(); }

// Applies a jump of an object and its whole subtree at once. Pending builds are done first so that
// the records have bodies and shapes to move, and again at the end because a changed scale makes
// PlaceStatic ask for a rebuild.
void PhysicsWorld::Teleported(GameObject* go) {
  if (!go) return;
  impl_->Flush();
  std::vector<GameObject*>& stack = impl_->walk;
  stack.assign(1, go);
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    for (auto& c : g->components()) {
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->rec_) impl_->TeleportBody(*rb->rec_);
      // Colliders with a body are skipped, as they are carried along when that body is placed.
      if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->rec_ && !col->rec_->body) {
        col->rec_->stamp = ChainStamp(g->transform(), nullptr);
        impl_->PlaceStatic(*col->rec_);
      }
    }
    for (Transform* ch : g->transform()->children()) stack.push_back(ch->gameObject());
  }
  impl_->Flush();
}

// Registers a collider; a second call does nothing. Owner, shape and collision object are left to
// the next Flush.
void PhysicsWorld::Add(Collider* c) {
  if (c->rec_) return;
  Impl& m = *impl_;
  // Colliders switched off and on in play (a car's wheels) take the records of removed ones.
  std::unique_ptr<ColliderRec> rec;
  if (!m.spareColliders.empty()) {
    rec = std::move(m.spareColliders.back());
    m.spareColliders.pop_back();
  } else {
    rec = std::make_unique<ColliderRec>();
  }
  rec->collider = c;
  rec->id = m.nextId++;
  rec->kind = c->shapeKind();
  // The same index serves colliders and colliderList, so both must be added to and removed from
  // together.
  rec->index = m.colliders.size();
  c->rec_ = rec.get();
  m.colliders.push_back(std::move(rec));
  m.colliderList.push_back(c);
  m.ReserveForObjects();
  m.dirty = true;
}

// Counts each collider once, through known_, even before it is registered, so that room for it is
// made while the scene is being built.
void PhysicsWorld::ColliderCreated(Collider* c) {
  if (c->known_) return;
  c->known_ = true;
  Impl& m = *impl_;
  ++m.knownColliders;
  m.ReserveForObjects();
  // Keeps registered and spare records together at the number of known colliders, so that
  // switching one on later finds a record ready.
  if (m.colliders.size() + m.spareColliders.size() < m.knownColliders)
    m.spareColliders.push_back(std::make_unique<ColliderRec>());
}

void PhysicsWorld::Remove(Collider* c) {
  ColliderRec* r = c->rec_;
  if (!r) return;
  if (auto* w = dynamic_cast<WheelCollider*>(c)) w->grounded_ = false, w->rpm_ = w->angularVelocity_ = 0;
  Impl& m = *impl_;
  m.DetachFromBody(*r);
  m.RemoveObject(*r);
  const size_t i = r->index;
  c->rec_ = nullptr;
  // The last entry takes the freed place, which keeps removal quick but does not preserve order.
  // The moved record must learn its new index; if the removed one was last, it just swaps with
  // itself.
  std::swap(m.colliders[i], m.colliders.back());
  std::swap(m.colliderList[i], m.colliderList.back());
  m.colliders[i]->index = i;
  // Reset only now that the collider has left Bullet, the grid and its body, because clearing the
  // record frees the shape and object they pointed at.
  std::unique_ptr<ColliderRec> spare = std::move(m.colliders.back());
  m.colliders.pop_back();
  m.colliderList.pop_back();
  *spare = ColliderRec();
  m.spareColliders.push_back(std::move(spare));
}

// Only marks the collider, so several changes between two steps cost a single build; BodyChanged
// does the same for bodies.
void PhysicsWorld::ShapeChanged(Collider* c) {
  if (!c->rec_) return;
  c->rec_->needsBuild = true;
  impl_->dirty = true;
}

void PhysicsWorld::Add(Rigidbody* b) {
  if (b->rec_) return;
  auto rec = std::make_unique<BodyRec>();
  rec->rb = b;
  rec->index = impl_->bodies.size();
  b->rec_ = rec.get();
  impl_->bodies.push_back(std::move(rec));
  impl_->bodyList.push_back(b);
  impl_->ReserveForBodies();
  impl_->ReserveForObjects();
  // Colliders on this object or below it may belong to the new body from now on, so reassign has
  // their owners looked up again.
  impl_->dirty = impl_->reassign = true;
}

void PhysicsWorld::Remove(Rigidbody* b) {
  BodyRec* r = b->rec_;
  if (!r) return;
  Impl& m = *impl_;
  if (r->inWorld) {
    // Hand the motion back to the component so a re-enabled body goes on as it was.
    b->velocity_ = FromBt(r->body->getLinearVelocity());
    b->angularVelocity_ = AxialFromBt(r->body->getAngularVelocity());
  }
  m.RemoveBodyFromWorld(*r);
  for (ColliderRec* t : r->triggers) m.RemoveObject(*t);
  // needsBuild has to be set here: a collider that finds no other body has nothing to change in
  // ResolveBody and would otherwise not be rebuilt as a static one.
  for (auto* list : {&r->solids, &r->triggers, &r->wheels})
    for (ColliderRec* c : *list) c->body = nullptr, c->childIndex = -1, c->needsBuild = true;
  const size_t i = r->index;
  b->rec_ = nullptr;
  std::swap(m.bodies[i], m.bodies.back());
  std::swap(m.bodyList[i], m.bodyList.back());
  m.bodies[i]->index = i;
  m.bodies.pop_back();
  m.bodyList.pop_back();
  m.dirty = m.reassign = true;
}

void PhysicsWorld::BodyChanged(Rigidbody* b) {
  if (!b->rec_) return;
  b->rec_->needsBuild = true;
  impl_->dirty = true;
}

}  // namespace qm
