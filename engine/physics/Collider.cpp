// Collider base: world membership through the component's enabled state, and per-collider queries.
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

using namespace physics_detail;

namespace {
// Pending membership changes are applied before anything reads the world.
PhysicsWorld* FlushedWorld() {
  PhysicsWorld* w = PhysicsWorld::Current();
  if (w) w->impl().Flush();
  return w;
}
}  // namespace

Collider::~Collider() = default;

void Collider::SetIsTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  ShapeChanged();
}

void Collider::SetMaterial(const PhysicMaterial& m) {
  material_ = m;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  if (!rec_) return;
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->ShapeChanged(this);
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Add(this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Remove(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (!rec_) return GetComponentInParent<Rigidbody>();
  FlushedWorld();
  return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

Bounds Collider::bounds() const {
  if (rec_) FlushedWorld();
  if (!rec_ || !rec_->shape) return Bounds(transform()->position(), Vector3::zero());
  btVector3 lo, hi;
  rec_->shape->getAabb(ColliderWorldTransform(*rec_), lo, hi);
  Bounds b;
  b.SetMinMax({lo.x(), lo.y(), -hi.z()}, {hi.x(), hi.y(), -lo.z()});
  return b;
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
  if (rec_) FlushedWorld();
  btVector3 out;
  if (!rec_ || !ClosestPointBt(*rec_, ToBt(position), out)) return position;
  return FromBt(out);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (rec_) FlushedWorld();
  if (!rec_ || !rec_->shape || !(maxDistance > 0) || ray.direction.sqrMagnitude() < 1e-12f) return false;
  const float len = std::min(maxDistance, 1e5f);
  const btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction * len);
  btCollisionObject* object = rec_->object ? rec_->object.get() : rec_->body ? rec_->body->body.get() : nullptr;
  if (!object) return false;
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  btTransform tf = btTransform::getIdentity(), tt = btTransform::getIdentity();
  tf.setOrigin(from);
  tt.setOrigin(to);
  btCollisionWorld::rayTestSingle(tf, tt, object, rec_->shape.get(), ColliderWorldTransform(*rec_), cb);
  if (!cb.hasHit()) return false;
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = FromBt(cb.m_hitNormalWorld).normalized();
  hit.distance = cb.m_closestHitFraction * len;
  hit.collider = const_cast<Collider*>(this);
  hit.rigidbody = rec_->body ? rec_->body->rb : nullptr;
  hit.transform = hit.rigidbody ? hit.rigidbody->transform() : transform();
  hit.triangleIndex = -1;
  return true;
}

void Collider::Reflect(Reflector& r) {
  Rigidbody* body = attachedRigidbody();
  r.ReadOnly("isTrigger", isTrigger_);
  r.ReadOnly("attachedRigidbody", body);
}

}  // namespace qm
