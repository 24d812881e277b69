// Collider base: world membership through the component's enabled state, and per-collider queries.
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsCasts.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

using namespace physics_detail;

namespace {
// Pending membership changes are applied before anything reads the world.
PhysicsWorld* FlushedWorld() {
  PhysicsWorld* w = PhysicsWorld::Current();
  // Changes are queued, so without this flush a query could read a shape or body from before the
  // latest edit.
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

bool Collider::Usable(Vector3 v, const char* what, bool isSize) const {
  // NaN and infinity are refused here because they would spread into the shape and its bounds; a
  // centre may still be negative.
  bool ok = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  if (ok && isSize) ok = v.x >= 0 && v.y >= 0 && v.z >= 0;
  if (!ok) Debug::LogError(std::string(TypeName()) + " " + what + " on '" + gameObject()->name + "' must be " +
                           (isSize ? "numbers not below 0" : "numbers") + "; kept the old one");
  return ok;
}

bool Collider::Usable(float v, const char* what) const {
  if (std::isfinite(v) && v >= 0) return true;
  Debug::LogError(std::string(TypeName()) + " " + what + " on '" + gameObject()->name +
                  "' must be a number not below 0; kept the old one");
  return false;
}

void Collider::ShapeChanged() {
  // Outside the world there is no shape to rebuild; the setter has already stored the value in its
  // field.
  if (!rec_) return;
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->ShapeChanged(this);
}

void Collider::Awake() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->ColliderCreated(this);
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Add(this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Remove(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // Without a world record the answer comes from the object hierarchy instead.
  if (!rec_) return GetComponentInParent<Rigidbody>();
  FlushedWorld();
  // The flush may change this collider's membership, so rec_ is tested again rather than trusted
  // from the check above.
  return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

Bounds Collider::bounds() const {
  if (rec_) FlushedWorld();
  if (!rec_ || !rec_->shape) return Bounds(transform()->position(), Vector3::zero());
  btVector3 lo, hi;
  ShapeBounds(*rec_, lo, hi);
  Bounds b;
  // Mirroring z swaps its ends: a Bullet range of 2 to 5 becomes -5 to -2, so the new minimum
  // comes from hi and the new maximum from lo.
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
  // Written as !(maxDistance > 0) so that NaN is refused along with zero and negative distances.
  if (!rec_ || !rec_->shape || !(maxDistance > 0) || ray.direction.sqrMagnitude() < 1e-12f) return false;
  // The default infinite distances of callers would give a non-finite end point, so the length is
  // capped at 100000.
  const float len = std::min(maxDistance, 1e5f);
  if (rec_->body && rec_->childIndex < 0 && !rec_->object) return false;
  CastHit h;
  // Radius 0 makes this a ray, and the limit 1.0 is the end of the segment, since the cast
  // measures progress as a fraction of it.
  if (!CastCollider(*rec_, ToBt(ray.origin), ToBt(ray.origin + ray.direction * len), 0, 1.0f, h)) return false;
  hit.point = FromBt(h.point);
  hit.normal = FromBt(h.normal).normalized();
  // Turns the fraction back into a distance: 0.25 along a cast of length 40 gives 10.
  hit.distance = h.t * len;
  hit.collider = const_cast<Collider*>(this);
  hit.rigidbody = rec_->body ? rec_->body->rb : nullptr;
  hit.transform = hit.rigidbody ? hit.rigidbody->transform() : transform();
  hit.triangleIndex = h.triangle;
  return true;
}

void Collider::Reflect(Reflector& r) {
  QM_PROPERTIES(r, (enabled, SetEnabled), (isTrigger, SetIsTrigger));
  QM_READONLY(r, attachedRigidbody);
}

}  // namespace qm
