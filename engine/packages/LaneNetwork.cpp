// Building, checking and searching the lane network.
#include "engine/packages/LaneNetwork.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace qm {

// The id is the road's position in roads_. Roads are only appended, so ids hold until Clear.
int LaneNetwork::AddRoad(std::string name, int intersectionId, GameObject* roadObj) {
  Road r;
  r.Name = std::move(name);
  r.IntersectionID = intersectionId;
  r.RoadObj = roadObj;
  roads_.push_back(std::move(r));
  index_.dirty = true;
  return static_cast<int>(roads_.size()) - 1;
}

int LaneNetwork::AddLane(int roadId, const LaneCurve& curve) {
  // An unknown road id throws here, before anything is changed.
  Road& r = roads_.at(static_cast<size_t>(roadId));
  Lane l;
  l.Bezier = curve;
  l.RoadID = roadId;
  r.Lanes.push_back(std::move(l));
  index_.dirty = true;
  return static_cast<int>(r.Lanes.size()) - 1;
}

// Repeated links are ignored. The target lane is not looked up, so a link may be added before the
// lane it leads to; Validate checks that later. The index holds no links and stays valid.
void LaneNetwork::AddLink(int fromRoad, int fromLane, int toRoad, int toLane) {
  Lane& l = roads_.at(static_cast<size_t>(fromRoad)).Lanes.at(static_cast<size_t>(fromLane));
  Link link{toRoad, toLane};
  if (std::find(l.JointLanes.begin(), l.JointLanes.end(), link) == l.JointLanes.end()) l.JointLanes.push_back(link);
}

// The road id is tested first because road() indexes without a bounds check.
bool LaneNetwork::Contains(Link l) const {
  return l.RoadID >= 0 && l.RoadID < roadCount() && l.LaneID >= 0 &&
         l.LaneID < static_cast<int>(road(l.RoadID).Lanes.size());
}

int LaneNetwork::laneCount() const {
  int n = 0;
  for (const Road& r : roads_) n += static_cast<int>(r.Lanes.size());
  return n;
}

int LaneNetwork::linkCount() const {
  int n = 0;
  for (const Road& r : roads_)
    for (const Lane& l : r.Lanes) n += static_cast<int>(l.JointLanes.size());
  return n;
}

// Several roads can carry the same intersection id, so the set counts it once; negative ids are
// left out.
int LaneNetwork::intersectionCount() const {
  std::set<int> ids;
  for (const Road& r : roads_)
    if (r.IntersectionID >= 0) ids.insert(r.IntersectionID);
  return static_cast<int>(ids.size());
}

float LaneNetwork::totalLaneLength() const {
  float d = 0;
  for (const Road& r : roads_)
    for (const Lane& l : r.Lanes) d += l.Bezier.length();
  return d;
}

// Rebuilds the grid from nothing, filing each lane under the cells of points sampled along it. It
// is const because queries call it on demand, writing through the mutable index_.
void LaneNetwork::BuildIndex() const {
  Index& ix = index_;
  ix.dirty = false;
  ix.cells.clear();
  float maxX = -1e30f, maxZ = -1e30f;
  ix.minX = ix.minZ = 1e30f;
  for (const Road& r : roads_)
    for (const Lane& l : r.Lanes)
      for (int k = 0; k < 4; ++k) {
        // A Bezier curve stays within the hull of its control points, so their bounds enclose the
        // whole lane without sampling it.
        Vector3 p = l.Bezier.controlPoint(k);
        ix.minX = std::min(ix.minX, p.x), ix.minZ = std::min(ix.minZ, p.z);
        maxX = std::max(maxX, p.x), maxZ = std::max(maxZ, p.z);
      }
  // With no lanes the minimum is still above the maximum; cells stays empty, which FindClosestLane
  // takes as an empty network.
  if (maxX < ix.minX) return;
  // The extra column holds the remainder: a width of 45 m gives 45 / 20 = 2, plus 1, so 3 columns.
  ix.columns = static_cast<int>((maxX - ix.minX) / Index::kCell) + 1;
  ix.rows = static_cast<int>((maxZ - ix.minZ) / Index::kCell) + 1;
  ix.cells.assign(static_cast<size_t>(ix.columns * ix.rows), {});
  for (int ri = 0; ri < roadCount(); ++ri)
    for (int li = 0; li < static_cast<int>(road(ri).Lanes.size()); ++li) {
      const LaneCurve& c = road(ri).Lanes[static_cast<size_t>(li)].Bezier;
      // Samples lie about a quarter cell (5 m) apart at most, so few crossed cells are missed. A
      // 52 m lane gets 10 + 1 = 11 steps of about 4.7 m.
      int steps = std::max(2, static_cast<int>(c.length() / (Index::kCell * 0.25f)) + 1);
      for (int k = 0; k <= steps; ++k) {
        Vector3 p = c.GetPosition(static_cast<float>(k) / static_cast<float>(steps));
        int cx = std::clamp(static_cast<int>((p.x - ix.minX) / Index::kCell), 0, ix.columns - 1);
        int cz = std::clamp(static_cast<int>((p.z - ix.minZ) / Index::kCell), 0, ix.rows - 1);
        auto& cell = ix.cells[static_cast<size_t>(cz * ix.columns + cx)];
        Link link{ri, li};
        // Neighbouring samples often share a cell; the lane is filed there once.
        if (std::find(cell.begin(), cell.end(), link) == cell.end()) cell.push_back(link);
      }
    }
}

