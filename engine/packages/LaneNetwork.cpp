// Building, checking and searching the lane network.
#include "engine/packages/LaneNetwork.h"

#include <algorithm>
#include <set>

namespace qm {

int LaneNetwork::AddRoad(std::string name, int intersectionId, GameObject* roadObj) {
  Road r;
  r.Name = std::move(name);
  r.IntersectionID = intersectionId;
  r.RoadObj = roadObj;
  roads_.push_back(std::move(r));
  return static_cast<int>(roads_.size()) - 1;
}

int LaneNetwork::AddLane(int roadId, const LaneCurve& curve) {
  Road& r = roads_.at(static_cast<size_t>(roadId));
  Lane l;
  l.Bezier = curve;
  l.RoadID = roadId;
  r.Lanes.push_back(std::move(l));
  return static_cast<int>(r.Lanes.size()) - 1;
}

void LaneNetwork::AddLink(int fromRoad, int fromLane, int toRoad, int toLane) {
  Lane& l = roads_.at(static_cast<size_t>(fromRoad)).Lanes.at(static_cast<size_t>(fromLane));
  Link link{toRoad, toLane};
  if (std::find(l.JointLanes.begin(), l.JointLanes.end(), link) == l.JointLanes.end()) l.JointLanes.push_back(link);
}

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

bool LaneNetwork::FindClosestLane(Vector3 point, Link& found, float& fraction, float& distance) const {
  bool any = false;
  distance = 1e30f;
  for (int ri = 0; ri < roadCount(); ++ri) {
    const Road& r = road(ri);
    for (int li = 0; li < static_cast<int>(r.Lanes.size()); ++li) {
      const LaneCurve& c = r.Lanes[static_cast<size_t>(li)].Bezier;
      float f = c.FindClosestFraction(point);
      float d = Vector3::Distance(c.GetPosition(f), point);
      if (d < distance) {
        any = true;
        distance = d, fraction = f, found = {ri, li};
      }
    }
  }
  return any;
}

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
