// The road network traffic drives on: roads (street segments, and intersections that group the
// lanes crossing them), lanes with their curves, and the links from a lane's end to the lanes it
// leads into. Plain data, built once by the scene and read by the traffic lane manager.
#pragma once
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/packages/LaneCurve.h"

namespace qm {

class LaneNetwork {
 public:
  // A lane end leads into lane `LaneID` of road `RoadID`.
  struct Link {
    int RoadID = 0;
    int LaneID = 0;
    bool operator==(const Link&) const = default;
  };
  struct Lane {
    LaneCurve Bezier;
    int RoadID = 0;
    std::vector<Link> JointLanes;
  };
  struct Road {
    std::string Name;
    Ref<GameObject> RoadObj;  // the road's scene object (its surface)
    int IntersectionID = -1;  // -1 for an ordinary road; the intersection's id for its crossing lanes
    std::vector<Lane> Lanes;
  };

  // Adds a road and returns its id.
  int AddRoad(std::string name, int intersectionId = -1, GameObject* roadObj = nullptr);
  // Adds a lane to a road and returns its id within the road.
  int AddLane(int roadId, const LaneCurve& curve);
  // The end of lane (fromRoad, fromLane) leads into the start of lane (toRoad, toLane).
  void AddLink(int fromRoad, int fromLane, int toRoad, int toLane);

  const std::vector<Road>& roads() const { return roads_; }
  const Road& road(int id) const { return roads_[static_cast<size_t>(id)]; }
  const Lane& lane(int roadId, int laneId) const { return road(roadId).Lanes[static_cast<size_t>(laneId)]; }
  const Lane& lane(Link l) const { return lane(l.RoadID, l.LaneID); }
  bool Contains(Link l) const;

  int roadCount() const { return static_cast<int>(roads_.size()); }
  int laneCount() const;
  int linkCount() const;
  int intersectionCount() const;  // distinct intersection ids
  float totalLaneLength() const;

  // The lane point nearest to `point`: which lane, at what fraction, how far. False when empty.
  // Searches a grid of the lanes (built on first use after a change), nearest cells first.
  bool FindClosestLane(Vector3 point, Link& lane, float& fraction, float& distance) const;

  // Checks that every link names an existing lane whose start meets the linking lane's end within
  // `tolerance` metres with a matching direction. Returns false with the first fault in `error`.
  bool Validate(float tolerance, std::string& error) const;

  void Clear() {
    roads_.clear();
    index_.dirty = true;
  }

 private:
  // Lanes by the square cells of the ground plane their curves pass through.
  struct Index {
    static constexpr float kCell = 20.0f;
    bool dirty = true;
    float minX = 0, minZ = 0;
    int columns = 0, rows = 0;
    std::vector<std::vector<Link>> cells;
  };
  void BuildIndex() const;
  void ClosestInCell(int cx, int cz, Vector3 point, bool& any, Link& found, float& fraction, float& distance,
                     std::vector<Link>& seen) const;

  std::vector<Road> roads_;
  mutable Index index_;
};

}  // namespace qm
