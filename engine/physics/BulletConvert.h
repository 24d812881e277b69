// Crossing between the engine's left-handed space and Bullet's right-handed one by mirroring z.
// Points and vectors flip z; axial vectors (angular velocity, torque) flip x and y instead; a
// quaternion keeps z and w and flips x and y.
#pragma once
#include <LinearMath/btTransform.h>

#include "engine/math/Quaternion.h"

namespace qm::physics_detail {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, -v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), -v.z()}; }
inline btVector3 AxialToBt(Vector3 w) { return {-w.x, -w.y, w.z}; }
inline Vector3 AxialFromBt(const btVector3& w) { return {-w.x(), -w.y(), w.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {-q.x, -q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {-q.x(), -q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

}  // namespace qm::physics_detail
