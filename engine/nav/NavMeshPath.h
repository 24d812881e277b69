// Results of navigation-mesh queries: a point found on the mesh, and a path with its corners.
#pragma once
#include <array>
#include <span>

#include "engine/math/Vector.h"

namespace qm {

// A point found on the navigation mesh (nearest point, or the closest border point).
struct NavMeshHit {
  Vector3 position;
  Vector3 normal;        // up for a nearest point; horizontal, pointing away from the border, for a border point
  float distance = 0;    // from the query point
  int mask = 0;          // area mask of the polygon the point lies on (1 << area)
  bool hit = false;
};

enum class NavMeshPathStatus {
  PathComplete,  // reaches the target
  PathPartial,   // ends at the reachable point nearest the target (the target lies on another island)
  PathInvalid,   // no path: an end point is off the mesh, or there is no mesh
};

// A path of straight segments over the mesh. Holds its corners in place, so a query that fills it
// never allocates.
class NavMeshPath {
 public:
  static constexpr int kMaxCorners = 128;

  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

  std::span<const Vector3> corners() const { return {corners_.data(), static_cast<size_t>(count_)}; }
  int cornerCount() const { return count_; }
  // Copies as many corners as fit into `results`; returns how many were copied.
  int GetCornersNonAlloc(std::span<Vector3> results) const {
    int n = std::min(count_, static_cast<int>(results.size()));
    for (int i = 0; i < n; ++i) results[i] = corners_[i];
    return n;
  }
  void ClearCorners() {
    count_ = 0;
    status = NavMeshPathStatus::PathInvalid;
  }
  // Length along the corners.
  float Length() const {
    float d = 0;
    for (int i = 1; i < count_; ++i) d += Vector3::Distance(corners_[i - 1], corners_[i]);
    return d;
  }

 private:
  friend class NavMeshData;
  std::array<Vector3, kMaxCorners> corners_{};
  int count_ = 0;
};

}  // namespace qm
