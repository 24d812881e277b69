// The base of every collider: the trigger flag, the surface material, the body it belongs to and its
// world bounds. A collider belongs to the nearest enabled Rigidbody at or above its object; one
// with no body above it is static. Enabling and disabling the component (or its object) adds it
// to and removes it from the world.
#pragma once
#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace qm {

class PhysicsWorld;
namespace physics_detail {
struct ColliderRec;
struct Impl;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Wheel };

class Collider : public Component {
  QM_BASE(Collider, Component)
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on);
  const PhysicMaterial& material() const { return material_; }
  void SetMaterial(const PhysicMaterial& m);

  // The body this collider moves with, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // World-space box around the collider (its pose of the last physics step, or its transform's
  // pose before it is in the world).
  Bounds bounds() const;
  // The point of the collider's volume nearest to `position` (the position itself when inside).
  Vector3 ClosestPoint(Vector3 position) const;
  // A ray against this collider alone.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  virtual ColliderShape shapeKind() const = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Reflect(Reflector& r) override;

 protected:
  // Subclasses call this when their geometry changes; the world rebuilds the shape before the
  // next step or query.
  void ShapeChanged();
  // Whether a new centre or size is usable (numbers; sizes not negative); logs the refusal.
  bool Usable(Vector3 v, const char* what, bool isSize) const;
  bool Usable(float v, const char* what) const;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::Impl;
  bool isTrigger_ = false;
  PhysicMaterial material_;
  physics_detail::ColliderRec* rec_ = nullptr;  // set while the collider is in the world
  bool known_ = false;                          // counted by the world as one that may come in
};

}  // namespace qm
