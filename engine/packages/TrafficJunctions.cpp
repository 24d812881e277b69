// Which lanes of an intersection cross: sampled once when the map is built.
#include "engine/packages/TrafficJunctions.h"

#include <array>

namespace qm {

namespace {

constexpr int kSamples = 24;

// Lanes that leave from the same place follow each other there; only where they part or meet again
// elsewhere do they cross.
bool Cross(const LaneCurve& a, const LaneCurve& b) {
  bool sameStart = Vector3::Distance(a.start(), b.start()) < 0.5f;
  std::array<Vector3, kSamples + 1> pa, pb;
  for (int i = 0; i <= kSamples; ++i) {
    float f = static_cast<float>(i) / kSamples;
    pa[static_cast<size_t>(i)] = a.GetPosition(f), pb[static_cast<size_t>(i)] = b.GetPosition(f);
  }
  for (int i = 0; i <= kSamples; ++i)
    for (int j = 0; j <= kSamples; ++j) {
      if (sameStart && (i < kSamples / 2 || j < kSamples / 2)) continue;
      Vector3 d = pa[static_cast<size_t>(i)] - pb[static_cast<size_t>(j)];
      d.y = 0;
      if (d.magnitude() < TrafficJunction::kClearance) return true;
    }
  return false;
}

}  // namespace

void TrafficJunction::Build(const LaneNetwork::Road& road) {
  size_t n = std::min(road.Lanes.size(), static_cast<size_t>(kMaxLanes));
  conflicts_.assign(n, 0);
  siblings_.assign(n, 0);
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b)
      if (Vector3::Distance(road.Lanes[a].Bezier.start(), road.Lanes[b].Bezier.start()) < 0.5f) siblings_[a] |= 1u << b;
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b)
      if (Cross(road.Lanes[a].Bezier, road.Lanes[b].Bezier)) {
        conflicts_[a] |= 1u << b;
        conflicts_[b] |= 1u << a;
      }
  taken_ = 0;
}

}  // namespace qm
