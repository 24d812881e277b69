// The plan of the city: every box and trigger volume with its place and size.
#include "scenes/CityLayout.h"

#include <cmath>
#include <map>

namespace qm {

namespace City {

namespace {

constexpr float kRoadBase = -0.2f;  // bottom of road and sidewalk slabs
constexpr float kGroundBottom = -6.0f;
constexpr float kSetback = 4.0f;    // lawn between a sidewalk and the buildings of a block
const char* kTreeTag = "Tree";

// Takes two opposite corners, `lo` no greater than `hi` on any axis, or the size turns negative.
// An x range of -2 to 6 gives centre 2 and size 8.
Box Aabb(std::string name, Part part, Vector3 lo, Vector3 hi, std::string group) {
  return {std::move(name), part, (lo + hi) * 0.5f, hi - lo, Quaternion::identity(), std::move(group)};
}

// A slab whose top rises `rise` over the horizontal `length` along heading `yaw`, its top starting
// at `lowEnd`.
Box RampSlab(std::string name, Part part, Vector3 lowEnd, float yaw, float length, float width, float rise,
             std::string group) {
  constexpr float kThickness = 0.4f;
  // The slope angle: a rise of 2.2 over 12 m is about 10.4 degrees.
  float pitch = std::atan2(rise, length) * Mathf::Rad2Deg;
  // The pitch is negated because a positive turn about x dips the forward end in these left-handed
  // axes, and the slab has to climb along its heading.
  Quaternion rot = Quaternion::Euler(-pitch, yaw, 0);
  // Yaw 0 points along +z, 90 along +x and 180 along -z.
  Vector3 ahead(std::sin(yaw * Mathf::Deg2Rad), 0, std::cos(yaw * Mathf::Deg2Rad));
  Vector3 topMid = lowEnd + ahead * (length * 0.5f) + Vector3::up() * (rise * 0.5f);
  // Steps down half the thickness along the slab's own tilted normal, not straight down, so the
  // top face stays exactly on the requested slope.
  Vector3 center = topMid - (rot * Vector3::up()) * (kThickness * 0.5f);
  // The box is as long as the slope, not its footprint: 12 m with a 2.2 m rise needs about 12.2 m.
  return {std::move(name), part, center, {width, kThickness, std::hypot(length, rise)}, rot, std::move(group)};
}

// Block b lies between street lines b and b + 1, so b must stay below the index of the last line.
// Both bounds are measured to the outer edge of the sidewalks.
float BlockMin(int b) { return kStreetLines[static_cast<size_t>(b)] + kHalfCorridor; }
float BlockMax(int b) { return kStreetLines[static_cast<size_t>(b) + 1] - kHalfCorridor; }

// Collects the plan piece by piece. Buildings and volumes are numbered as they are added, so the
// order of calls in MakePlan decides their names.
class Planner {
 public:
  Plan plan;

