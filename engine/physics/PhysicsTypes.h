// Small value types of the physics API: force modes, body flags, trigger handling, bounds, rays.
#pragma once
#include <limits>

#include "engine/core/Reflect.h"
#include "engine/math/Quaternion.h"

namespace qm {

class Collider;
class Rigidbody;
class Transform;

// How AddForce and AddTorque read their argument.
enum class ForceMode {
  Force,           // continuous force (newtons), integrated over the physics step, scaled by 1/mass
  Acceleration,    // continuous acceleration, integrated over the step, mass ignored
  Impulse,         // instant change of momentum, scaled by 1/mass
  VelocityChange,  // instant change of velocity, mass ignored
};

// Freezes motion along world axes. Values are bit flags and may be combined with |.
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 1 << 1,
  FreezePositionY = 1 << 2,
  FreezePositionZ = 1 << 3,
  FreezeRotationX = 1 << 4,
  FreezeRotationY = 1 << 5,
  FreezeRotationZ = 1 << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};
QM_ENUM(RigidbodyConstraints, None, FreezePositionX, FreezePositionY, FreezePositionZ, FreezeRotationX, FreezeRotationY,
        FreezeRotationZ, FreezePosition, FreezeRotation, FreezeAll);
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return static_cast<RigidbodyConstraints>(~static_cast<int>(a) & static_cast<int>(RigidbodyConstraints::FreezeAll));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

// Kept for the renderer; the simulation itself always writes the pose of the last step.
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };
QM_ENUM(RigidbodyInterpolation, None, Interpolate, Extrapolate);

// Discrete tests contacts at the step's poses; the continuous modes also sweep fast bodies so they
// do not tunnel through thin colliders.
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };
QM_ENUM(CollisionDetectionMode, Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative);

// Whether a query reports trigger colliders. UseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size
  Bounds() = default;
  Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  bool Contains(Vector3 p) const {
    Vector3 d = p - center;
    return std::fabs(d.x) <= extents.x && std::fabs(d.y) <= extents.y && std::fabs(d.z) <= extents.z;
  }
  bool Intersects(const Bounds& o) const {
    Vector3 d = o.center - center;
    return std::fabs(d.x) <= extents.x + o.extents.x && std::fabs(d.y) <= extents.y + o.extents.y &&
           std::fabs(d.z) <= extents.z + o.extents.z;
  }
  void Encapsulate(Vector3 p) { SetMinMax(Min3(min(), p), Max3(max(), p)); }
  void Encapsulate(const Bounds& b) { SetMinMax(Min3(min(), b.min()), Max3(max(), b.max())); }
  void SetMinMax(Vector3 lo, Vector3 hi) {
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
  }

 private:
  static Vector3 Min3(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
  static Vector3 Max3(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
};

struct Ray {
  Vector3 origin;
  Vector3 direction;  // normalised by the constructor
  Ray() = default;
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The first (or each) collider a ray or sphere cast meets.
struct RaycastHit {
  Vector3 point;          // on the collider's surface
  Vector3 normal;         // surface normal there, facing the query
  float distance = 0;     // from the origin along the direction (for sphere casts: how far the sphere moved)
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;   // the body the collider belongs to, if any
  Transform* transform = nullptr;   // the body's transform, or the collider's when it has no body
  int triangleIndex = -1;           // mesh colliders only
};

// Friction and bounciness of a collider's surface; two touching surfaces average their values.
struct PhysicMaterial {
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0.0f;
};

namespace Mathf {
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
}

}  // namespace qm
