// One navigation mesh and its queries: Recast voxelises the walkable triangles into polygons (or a
// baked file brings them, see NavMeshFile), Detour answers nearest-point, border and path queries
// over them. Every buffer a query needs is allocated once with the mesh, so queries allocate
// nothing. Main thread only (queries share buffers).
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/nav/NavMeshBuildSource.h"
#include "engine/nav/NavMeshPath.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace qm {

// The mesh as triangles (each polygon fanned), for drawing and inspection.
struct NavMeshTriangulation {
  std::vector<Vector3> vertices;
  std::vector<int> indices;  // three per triangle
  std::vector<int> areas;    // one per triangle
};

class NavMeshData {
 public:
  static constexpr int kMaxPathPolygons = 512;
  // Query points farther than this from the mesh (horizontally / vertically) do not map onto it
  // for border and path queries.
  static constexpr float kMapExtentHorizontal = 2.0f;
  static constexpr float kMapExtentVertical = 4.0f;
  // Border search radius; the search shrinks to the nearest border found, so a large bound is cheap.
  static constexpr float kBorderSearchRadius = 500.0f;
  static constexpr float kFirstBorderSearchRadius = 16.0f;  // tried first
  // The first search box of a nearest-point query (half size); it grows fourfold up to the query's
  // distance.
  static constexpr float kFirstSampleExtent = 2.0f;

  NavMeshData();
  ~NavMeshData();
  NavMeshData(const NavMeshData&) = delete;
  NavMeshData& operator=(const NavMeshData&) = delete;

  // Builds from the triangles; on failure the mesh is empty and `error` says why.
  bool Build(const NavMeshBuildSource& source, const NavMeshBuildSettings& settings, std::string& error);
  void Clear();
  bool built() const { return query_ != nullptr; }

  // The point of the mesh nearest to `point` within `maxDistance`; false (hit.hit false) when none.
  bool SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int areaMask);
  // The border point nearest to `point` (mapped onto the mesh first); false when `point` is off the mesh.
  bool FindClosestEdge(Vector3 point, NavMeshHit& hit, int areaMask);
  // A path between the points mapped onto the mesh: complete, partial (target unreachable: the path
  // ends at the reachable point nearest to it) or invalid (returns false).
  bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);

  int polygonCount() const { return polygonCount_; }
  Vector3 boundsMin() const { return boundsMin_; }
  Vector3 boundsMax() const { return boundsMax_; }
  const NavMeshBuildSettings& settings() const { return settings_; }

  void CalculateTriangulation(NavMeshTriangulation& out) const;
  // Border edges as pairs of points (two entries per edge).
  void GetBorderEdges(std::vector<Vector3>& out) const;

  // The Detour tile the mesh is made of (empty when there is no mesh): what a baked file keeps.
  std::span<const unsigned char> tileData() const;

  // The Detour objects, for callers that need a query this class does not offer.
  const dtNavMesh* detourMesh() const { return nav_; }
  dtNavMeshQuery* detourQuery() const { return query_; }
  const dtQueryFilter& FilterFor(int areaMask);

 private:
  struct Buffers;
  struct PolygonGrid;
  friend class NavMeshFile;
  // Takes in a copy of Detour tile data that NavMeshFile has checked.
  bool Adopt(std::span<const unsigned char> tile, const NavMeshBuildSettings& settings, std::string& error);
  // Takes over `data` (allocated by Detour; freed on failure) and sets up the queries.
  bool Init(unsigned char* data, int dataSize, std::string& error);
  bool MapOntoMesh(const float* point, unsigned int& ref, float* onMesh);
  // Detour's nearest-polygon search, with the candidates found through the polygon grid.
  bool NearestPolygon(const float* center, const float* halfExtents, const dtQueryFilter& filter, unsigned int& ref,
                      float* nearest);
  void BuildPolygonGrid();
  Vector3 BorderNormal(unsigned int ref, const float* point, const float* borderPoint);

  dtNavMesh* nav_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<Buffers> buffers_;
  std::unique_ptr<PolygonGrid> grid_;
  NavMeshBuildSettings settings_;
  int polygonCount_ = 0;
  Vector3 boundsMin_, boundsMax_;
};

}  // namespace qm