  void Ground() {
    const float e = kMapHalfSize;
    // The land with a hole for the park's pond.
    Vector3 pondLo(kParkPond.x - 8, kGroundBottom, kParkPond.z - 8), pondHi(kParkPond.x + 8, kGroundTop, kParkPond.z + 8);
    // The south and north strips run the full width, while the west and east pieces fill only the
    // pond's z range. The four meet around the hole without overlapping, and the land stops at the
    // quay.
    Add(Aabb("GroundSouth", Part::Ground, {-e, kGroundBottom, kQuayEdgeZ}, {e, kGroundTop, pondLo.z}, "Ground"));
    Add(Aabb("GroundNorth", Part::Ground, {-e, kGroundBottom, pondHi.z}, {e, kGroundTop, e}, "Ground"));
    Add(Aabb("GroundWest", Part::Ground, {-e, kGroundBottom, pondLo.z}, {pondLo.x, kGroundTop, pondHi.z}, "Ground"));
    Add(Aabb("GroundEast", Part::Ground, {pondHi.x, kGroundBottom, pondLo.z}, {e, kGroundTop, pondHi.z}, "Ground"));
    Add(Aabb("PondFloor", Part::Ground, {pondLo.x, kParkPond.y - 1, pondLo.z}, {pondHi.x, kParkPond.y, pondHi.z}, "Park"));
    Add(Aabb("SeaFloor", Part::SeaFloor, {-e, kSeaFloorY - 1, -e}, {e, kSeaFloorY, kQuayEdgeZ}, "Harbour"));
    // Walls at the map's edge, and the boundary volumes just inside them.
    const float w = 2, top = 4;
    // The north and south walls reach 2 m past the corners, which closes the gaps the shorter east
    // and west walls would leave.
    Add(Aabb("EdgeWallNorth", Part::EdgeWall, {-e - w, kGroundBottom, e}, {e + w, top, e + w}, "MapEdge"));
    Add(Aabb("EdgeWallSouth", Part::EdgeWall, {-e - w, kGroundBottom, -e - w}, {e + w, top, -e}, "MapEdge"));
    Add(Aabb("EdgeWallEast", Part::EdgeWall, {e, kGroundBottom, -e}, {e + w, top, e}, "MapEdge"));
    Add(Aabb("EdgeWallWest", Part::EdgeWall, {-e - w, kGroundBottom, -e}, {-e, top, e}, "MapEdge"));
    const float d = kBoundaryDepth, h = 300;  // above anything that flies
    // Centred at half its height, each volume reaches from y 0 up to 300. The four overlap at the
    // corners, so none is left uncovered.
    Volume("Boundry", {0, h / 2, e - d / 2}, {2 * e, h, d}, Quaternion::identity(), "MapEdge");
    Volume("Boundry", {0, h / 2, -e + d / 2}, {2 * e, h, d}, Quaternion::identity(), "MapEdge");
    Volume("Boundry", {e - d / 2, h / 2, 0}, {d, h, 2 * e}, Quaternion::identity(), "MapEdge");
    Volume("Boundry", {-e + d / 2, h / 2, 0}, {d, h, 2 * e}, Quaternion::identity(), "MapEdge");
  }

  void Streets() {
    const auto& S = kStreetLines;
    const float c = kHalfCarriageway, cor = kHalfCorridor;
    // j picks the street line and k the stretch between lines k and k + 1, so a street has one
    // segment fewer than there are lines.
    for (int j = 0; j < kStreetCount; ++j)
      for (int k = 0; k + 1 < kStreetCount; ++k) {
        float z = S[j], x0 = S[k], x1 = S[k + 1];
        // The carriageway stops short of each crossing by half a carriageway, leaving that square
        // to Intersection. The sidewalks below stop earlier still, where the corner pieces begin.
        Add(Aabb(EastWestStreetName(j, k), Part::Street, {x0 + c, kRoadBase, z - c}, {x1 - c, kRoadTop, z + c}, "Streets"));
        for (float side : {-1.0f, 1.0f}) {
          float zin = z + side * c, zout = z + side * cor;
          // On the south side the outer edge has the smaller z, on the north side the larger, so
          // min and max put the corners in the order Aabb needs.
          Add(Aabb(EastWestStreetName(j, k) + (side < 0 ? "_SidewalkS" : "_SidewalkN"), Part::Sidewalk,
                   {x0 + cor, kRoadBase, std::min(zin, zout)}, {x1 - cor, kSidewalkTop, std::max(zin, zout)}, "Sidewalks"));
        }
      }
    for (int i = 0; i < kStreetCount; ++i)
      for (int k = 0; k + 1 < kStreetCount; ++k) {
        float x = S[i], z0 = S[k], z1 = S[k + 1];
        Add(Aabb(NorthSouthStreetName(i, k), Part::Street, {x - c, kRoadBase, z0 + c}, {x + c, kRoadTop, z1 - c}, "Streets"));
        for (float side : {-1.0f, 1.0f}) {
          float xin = x + side * c, xout = x + side * cor;
          Add(Aabb(NorthSouthStreetName(i, k) + (side < 0 ? "_SidewalkW" : "_SidewalkE"), Part::Sidewalk,
                   {std::min(xin, xout), kRoadBase, z0 + cor}, {std::max(xin, xout), kSidewalkTop, z1 - cor}, "Sidewalks"));
        }
      }
    for (int i = 0; i < kStreetCount; ++i)
      for (int j = 0; j < kStreetCount; ++j) Intersection(i, j);
  }

