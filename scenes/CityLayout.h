// The city of the game scene as data: the street grid, the key places, and the plan of every box
// and trigger volume the scene builds. Scene code, tests and scenarios share these coordinates.
//
// World axes: x east, z north, y up. Streets form a 4 x 4 grid 80 m apart (x and z at -120, -40,
// 40, 120); the outer streets are a ring road. Each street has two 3.5 m lanes each way (left-hand
// traffic) and 3 m sidewalks. South of the ring lies the harbour (the sea from z = -150 to the map
// edge), with an unreachable pier island in it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"

namespace qm {

namespace City {

inline constexpr std::array<float, 4> kStreetLines = {-120.0f, -40.0f, 40.0f, 120.0f};
inline constexpr int kStreetCount = static_cast<int>(kStreetLines.size());
inline constexpr float kLaneWidth = 3.5f;
inline constexpr float kHalfCarriageway = 7.0f;  // two lanes each way
inline constexpr float kSidewalkWidth = 3.0f;
inline constexpr float kHalfCorridor = kHalfCarriageway + kSidewalkWidth;
inline constexpr float kStopLine = 10.0f;        // street lanes end this far from an intersection's centre
inline constexpr float kRoadTop = 0.0f;
inline constexpr float kSidewalkTop = 0.15f;
inline constexpr float kGroundTop = -0.02f;
inline constexpr float kMapHalfSize = 190.0f;    // edge walls stand here
inline constexpr float kBoundaryDepth = 15.0f;   // "Boundry" volumes run inwards from the edge
inline constexpr float kQuayEdgeZ = -150.0f;     // the sea lies south of this
inline constexpr float kSeaFloorY = -5.0f;
inline constexpr float kWaterTopY = -1.0f;       // top of the sea's water volume

// Key places.
inline constexpr Vector3 kGarageShowroom{80.0f, 0.1f, -88.0f};    // floor centre of the garage hall
inline constexpr Vector3 kVehicleSpawn{80.0f, 0.6f, -60.0f};      // transformForVehicle, on the forecourt
inline constexpr float kVehicleSpawnYaw = 0.0f;                   // facing the street to the north
inline constexpr Vector3 kStoreShowroom{-80.0f, 0.1f, -87.0f};    // floor centre of the weapon store
inline constexpr Vector3 kHeliPad{80.0f, 0.3f, 80.0f};            // top centre of the helicopter pad
inline constexpr Vector3 kAvatarStart{72.0f, 0.2f, -60.0f};       // beside the parked vehicle
inline constexpr Vector3 kParkPond{0.0f, -1.5f, 0.0f};            // floor centre of the park's pond
inline constexpr Vector3 kPierTop{70.0f, 0.5f, -166.0f};          // the unreachable walkable island
inline constexpr std::array<Vector3, 7> kRespawns = {{
    {-80.0f, 0.5f, -121.75f},  // south ring, by the harbour ramp
    {0.0f, 0.5f, -121.75f},    // south ring, middle
    {80.0f, 0.5f, -121.75f},   // south ring, by the pier
    {-38.25f, 0.5f, 0.0f},     // west of the park
    {-118.25f, 0.5f, 80.0f},   // west ring
    {121.75f, 0.5f, 0.0f},     // east ring
    {0.0f, 0.5f, 118.25f},     // north ring
}};

// Navigation areas: roads and sidewalks are told apart so that walkers can keep to the sidewalks.
inline constexpr int kNavAreaRoad = 0;
inline constexpr int kNavAreaSidewalk = 3;

// What a planned box is; decides its layer, its collider and whether the navigation mesh walks it.
enum class Part {
  Ground,        // grass and paving between the streets
  SeaFloor,
  EdgeWall,      // keeps everything inside the map
  Street,        // a street segment between two intersections ("Road" layer)
  Intersection,  // ("Road" layer)
  Sidewalk,
  Forecourt,     // paved driveway in front of the garage ("Road" layer)
  Plaza,         // paved pedestrian square
  Slipway,       // sloped road into the sea ("Road" layer)
  Building,
  ShowroomWall,  // walls, roofs and floors of the showrooms
  HeliPad,
  HelicopterBody,
  Ramp,          // a jump ramp's slab
  TreeTrunk,
  Pier,          // the walkable island in the sea
};

struct Box {
  std::string name;
  Part part = Part::Ground;
  Vector3 center;
  Vector3 size;
  Quaternion rotation;
  std::string group;  // the object it is placed under
};

// A trigger volume, tagged and named after its tag and index; `solids` are its child boxes.
struct Volume {
  std::string name;
  std::string tag;
  Vector3 center;
  Vector3 size;
  Quaternion rotation;
  std::string group;
  std::vector<Box> solids;
};

struct Plan {
  std::vector<Box> boxes;
  std::vector<Volume> volumes;
};

// The whole city.
Plan MakePlan();

// Names the layers the game relies on, "Player" (8) and "Road" (9), unless some layer already
// carries the name. BuildCity does this itself; calling it earlier lets other scene code use them.
void NameLayers();
int RoadLayer();

// Whether the navigation mesh walks a part, and in which area (-1: not walkable).
int NavArea(Part part);
// Whether a part lies on the "Road" layer.
bool OnRoadLayer(Part part);

// Names of the street objects: segment k of the east-west street j, of the north-south street i,
// and the intersection of north-south street i with east-west street j.
std::string EastWestStreetName(int j, int k);
std::string NorthSouthStreetName(int i, int k);
std::string IntersectionName(int i, int j);

}  // namespace City

}  // namespace qm
