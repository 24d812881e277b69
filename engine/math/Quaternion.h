// Rotations. Euler angles are in degrees and applied z, then x, then y; a yaw of 0 looks along +z.
#pragma once
#include <cmath>

#include "engine/math/Vector.h"

namespace qm {

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  static Quaternion AngleAxis(float degrees, Vector3 axis);
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  // Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
  static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Angle(Quaternion a, Quaternion b);

  // Euler angles in degrees, each in [0, 360); the x and y of them computed alone.
  Vector3 eulerAngles() const;
  float eulerAngleX() const;
  float eulerAngleY() const;
  Quaternion normalized() const {
    const float m = std::sqrt(Dot(*this, *this));
    if (m < Mathf::Epsilon) return identity();
#if defined(__GNUC__) || defined(__clang__)
    // The four divisions at once: each lane is divided as the scalar division would divide it.
    typedef float Lanes __attribute__((vector_size(16)));
    const Lanes q = Lanes{x, y, z, w} / Lanes{m, m, m, m};
    return {q[0], q[1], q[2], q[3]};
#else
    return {x / m, y / m, z / m, w / m};
#endif
  }

  Quaternion operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vector3 operator*(Vector3 v) const {
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }
  bool operator==(const Quaternion&) const = default;
};

}  // namespace qm