  // The crossing, its four sidewalk corners, and a sidewalk across every side without a street.
  void Intersection(int i, int j) {
    const auto& S = kStreetLines;
    const float x = S[i], z = S[j], c = kHalfCarriageway, cor = kHalfCorridor;
    std::string n = IntersectionName(i, j);
    Add(Aabb(n, Part::Intersection, {x - c, kRoadBase, z - c}, {x + c, kRoadTop, z + c}, "Streets"));
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        // `a` is the corner at the carriageway and `b` the outer one. Which is lower depends on
        // the signs, hence the sorting below.
        Vector3 a(x + sx * c, kRoadBase, z + sz * c), b(x + sx * cor, kSidewalkTop, z + sz * cor);
        Add(Aabb(n + "_Corner" + (sz < 0 ? "S" : "N") + (sx < 0 ? "W" : "E"), Part::Sidewalk,
                 {std::min(a.x, b.x), kRoadBase, std::min(a.z, b.z)}, {std::max(a.x, b.x), kSidewalkTop, std::max(a.z, b.z)},
                 "Sidewalks"));
      }
    // A crossing on the edge of the grid has no street on its outer side, and that side gets a
    // sidewalk instead.
    bool west = i > 0, east = i + 1 < kStreetCount, north = j + 1 < kStreetCount;
    // The slipway road joins from the south at one crossing on the bottom row, so that side must
    // stay open for cars.
    bool south = j > 0 || IsSlipwayJunction(i, j);
    if (!west) Add(Aabb(n + "_SideW", Part::Sidewalk, {x - cor, kRoadBase, z - c}, {x - c, kSidewalkTop, z + c}, "Sidewalks"));
    if (!east) Add(Aabb(n + "_SideE", Part::Sidewalk, {x + c, kRoadBase, z - c}, {x + cor, kSidewalkTop, z + c}, "Sidewalks"));
    if (!south) Add(Aabb(n + "_SideS", Part::Sidewalk, {x - c, kRoadBase, z - cor}, {x + c, kSidewalkTop, z - c}, "Sidewalks"));
    if (!north) Add(Aabb(n + "_SideN", Part::Sidewalk, {x - c, kRoadBase, z + c}, {x + c, kSidewalkTop, z + cor}, "Sidewalks"));
  }

  static bool IsSlipwayJunction(int i, int j) { return i == 1 && j == 0; }

  // Buildings on a 2 x 2 grid of lots in a block; heights vary by block and lot.
  void BuildingBlock(int bx, int bz) {
    static const float kHeights[] = {18, 9, 27, 12, 15, 33, 8, 21, 24, 11, 30, 14, 10, 26, 16, 36, 13, 20, 9, 28};
    float x0 = BlockMin(bx) + kSetback, x1 = BlockMax(bx) - kSetback;
    float z0 = BlockMin(bz) + kSetback;
    // Worked out from the x extent but used for z too, so the block must be square. A usable width
    // of 60 m gives lots of 26 m.
    float lot = (x1 - x0 - 8) / 2;  // two lots with an 8 m alley between them
    for (int lx = 0; lx < 2; ++lx)
      for (int lz = 0; lz < 2; ++lz) {
        // The table repeats after 20 entries. The five building blocks hold four buildings each,
        // so they use every height exactly once.
        float h = kHeights[buildingCount_ % (sizeof(kHeights) / sizeof(kHeights[0]))];
        float ax = x0 + lx * (lot + 8), az = z0 + lz * (lot + 8);
        // `h` is the height of the roof in city coordinates. The counter moves on here, after the
        // height was picked, so name and height share one number.
        Add(Aabb("Building" + std::to_string(buildingCount_++), Part::Building, {ax, kGroundTop, az},
                 {ax + lot, h, az + lot}, "Buildings"));
      }
  }

