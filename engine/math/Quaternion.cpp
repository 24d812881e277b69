#include "engine/math/Quaternion.h"

namespace qm {

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.normalized();
  if (n.sqrMagnitude() == 0.0f) return identity();
  float h = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

namespace {

// Sine and cosine of half the angle, as AngleAxis takes them; none are computed for no angle (the
// sine keeps the sign of a zero), which is what a turn about a single axis mostly has.
void HalfAngle(float degrees, float& s, float& c) {
  const float h = degrees * Mathf::Deg2Rad * 0.5f;
  if (h == 0.0f) {
    s = h, c = 1.0f;
    return;
  }
  s = std::sin(h), c = std::cos(h);
}

}  // namespace

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // z first, then x, then y: q = qy * qx * qz, each the AngleAxis of a unit axis.
  float sx, cx, sy, cy, sz, cz;
  HalfAngle(ex, sx, cx);
  HalfAngle(ey, sy, cy);
  HalfAngle(ez, sz, cz);
  const Quaternion qx{sx, 0.0f * sx, 0.0f * sx, cx}, qy{0.0f * sy, sy, 0.0f * sy, cy}, qz{0.0f * sz, 0.0f * sz, sz, cz};
  return qy * qx * qz;
}

static float Wrap360(float deg) {
  float r = deg > -360.0f && deg < 360.0f ? deg : std::fmod(deg, 360.0f);  // fmod leaves these as they are
  if (r < 0) r += 360.0f;
  if (r >= 359.9999f) r = 0.0f;
  return r;
}

namespace {

// The inverse of R = Ry * Rx * Rz, from the normalised quaternion's matrix terms, angle by angle.
struct EulerTerms {
  explicit EulerTerms(const Quaternion& self) : q(self.normalized()) {
    const float m12 = 2.0f * (q.y * q.z - q.w * q.x);  // row 1, col 2 of the rotation matrix
    sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    locked = !(std::fabs(sx) < 0.9999f);
  }
  float X() const { return Wrap360(std::asin(sx) * Mathf::Rad2Deg); }
  float Y() const {
    if (locked) {
      // Gimbal lock: the roll is folded into the yaw.
      const float m20 = 2.0f * (q.x * q.z - q.w * q.y);
      const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
      return Wrap360(std::atan2(-m20, m00) * Mathf::Rad2Deg);
    }
    const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return Wrap360(std::atan2(m02, m22) * Mathf::Rad2Deg);
  }
  float Z() const {
    if (locked) return Wrap360(0.0f * Mathf::Rad2Deg);
    const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    return Wrap360(std::atan2(m10, m11) * Mathf::Rad2Deg);
  }
  Quaternion q;
  float sx;
  bool locked;
};

}  // namespace

Vector3 Quaternion::eulerAngles() const {
  const EulerTerms t(*this);
  return {t.X(), t.Y(), t.Z()};
}

float Quaternion::eulerAngleX() const { return EulerTerms(*this).X(); }
float Quaternion::eulerAngleY() const { return EulerTerms(*this).Y(); }

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity();
  Vector3 r = Vector3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-8f) return FromToRotation(Vector3::forward(), f);
  r = r.normalized();
  Vector3 u = Vector3::Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  float d = Vector3::Dot(a, b);
  if (d >= 1.0f - 1e-6f) return identity();
  if (d <= -1.0f + 1e-6f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  float d = Dot(a, b);
  if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  if (d > 0.9995f) return Lerp(a, b, t);
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::fabs(Dot(a.normalized(), b.normalized()));
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(std::min(d, 1.0f)) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

}  // namespace qm
