// The physics of one runtime, on Bullet: the world the Rigidbody, Collider and WheelCollider
// components live in. Created on first use through Runtime::GetModule<PhysicsWorld>() (components
// and the Physics functions do that themselves).
//
// Each fixed step: pending adds, removals and shape changes are applied; kinematic bodies and
// moved colliders take their transforms' poses; forces, gravity, wheels and drag change the
// velocities; Bullet steps once by the fixed step; dynamic bodies write their poses to their
// transforms; contact and trigger events are delivered.
//
// Bullet is right-handed and the engine left-handed: every pose, vector and axial vector crosses
// the boundary through the conversions in BulletConvert.h (z is mirrored).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsTypes.h"

namespace qm {

class Collider;
class Rigidbody;
class WheelCollider;

namespace physics_detail {
struct Impl;
}

class PhysicsWorld final : public RuntimeModule {
 public:
  explicit PhysicsWorld(Runtime& rt);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of the running runtime (created on first use); null when no runtime exists.
  static PhysicsWorld* Current();

  // ---- settings
  Vector3 gravity() const { return gravity_; }
  void SetGravity(Vector3 g) { gravity_ = g; }
  bool queriesHitTriggers = true;
  // Which layers collide with which (row i: mask of layers that collide with layer i).
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool GetIgnoreLayerCollision(int a, int b) const;
  uint32_t LayerCollisionMask(int layer) const { return layer >= 0 && layer < 32 ? matrix_[layer] : 0; }
  void IgnoreCollision(Collider* a, Collider* b, bool ignore);

  // ---- queries (see Physics.h)
  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask,
               QueryTriggerInteraction q);
  int RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                      int layerMask, QueryTriggerInteraction q);
  bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit, float maxDistance,
                  int layerMask, QueryTriggerInteraction q);
  int OverlapSphere(Vector3 position, float radius, std::span<Collider*> results, int layerMask,
                    QueryTriggerInteraction q);

  // ---- inspection (snapshots, tests): everything currently in the world
  std::span<Collider* const> colliders() const;
  std::span<Rigidbody* const> bodies() const;
  int stepCount() const { return stepCount_; }
  // Blocks Bullet took from the heap so far (its memory is recycled; steady play adds none).
  static long long heapAllocations();

  // ---- runtime hooks
  void FixedStep(float dt) override;
  void ObjectDestroying(GameObject* go) override;
  void ComponentDestroying(Component* c) override;
  void SceneUnloaded() override;
  void Teleported(GameObject* go) override;

  // ---- used by the components
  // A collider exists, enabled or not: the world makes room for it now, so that switching it on in
  // play (a car's wheels) does not grow the world's lists.
  void ColliderCreated(Collider* c);
  void Add(Collider* c);
  void Remove(Collider* c);
  void ShapeChanged(Collider* c);
  void Add(Rigidbody* b);
  void Remove(Rigidbody* b);
  void BodyChanged(Rigidbody* b);  // kinematic flag, mass, constraints, centre of mass, detection mode
  physics_detail::Impl& impl() { return *impl_; }
  Runtime& runtime() { return rt_; }

 private:
  static void InstallBulletMemory();
  Runtime& rt_;
  Vector3 gravity_{0.0f, -9.81f, 0.0f};
  uint32_t matrix_[32];
  int stepCount_ = 0;
  std::unique_ptr<physics_detail::Impl> impl_;
};

}  // namespace qm