  // A hall of walls and a roof with a door in its north wall, around a floor.
  void Showroom(const std::string& name, Vector3 floorCentre, float sizeX, float sizeZ, float height, float door) {
    // `floorCentre` is at the floor's surface: the walls rise from its y, and the slab goes down
    // to the road base.
    const float t = 0.5f, x0 = floorCentre.x - sizeX / 2, x1 = floorCentre.x + sizeX / 2;
    const float z0 = floorCentre.z - sizeZ / 2, z1 = floorCentre.z + sizeZ / 2, y0 = floorCentre.y;
    Add(Aabb(name + "Floor", Part::ShowroomWall, {x0, kRoadBase, z0}, {x1, y0, z1}, name));
    Add(Aabb(name + "WallSouth", Part::ShowroomWall, {x0, y0, z0}, {x1, y0 + height, z0 + t}, name));
    Add(Aabb(name + "WallWest", Part::ShowroomWall, {x0, y0, z0}, {x0 + t, y0 + height, z1}, name));
    Add(Aabb(name + "WallEast", Part::ShowroomWall, {x1 - t, y0, z0}, {x1, y0 + height, z1}, name));
    // The doorway is at most 4.5 m high. The garage, 7 m tall, gets a lintel from 4.5 to 7 above
    // its floor.
    float d0 = floorCentre.x - door / 2, d1 = floorCentre.x + door / 2, doorTop = std::min(height, 4.5f);
    Add(Aabb(name + "WallNorthW", Part::ShowroomWall, {x0, y0, z1 - t}, {d0, y0 + height, z1}, name));
    Add(Aabb(name + "WallNorthE", Part::ShowroomWall, {d1, y0, z1 - t}, {x1, y0 + height, z1}, name));
    // In a hall no taller than the doorway the opening reaches the roof, and a lintel would have
    // no height.
    if (doorTop < height)
      Add(Aabb(name + "Lintel", Part::ShowroomWall, {d0, y0 + doorTop, z1 - t}, {d1, y0 + height, z1}, name));
    Add(Aabb(name + "Roof", Part::ShowroomWall, {x0, y0 + height, z0}, {x1, y0 + height + t, z1}, name));
  }

  void Garage() {
    Showroom("Garage", kGarageShowroom, 40, 24, 7, 12);
    // The forecourt runs from the hall's door to the sidewalk of the street to the north.
    float doorZ = kGarageShowroom.z + 12, x = kGarageShowroom.x;
    Add(Aabb("GarageForecourt", Part::Forecourt, {x - 18, kRoadBase, doorZ}, {x + 18, kRoadTop, BlockMax(0)}, "Garage"));
  }

  void WeaponStore() {
    Showroom("WeaponStore", kStoreShowroom, 40, 26, 6, 6);
    float doorZ = kStoreShowroom.z + 13;
    // Laid at sidewalk height, where the garage's forecourt is at road height. NavArea likewise
    // counts the plaza as sidewalk and the forecourt as road.
    Add(Aabb("WeaponStorePlaza", Part::Plaza, {BlockMin(0) + 10, kRoadBase, doorZ}, {BlockMax(0) - 10, kSidewalkTop, BlockMax(0)},
             "WeaponStore"));
  }

  void Heliport() {
    Vector3 p = kHeliPad;
    Add(Aabb("HeliPad", Part::HeliPad, {p.x - 8, kRoadBase, p.z - 8}, {p.x + 8, p.y, p.z + 8}, "Heliport"));
    // The trigger spans 22 m, 3 m beyond the pad on each side, and reaches from y 0 to 4.3.
    Volume("HeliCol", {p.x, 2.15f, p.z}, {22, 4.3f, 22}, Quaternion::identity(), "Heliport");
    Add(Aabb("ControlTower", Part::Building, {96, kGroundTop, 96}, {106, 14, 106}, "Heliport"));
  }

