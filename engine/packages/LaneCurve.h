// A traffic lane's curve: a cubic Bezier from the lane's start to its end. Positions, directions and
// lengths are asked for by a fraction 0..1 of the curve's length (not of its Bezier parameter), so
// a car moving its fraction at an even rate moves at an even speed.
#pragma once
#include <array>

#include "engine/math/Vector.h"

namespace qm {

class LaneCurve {
 public:
  static constexpr int kSamples = 32;  // arc-length table resolution

  LaneCurve() = default;
  LaneCurve(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3);
  // A straight curve (control points at the thirds).
  static LaneCurve Straight(Vector3 from, Vector3 to);

  Vector3 GetPosition(float fraction) const;
  // Unit direction of travel at that fraction.
  Vector3 GetDirection(float fraction) const;
  // Length from the start to that fraction.
  float GetLength(float fraction = 1.0f) const { return length_ * Clamp01(fraction); }
  float length() const { return length_; }

  Vector3 start() const { return p_[0]; }
  Vector3 end() const { return p_[3]; }
  Vector3 controlPoint(int i) const { return p_[static_cast<size_t>(i)]; }

  // The fraction of the curve's point nearest to `point`.
  float FindClosestFraction(Vector3 point) const;

  // The Bezier itself, by its parameter t (not evenly spaced).
  Vector3 Evaluate(float t) const;
  Vector3 Derivative(float t) const;
  // The Bezier parameter at a fraction of the length.
  float ParameterAt(float fraction) const;

 private:
  static float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
  std::array<Vector3, 4> p_{};
  std::array<float, kSamples + 1> arc_{};  // length from the start at t = i / kSamples
  float length_ = 0;
};

}  // namespace qm
