// Street and intersection lanes of the city grid, with their links.
#include "scenes/CityLanes.h"

#include <array>
#include <vector>

#include "scenes/CityLayout.h"

namespace qm {

namespace City {

namespace {

// Kappa for approximating a quarter circle with a cubic Bezier.
constexpr float kQuarterCircle = 0.5523f;

// The left-hand side of a horizontal direction of travel (left-handed axes, y up): the city drives
// on the left.
Vector3 LeftOf(Vector3 d) { return {-d.z, 0, d.x}; }
Vector3 RightOf(Vector3 d) { return -LeftOf(d); }
float LaneOffset(int laneInDirection) { return kLaneWidth * (0.5f + static_cast<float>(laneInDirection)); }

LaneCurve TurnCurve(Vector3 start, Vector3 headingIn, Vector3 end, Vector3 headingOut) {
  if (Vector3::Dot(headingIn, headingOut) > 0.99f) return LaneCurve::Straight(start, end);
  // The two headings are at right angles: their lines meet at the corner of the turn.
  Vector3 corner = start + headingIn * Vector3::Dot(end - start, headingIn);
  return LaneCurve(start, start + (corner - start) * kQuarterCircle, end + (corner - end) * kQuarterCircle, end);
}

class LaneBuilder {
 public:
  LaneBuilder(LaneNetwork& net, const std::function<GameObject*(const std::string&)>& find, std::span<const float> lines)
      : net_(net), find_(find), lines_(lines), n_(static_cast<int>(lines.size())) {}

  void Build() {
    net_.Clear();
    eastWest_.assign(static_cast<size_t>(n_ * n_), -1);
    northSouth_.assign(static_cast<size_t>(n_ * n_), -1);
    for (int j = 0; j < n_; ++j)
      for (int k = 0; k + 1 < n_; ++k)
        EastWest(j, k) = Street(EastWestStreetName(j, k), {Line(k), 0, Line(j)}, {Line(k + 1), 0, Line(j)});
    for (int i = 0; i < n_; ++i)
      for (int k = 0; k + 1 < n_; ++k)
        NorthSouth(i, k) = Street(NorthSouthStreetName(i, k), {Line(i), 0, Line(k)}, {Line(i), 0, Line(k + 1)});
    int id = 0;
    for (int j = 0; j < n_; ++j)
      for (int i = 0; i < n_; ++i) Intersection(i, j, id++);
  }

 private:
  // A street segment between the centres of two intersections, `a` lower than `b`.
  int Street(const std::string& name, Vector3 a, Vector3 b) {
    int road = net_.AddRoad(name, -1, find_ ? find_(name) : nullptr);
    Vector3 d = (b - a).normalized();
    Vector3 from = a + d * kStopLine, to = b - d * kStopLine;
    for (int l = 0; l < 2; ++l) net_.AddLane(road, LaneCurve::Straight(from + LeftOf(d) * LaneOffset(l), to + LeftOf(d) * LaneOffset(l)));
    for (int l = 0; l < 2; ++l) net_.AddLane(road, LaneCurve::Straight(to + LeftOf(-d) * LaneOffset(l), from + LeftOf(-d) * LaneOffset(l)));
    return road;
  }

  struct Arm {
    bool present = false;
    Vector3 out;           // from the centre along the arm
    int road = -1;
    bool centreIsEnd = false;  // the centre is the segment's higher end
    int Incoming(int l) const { return centreIsEnd ? l : 2 + l; }
    int Outgoing(int l) const { return centreIsEnd ? 2 + l : l; }
  };

  void Intersection(int i, int j, int id) {
    Vector3 c(Line(i), 0, Line(j));
    std::array<Arm, 4> arms;
    if (i > 0) arms[0] = {true, Vector3::left(), EastWest(j, i - 1), true};
    if (i + 1 < n_) arms[1] = {true, Vector3::right(), EastWest(j, i), false};
    if (j > 0) arms[2] = {true, Vector3::back(), NorthSouth(i, j - 1), true};
    if (j + 1 < n_) arms[3] = {true, Vector3::forward(), NorthSouth(i, j), false};
    std::string name = IntersectionName(i, j);
    int road = net_.AddRoad(name, id, find_ ? find_(name) : nullptr);
    for (const Arm& from : arms) {
      if (!from.present) continue;
      for (int l = 0; l < 2; ++l) Connect(c, road, from, l, arms);
    }
  }

  // Lanes from incoming lane `l` of arm `from`: the inner lane goes straight on or right (across the
  // oncoming traffic), the outer straight on or left; a lane that would lead nowhere (an outer lane
  // where the street only turns right) turns into its own lane of the street it reaches.
  void Connect(Vector3 c, int road, const Arm& from, int l, const std::array<Arm, 4>& arms) {
    Vector3 heading = -from.out;
    Vector3 start = c + from.out * kStopLine + LeftOf(heading) * LaneOffset(l);
    int made = 0;
    for (int pass = 0; pass < 2 && made == 0; ++pass)
      for (const Arm& to : arms) {
        if (!to.present || &to == &from) continue;
        bool straight = Vector3::Dot(to.out, heading) > 0.99f;
        bool right = Vector3::Dot(to.out, RightOf(heading)) > 0.99f;
        bool allowed = pass == 1 || straight || (right ? l == 0 : l == 1);
        if (!allowed) continue;
        Vector3 end = c + to.out * kStopLine + LeftOf(to.out) * LaneOffset(l);
        int lane = net_.AddLane(road, TurnCurve(start, heading, end, to.out));
        net_.AddLink(from.road, from.Incoming(l), road, lane);
        net_.AddLink(road, lane, to.road, to.Outgoing(l));
        ++made;
      }
  }

  float Line(int i) const { return lines_[static_cast<size_t>(i)]; }
  int& EastWest(int j, int k) { return eastWest_[static_cast<size_t>(j * n_ + k)]; }
  int& NorthSouth(int i, int k) { return northSouth_[static_cast<size_t>(i * n_ + k)]; }

  LaneNetwork& net_;
  const std::function<GameObject*(const std::string&)>& find_;
  std::span<const float> lines_;
  int n_;
  std::vector<int> eastWest_;   // road of segment k of east-west street j
  std::vector<int> northSouth_;
};

}  // namespace

void BuildLanes(LaneNetwork& network, const std::function<GameObject*(const std::string&)>& roadObject) {
  BuildGridLanes(network, roadObject, kStreetLines);
}

void BuildGridLanes(LaneNetwork& network, const std::function<GameObject*(const std::string&)>& roadObject,
                    std::span<const float> streetLines) {
  LaneBuilder(network, roadObject, streetLines).Build();
}

}  // namespace City

}  // namespace qm