  void Park() {
    static const float kTreeLines[] = {-22, -12, 12, 22};
    for (float tx : kTreeLines)
      for (float tz : kTreeLines) {
        // The reference points into plan.volumes, so the trunk has to be attached before the next
        // Volume call, which may move the whole list.
        auto& v = Volume(kTreeTag, {tx, 4, tz}, {4, 8, 4}, Quaternion::identity(), "Park");
        // The trunk's group is left empty because a volume's solids are parented to the volume
        // itself. At 0.6 m wide it is far thinner than the 4 m trigger around it.
        v.solids.push_back(Aabb(v.name + "Trunk", Part::TreeTrunk, {tx - 0.3f, kGroundTop, tz - 0.3f}, {tx + 0.3f, 4.5f, tz + 0.3f}, ""));
      }
    // The pond: the water volume fills its hole up to just below the ground.
    Vector3 f = kParkPond;
    // The 16 m footprint matches the hole left by Ground, and with centre 0.6 above the floor the
    // water is 1.2 m deep.
    Volume("Water", {f.x, f.y + 0.6f, f.z}, {16, 1.2f, 16}, Quaternion::identity(), "Park");
    // A ramp that jumps the pond from the south.
    Jumper({0, kGroundTop + 0.02f, -27}, 0, 12, 5, 2.2f, "Park");
  }

  void Harbour() {
    // The sea's water volume, from the sea floor to just below the quay.
    const float e = kMapHalfSize;
    // The z size is written as a sum because the near edge lies at -e: the distance from -e to the
    // quay is kQuayEdgeZ + e.
    Volume("Water", {0, (kSeaFloorY + kWaterTopY) / 2, (-e + kQuayEdgeZ) / 2},
           {2 * e, kWaterTopY - kSeaFloorY, kQuayEdgeZ + e}, Quaternion::identity(), "Harbour");
    // The slipway road from the south ring road down into the sea.
    float x = kStreetLines[1], c = kHalfCarriageway, ringSouth = kStreetLines[0] - c;
    // Ends at the southern edge of the ring road's carriageway, flush with the crossing that
    // IsSlipwayJunction leaves open.
    Add(Aabb("SlipwayRoad", Part::Street, {x - c, kRoadBase, kQuayEdgeZ}, {x + c, kRoadTop, ringSouth}, "Harbour"));
    // Starts on the sea floor 12 m out from the quay and climbs by -kSeaFloorY, which brings its
    // top to y 0 at the quay's edge. This relies on the sea floor being below zero.
    Add(RampSlab("Slipway", Part::Slipway, {x, kSeaFloorY, kQuayEdgeZ - 12}, 0, 12, 2 * c, -kSeaFloorY, "Harbour"));
    // The quay ramp launches into the sea; the pier stands alone in the water.
    Jumper({-80, kGroundTop + 0.02f, -134}, 180, 12, 6, 2.0f, "Harbour");
    Vector3 p = kPierTop;
    Add(Aabb("Pier", Part::Pier, {p.x - 8, kSeaFloorY, p.z - 8}, {p.x + 8, p.y, p.z + 8}, "Harbour"));
  }

  // Warehouses north and east of the ring road, and open land to the west with a jump ramp.
  void Outskirts() {
    const float ring = kStreetLines.back() + kHalfCorridor + 6;
    static const float kSpans[][2] = {{-100, -70}, {-40, -10}, {20, 50}, {80, 110}};
    static const float kHeights[] = {9, 12, 8, 11};
    for (int n = 0; n < 4; ++n) {
      Add(Aabb("Building" + std::to_string(buildingCount_++), Part::Building, {kSpans[n][0], kGroundTop, ring},
               {kSpans[n][1], kHeights[n], ring + 24}, "Outskirts"));
      // Skips the stretch from -40 to -10. No number is used up, so the building names stay
      // consecutive.
      if (n == 1) continue;  // a gap in the east row
      // Heights are read backwards here, so the east row doesn't mirror the north one: the first
      // building is 11 high, not 9.
      Add(Aabb("Building" + std::to_string(buildingCount_++), Part::Building, {ring, kGroundTop, kSpans[n][0]},
               {ring + 24, kHeights[3 - n], kSpans[n][1]}, "Outskirts"));
    }
    Jumper({-160, kGroundTop + 0.02f, -20}, 0, 12, 6, 2.5f, "Outskirts");
  }

