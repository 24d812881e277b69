// Cubic Bezier lane curves with an arc-length table.
#include "engine/packages/LaneCurve.h"

#include <algorithm>

namespace qm {

// Sums the straight distances between 33 evenly spaced parameter values. The table therefore never
// decreases, which the binary search in ParameterAt relies on, and its last entry serves as the
// length.
LaneCurve::LaneCurve(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3) : p_{p0, p1, p2, p3} {
  arc_[0] = 0;
  Vector3 prev = p0;
  for (int i = 1; i <= kSamples; ++i) {
    Vector3 cur = Evaluate(static_cast<float>(i) / kSamples);
    arc_[static_cast<size_t>(i)] = arc_[static_cast<size_t>(i - 1)] + Vector3::Distance(prev, cur);
    prev = cur;
  }
  length_ = arc_[kSamples];
}

// With control points at the thirds the derivative is constant, so the parameter and the fraction
// of length agree.
LaneCurve LaneCurve::Straight(Vector3 from, Vector3 to) {
  Vector3 third = (to - from) / 3.0f;
  return LaneCurve(from, from + third, to - third, to);
}

Vector3 LaneCurve::Evaluate(float t) const {
  t = Clamp01(t);
  float u = 1 - t;
  return p_[0] * (u * u * u) + p_[1] * (3 * u * u * t) + p_[2] * (3 * u * t * t) + p_[3] * (t * t * t);
}

Vector3 LaneCurve::Derivative(float t) const {
  t = Clamp01(t);
  float u = 1 - t;
  return (p_[1] - p_[0]) * (3 * u * u) + (p_[2] - p_[1]) * (6 * u * t) + (p_[3] - p_[2]) * (3 * t * t);
}

// Inverts the arc-length table by binary search, then interpolates within the step found. If
// arc_[8] is 10, arc_[9] is 12 and the target is 11, i is 9, local is 0.5 and the result is 8.5 /
// 32, about 0.27.
float LaneCurve::ParameterAt(float fraction) const {
  if (length_ <= 0) return Clamp01(fraction);
  float target = length_ * Clamp01(fraction);
  auto it = std::lower_bound(arc_.begin(), arc_.end(), target);
  // A target of 0 finds entry 0; raising i to 1 keeps i - 1 inside the table.
  size_t i = static_cast<size_t>(std::max<std::ptrdiff_t>(1, it - arc_.begin()));
  if (i > kSamples) i = kSamples;
  float a = arc_[i - 1], b = arc_[i];
  float local = b > a ? (target - a) / (b - a) : 0;
  return (static_cast<float>(i - 1) + local) / kSamples;
}

Vector3 LaneCurve::GetPosition(float fraction) const { return Evaluate(ParameterAt(fraction)); }

Vector3 LaneCurve::GetDirection(float fraction) const {
  Vector3 d = Derivative(ParameterAt(fraction));
  // A degenerate end (control point on the end point) has no derivative; look a little inside.
  if (d.sqrMagnitude() < 1e-10f) d = Evaluate(Clamp01(ParameterAt(fraction) + 1e-3f)) - Evaluate(ParameterAt(fraction) - 1e-3f);
  return d.normalized();
}

float LaneCurve::FindClosestFraction(Vector3 point) const {
  // Coarse search over the table, then a few bisection-like refinements around the best sample.
  int best = 0;
  float bestD = 1e30f;
  for (int i = 0; i <= kSamples; ++i) {
    float d = (Evaluate(static_cast<float>(i) / kSamples) - point).sqrMagnitude();
    if (d < bestD) bestD = d, best = i;
  }
  // The nearest point can lie on either side of the best sample, so the bracket spans both
  // neighbours, cut off at the curve's ends.
  float lo = std::max(0, best - 1) / static_cast<float>(kSamples);
  float hi = std::min(kSamples, best + 1) / static_cast<float>(kSamples);
  // A pass drops one third of the bracket, so 24 passes shrink 2/32 to about 0.000004 of the
  // parameter.
  for (int iter = 0; iter < 24; ++iter) {
    float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if ((Evaluate(m1) - point).sqrMagnitude() < (Evaluate(m2) - point).sqrMagnitude())
      hi = m2;
    else
      lo = m1;
  }
  float t = (lo + hi) * 0.5f;
  // Parameter back to a fraction of the length.
  float ft = t * kSamples;
  // At t = 1, ft is 32; capping i at 31 keeps i + 1 in the table and still reads the full length.
  int i = std::min(kSamples - 1, static_cast<int>(ft));
  float lenAt = arc_[static_cast<size_t>(i)] + (arc_[static_cast<size_t>(i + 1)] - arc_[static_cast<size_t>(i)]) * (ft - i);
  return length_ > 0 ? Clamp01(lenAt / length_) : 0;
}

}  // namespace qm