// Measures the lanes of one cell and overwrites the results only when a lane is nearer than the
// best so far. Cells off the grid are skipped, so callers may pass any coordinates. A lane is
// filed in several cells, and `seen` spares it a repeated curve search.
void LaneNetwork::ClosestInCell(int cx, int cz, Vector3 point, bool& any, Link& found, float& fraction, float& distance,
                                std::vector<Link>& seen) const {
  if (cx < 0 || cz < 0 || cx >= index_.columns || cz >= index_.rows) return;
  for (const Link& link : index_.cells[static_cast<size_t>(cz * index_.columns + cx)]) {
    if (std::find(seen.begin(), seen.end(), link) != seen.end()) continue;
    seen.push_back(link);
    const LaneCurve& c = lane(link).Bezier;
    float f = c.FindClosestFraction(point);
    float d = Vector3::Distance(c.GetPosition(f), point);
    if (d < distance) any = true, distance = d, fraction = f, found = link;
  }
}

// When the network is empty, `found` and `fraction` are left as they were and `distance` is 1e30.
bool LaneNetwork::FindClosestLane(Vector3 point, Link& found, float& fraction, float& distance) const {
  if (index_.dirty) BuildIndex();
  bool any = false;
  distance = 1e30f;
  if (index_.cells.empty()) return false;
  std::vector<Link> seen;
  // floor, not a plain cast: a point 5 m before the grid's edge is at -0.25 cells and must land in
  // cell -1, while a cast would give 0.
  int cx = static_cast<int>(std::floor((point.x - index_.minX) / Index::kCell));
  int cz = static_cast<int>(std::floor((point.z - index_.minZ) / Index::kCell));
  // Enough rings to reach the far side of the grid even when the point lies outside it.
  int maxRing = std::max(index_.columns, index_.rows) + std::abs(cx) + std::abs(cz);
  // Ring by ring outwards; a lane first met r rings out is at least (r - 2) cells away (a lane is
  // filed under the cells of points sampled along it, which may miss a corner of a cell).
  for (int ring = 0; ring <= maxRing; ++ring) {
    // At ring 4, for example, the search ends if the best lane is under 40 m away. Up to ring 2
    // the bound is zero or less, so it cannot stop the search.
    if (any && distance < static_cast<float>(ring - 2) * Index::kCell) break;
    for (int dz = -ring; dz <= ring; ++dz)
      for (int dx = -ring; dx <= ring; ++dx)
        if (std::max(std::abs(dx), std::abs(dz)) == ring) ClosestInCell(cx + dx, cz + dz, point, any, found, fraction, distance, seen);
  }
  return any;
}

// Stops at the first fault found, in road, lane and link order; `error` is not touched when all is
// well.
bool LaneNetwork::Validate(float tolerance, std::string& error) const {
  for (int ri = 0; ri < roadCount(); ++ri) {
    const Road& r = road(ri);
    for (int li = 0; li < static_cast<int>(r.Lanes.size()); ++li) {
      const Lane& l = r.Lanes[static_cast<size_t>(li)];
      std::string where = r.Name + " lane " + std::to_string(li);
      if (l.RoadID != ri) {
        error = where + " names road " + std::to_string(l.RoadID) + " as its own";
        return false;
      }
      for (const Link& j : l.JointLanes) {
        // Must come before lane(j), which indexes without a check.
        if (!Contains(j)) {
          error = where + " links to a missing lane " + std::to_string(j.RoadID) + "/" + std::to_string(j.LaneID);
          return false;
        }
        const LaneCurve& next = lane(j).Bezier;
        float gap = Vector3::Distance(l.Bezier.end(), next.start());
        if (gap > tolerance) {
          error = where + " ends " + std::to_string(gap) + " m from the start of " + road(j.RoadID).Name +
                  " lane " + std::to_string(j.LaneID);
          return false;
        }
        // Both directions have unit length, so the dot product is the cosine of the turn; 0.99
        // allows about 8 degrees.
        if (Vector3::Dot(l.Bezier.GetDirection(1), next.GetDirection(0)) < 0.99f) {
          error = where + " turns sharply into " + road(j.RoadID).Name + " lane " + std::to_string(j.LaneID);
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace qm