  void Jumper(Vector3 lowEnd, float yaw, float length, float width, float rise, const std::string& group) {
    // Built without a name because the slab is named after its volume, whose number isn't known
    // until Volume has run.
    Box slab = RampSlab("", Part::Ramp, lowEnd, yaw, length, width, rise, "");
    Vector3 ahead(std::sin(yaw * Mathf::Deg2Rad), 0, std::cos(yaw * Mathf::Deg2Rad));
    Vector3 topMid = lowEnd + ahead * (length / 2) + Vector3::up() * (rise / 2);
    // The trigger is turned by yaw only and stays upright. It reaches from 0.5 m below the low end
    // to 2.5 m above the high end, so a 2.2 m ramp gets a box 5.2 m tall.
    auto& v = Volume("Jumper", topMid + Vector3::up() * 1.0f, {width, rise + 3, length}, Quaternion::Euler(0, yaw, 0), group);
    slab.name = v.name + "Ramp";
    v.solids.push_back(slab);
  }

  // Numbers volumes separately for each tag. Harbour runs before Park, so the sea is Water0 and
  // the pond Water1. The returned reference holds only until the next volume is added.
  City::Volume& Volume(const std::string& tag, Vector3 center, Vector3 size, Quaternion rot, const std::string& group) {
    int& n = tagCounts_[tag];
    plan.volumes.push_back({tag + std::to_string(n++), tag, center, size, rot, group, {}});
    return plan.volumes.back();
  }
  void Add(Box b) { plan.boxes.push_back(std::move(b)); }

 private:
  // Shared by the blocks and the outskirts, whose buildings carry on from Building20.
  int buildingCount_ = 0;
  std::map<std::string, int> tagCounts_;
};

}  // namespace

// CityLanes uses the same three functions to find each road's scene object, so a change of format
// here reaches both sides.
std::string EastWestStreetName(int j, int k) { return "StreetEW" + std::to_string(j) + "_" + std::to_string(k); }
std::string NorthSouthStreetName(int i, int k) { return "StreetNS" + std::to_string(i) + "_" + std::to_string(k); }
std::string IntersectionName(int i, int j) { return "Intersection" + std::to_string(i) + "_" + std::to_string(j); }

Plan MakePlan() {
  Planner p;
  p.Ground();
  p.Streets();
  p.Harbour();
  for (int bx = 0; bx < 3; ++bx)
    for (int bz = 0; bz < 3; ++bz) {
      // Four of the nine blocks have a special use, and the other five are filled with buildings.
      if (bx == 0 && bz == 0) p.WeaponStore();
      else if (bx == 2 && bz == 0) p.Garage();
      else if (bx == 1 && bz == 1) p.Park();
      else if (bx == 2 && bz == 2) p.Heliport();
      else p.BuildingBlock(bx, bz);
    }
  p.Outskirts();
  // The plan is a member of `p`, which a plain return would copy, so it is moved out.
  return std::move(p.plan);
}

int NavArea(Part part) {
  switch (part) {
    case Part::Street:
    case Part::Intersection:
    case Part::Forecourt:
    case Part::Pier:
      return kNavAreaRoad;
    case Part::Sidewalk:
    case Part::Plaza:
      return kNavAreaSidewalk;
    default:
      // -1 stands for no area of its own. Slipways and jump ramps end up here, as do lawns, roofs
      // and the sea floor.
      return -1;
  }
}

bool OnRoadLayer(Part part) {
  // Not the same set as the road area in NavArea: the slipway is on the road layer without a
  // navigation area, and the pier is the other way round.
  return part == Part::Street || part == Part::Intersection || part == Part::Forecourt || part == Part::Slipway;
}

}  // namespace City

}  // namespace qm
