// Navigation-mesh build (Recast) and queries (Detour).
#include "engine/nav/NavMeshData.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace qm {

static_assert(std::is_same_v<dtPolyRef, unsigned int>, "NavMeshData.h declares polygon refs as unsigned int");

namespace {

constexpr int kMaxVertsPerPolygon = 6;
constexpr int kMaxWallSegments = 32;

// Recast reserves area 0 for "not walkable", so our areas 0..15 travel through it as 1..16.
unsigned char ToRecastArea(unsigned char area) { return static_cast<unsigned char>(area + 1); }

struct RecastDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

void Store(float* dst, Vector3 v) { dst[0] = v.x, dst[1] = v.y, dst[2] = v.z; }
Vector3 Load(const float* src) { return {src[0], src[1], src[2]}; }

rcConfig MakeConfig(const NavMeshBuildSettings& s, const float* bmin, const float* bmax) {
  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
  cfg.maxSimplificationError = s.maxEdgeError;
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
  cfg.maxVertsPerPoly = kMaxVertsPerPolygon;
  cfg.detailSampleDist = s.cellSize * 6;
  cfg.detailSampleMaxError = s.cellHeight;
  rcVcopy(cfg.bmin, bmin);
  rcVcopy(cfg.bmax, bmax);
  // Room above the highest surface for the agent's clearance test.
  cfg.bmax[1] += s.agentHeight;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  return cfg;
}

}  // namespace

struct NavMeshData::Buffers {
  dtQueryFilter filter;
  dtPolyRef path[kMaxPathPolygons];
  float straight[NavMeshPath::kMaxCorners * 3];
  unsigned char straightFlags[NavMeshPath::kMaxCorners];
  dtPolyRef straightRefs[NavMeshPath::kMaxCorners];
  float walls[kMaxWallSegments * 6];
  dtPolyRef wallRefs[kMaxWallSegments];
};

// The leaves of the mesh tile's bounding-volume tree filed by the cells of a grid over the tile (in
// the tree's quantised units), each cell's in tree order with a copy of the leaf's bounds, so a
// search reads one cell's leaves in a run. A nearest-polygon search takes its candidates from the
// cells under its box instead of walking the tree, and tests them as Detour does, in the order
// Detour would meet them, so its answer is Detour's.
struct NavMeshData::PolygonGrid {
  static constexpr int kCells = 32;          // along the wider side
  static constexpr int kMaxCandidates = 256;  // beyond this a search walks the tree
  struct Leaf {
    unsigned short bmin[3], bmax[3];
    int node;  // index in the tree
  };
  const dtMeshTile* tile = nullptr;         // null: no grid, searches walk the tree
  int nx = 0, nz = 0;
  int cell = 1;                  // quantised units
  std::vector<int> start;        // per cell, into leaves; one more than there are cells
  std::vector<Leaf> leaves;
  int candidates[kMaxCandidates];  // tree node indices
  struct Ranked {
    float gap;  // squared, across the ground, from the centre to the leaf's bounds
    int node;
  };
  Ranked ranked[kMaxCandidates];
};

NavMeshData::NavMeshData() : buffers_(std::make_unique<Buffers>()), grid_(std::make_unique<PolygonGrid>()) {}

NavMeshData::~NavMeshData() { Clear(); }

void NavMeshData::Clear() {
  grid_->tile = nullptr;
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(nav_);
  query_ = nullptr;
  nav_ = nullptr;
  polygonCount_ = 0;
}

bool NavMeshData::Build(const NavMeshBuildSource& source, const NavMeshBuildSettings& s, std::string& error) {
  Clear();
  settings_ = s;
  if (source.empty()) {
    error = "no walkable triangles";
    return false;
  }
  if (s.cellSize <= 0 || s.cellHeight <= 0 || s.agentHeight <= 0 || s.agentRadius < 0) {
    error = "cell sizes and agent height must be positive";
    return false;
  }
  const float* verts = source.vertices().data();
  const int nverts = static_cast<int>(source.vertices().size() / 3);
  const int ntris = source.triangleCount();
  float bmin[3], bmax[3];
  rcCalcBounds(verts, nverts, bmin, bmax);
  rcConfig cfg = MakeConfig(s, bmin, bmax);
  if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 8192 || cfg.height > 8192) {
    error = "the walkable area is too large for the cell size (" + std::to_string(cfg.width) + " x " +
            std::to_string(cfg.height) + " cells)";
    return false;
  }

  rcContext ctx(false);
  RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    error = "out of memory for the heightfield";
    return false;
  }
  std::vector<unsigned char> areas(source.areas().size());
  for (size_t i = 0; i < areas.size(); ++i) areas[i] = ToRecastArea(source.areas()[i]);
  rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, source.indices().data(), ntris,
                             areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nverts, source.indices().data(), areas.data(), ntris, *solid,
                            cfg.walkableClimb)) {
    error = "could not voxelise the triangles";
    return false;
  }
  // No ledge filter: the input holds walkable surfaces only, so every border reads as a ledge and
  // would lose a cell on top of the erosion below, which already keeps the agent radius from every
  // unconnected border, ledges included.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    error = "could not build the compact heightfield";
    return false;
  }
  solid.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "could not partition the walkable area into regions";
    return false;
  }
  RecastPtr<rcContourSet> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
    error = "could not trace the region contours";
    return false;
  }
  RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
    error = "could not build the polygons";
    return false;
  }
  RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    error = "could not build the height detail";
    return false;
  }
  if (pmesh->npolys == 0) {
    error = "no walkable area is left once the agent radius is kept from the borders";
    return false;
  }

  // Back from Recast areas to ours; an area's flag bit is what area masks select.
  for (int i = 0; i < pmesh->npolys; ++i) {
    unsigned char area = pmesh->areas[i] > 0 ? static_cast<unsigned char>(pmesh->areas[i] - 1) : 0;
    pmesh->areas[i] = area;
    pmesh->flags[i] = static_cast<unsigned short>(1u << area);
  }

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof(params));
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    error = "could not pack the navigation data (too many vertices for one mesh?)";
    return false;
  }
  return Init(data, dataSize, error);
}

bool NavMeshData::Adopt(std::span<const unsigned char> tile, const NavMeshBuildSettings& s, std::string& error) {
  Clear();
  settings_ = s;
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
  if (!data) {
    error = "out of memory for the navigation data";
    return false;
  }
  std::memcpy(data, tile.data(), tile.size());
  return Init(data, static_cast<int>(tile.size()), error);
}

bool NavMeshData::Init(unsigned char* data, int dataSize, std::string& error) {
  nav_ = dtAllocNavMesh();
  // The mesh owns the data only once it has taken it in.
  if (!nav_ || dtStatusFailed(nav_->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    Clear();
    error = "could not initialise the navigation mesh";
    return false;
  }
  query_ = dtAllocNavMeshQuery();
  if (!query_ || dtStatusFailed(query_->init(nav_, settings_.queryNodes))) {
    Clear();
    error = "could not initialise the navigation query";
    return false;
  }
  const dtMeshHeader& header = *reinterpret_cast<const dtMeshHeader*>(data);
  polygonCount_ = header.polyCount - header.offMeshConCount;
  boundsMin_ = Load(header.bmin);
  boundsMax_ = Load(header.bmax);
  BuildPolygonGrid();
  return true;
}

void NavMeshData::BuildPolygonGrid() {
  PolygonGrid& g = *grid_;
  g.tile = nullptr;
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(nav_)->getTile(0);
  if (nav_->getMaxTiles() != 1 || !tile || !tile->header || !tile->bvTree || tile->header->bvNodeCount <= 0) return;
  const dtMeshHeader& h = *tile->header;
  const float qx = (h.bmax[0] - h.bmin[0]) * h.bvQuantFactor, qz = (h.bmax[2] - h.bmin[2]) * h.bvQuantFactor;
  g.cell = std::max(1, static_cast<int>(std::ceil(std::max(qx, qz) / PolygonGrid::kCells)));
  g.nx = static_cast<int>(qx) / g.cell + 1;
  g.nz = static_cast<int>(qz) / g.cell + 1;
  // Leaves by cell: counted, then filed in tree order.
  auto cells = [&](const dtBVNode& n, auto&& fn) {
    const int x1 = std::min(g.nx - 1, n.bmax[0] / g.cell), z1 = std::min(g.nz - 1, n.bmax[2] / g.cell);
    for (int z = std::min(g.nz - 1, n.bmin[2] / g.cell); z <= z1; ++z)
      for (int x = std::min(g.nx - 1, n.bmin[0] / g.cell); x <= x1; ++x) fn(z * g.nx + x);
  };
  g.start.assign(static_cast<size_t>(g.nx * g.nz) + 1, 0);
  for (int i = 0; i < h.bvNodeCount; ++i)
    if (tile->bvTree[i].i >= 0) cells(tile->bvTree[i], [&](int c) { ++g.start[static_cast<size_t>(c) + 1]; });
  for (size_t c = 1; c < g.start.size(); ++c) g.start[c] += g.start[c - 1];
  g.leaves.assign(static_cast<size_t>(g.start.back()), {});
  std::vector<int> fill(g.start.begin(), g.start.end() - 1);
  for (int i = 0; i < h.bvNodeCount; ++i) {
    const dtBVNode& n = tile->bvTree[i];
    if (n.i < 0) continue;
    const PolygonGrid::Leaf leaf{{n.bmin[0], n.bmin[1], n.bmin[2]}, {n.bmax[0], n.bmax[1], n.bmax[2]}, i};
    cells(n, [&](int c) { g.leaves[static_cast<size_t>(fill[static_cast<size_t>(c)]++)] = leaf; });
  }
  g.tile = tile;
}

// As dtNavMeshQuery::findNearestPoly: the tile is searched when the box's range of tile locations
// holds it; the box is clamped to the tile and quantised; leaves whose quantised bounds overlap it
// and that pass the filter are candidates, in tree order; a candidate the point lies over counts
// only by how far it is above or below beyond the climb height, any other by its distance.
bool NavMeshData::NearestPolygon(const float* center, const float* halfExtents, const dtQueryFilter& filter,
                                 dtPolyRef& ref, float* nearest) {
  ref = 0;
  PolygonGrid& g = *grid_;
  if (!g.tile)
    return dtStatusSucceed(query_->findNearestPoly(center, halfExtents, &filter, &ref, nearest)) && ref;
  if (!dtVisfinite(center) || !dtVisfinite(halfExtents)) return false;
  float qmin[3], qmax[3];
  dtVsub(qmin, center, halfExtents);
  dtVadd(qmax, center, halfExtents);
  const dtMeshTile& tile = *g.tile;
  const dtMeshHeader& h = *tile.header;
  int minx, miny, maxx, maxy;
  nav_->calcTileLoc(qmin, &minx, &miny);
  nav_->calcTileLoc(qmax, &maxx, &maxy);
  if (h.x < minx || h.x > maxx || h.y < miny || h.y > maxy) return false;
  unsigned short bmin[3], bmax[3];
  for (int a = 0; a < 3; ++a) {
    const float lo = dtClamp(qmin[a], h.bmin[a], h.bmax[a]) - h.bmin[a];
    const float hi = dtClamp(qmax[a], h.bmin[a], h.bmax[a]) - h.bmin[a];
    bmin[a] = static_cast<unsigned short>(static_cast<unsigned short>(h.bvQuantFactor * lo) & 0xfffe);
    bmax[a] = static_cast<unsigned short>(static_cast<unsigned short>(h.bvQuantFactor * hi + 1) | 1);
  }
  // The leaves under the box whose bounds overlap it, once each and in tree order.
  const int x0 = std::min(g.nx - 1, bmin[0] / g.cell), x1 = std::min(g.nx - 1, bmax[0] / g.cell);
  const int z0 = std::min(g.nz - 1, bmin[2] / g.cell), z1 = std::min(g.nz - 1, bmax[2] / g.cell);
  int n = 0;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      const size_t c = static_cast<size_t>(z * g.nx + x);
      for (int k = g.start[c]; k < g.start[c + 1]; ++k) {
        // (Detour's overlap test, without a branch per axis: most leaves of a cell miss the box.)
        const PolygonGrid::Leaf& leaf = g.leaves[static_cast<size_t>(k)];
        const bool overlaps = (bmin[0] <= leaf.bmax[0]) & (bmax[0] >= leaf.bmin[0]) & (bmin[1] <= leaf.bmax[1]) &
                              (bmax[1] >= leaf.bmin[1]) & (bmin[2] <= leaf.bmax[2]) & (bmax[2] >= leaf.bmin[2]);
        if (n == PolygonGrid::kMaxCandidates) {
          if (!overlaps) continue;
          return dtStatusSucceed(query_->findNearestPoly(center, halfExtents, &filter, &ref, nearest)) && ref;
        }
        g.candidates[n] = leaf.node;
        n += overlaps;
      }
    }
  if (n > 1 && (x0 != x1 || z0 != z1)) {
    std::sort(g.candidates, g.candidates + n);
    n = static_cast<int>(std::unique(g.candidates, g.candidates + n) - g.candidates);
  }
  const dtPolyRef base = nav_->getPolyRefBase(&tile);
  // A polygon lies within its leaf's bounds, so its point nearest to the centre is no nearer than
  // those bounds across the ground. Candidates are measured nearest bounds first, and one whose
  // bounds are farther than the best so far cannot win, nor can one as far that comes later in tree
  // order (Detour keeps the first of equals): the answer is the one the tree order gives, found
  // with fewer polygons measured. The bounds are widened by one quantised unit and the gap shrunk a
  // little, against rounding.
  const float unit = 1.0f / h.bvQuantFactor;
  const float cx = center[0] - h.bmin[0], cz = center[2] - h.bmin[2];
  for (int k = 0; k < n; ++k) {
    const dtBVNode& node = tile.bvTree[g.candidates[k]];
    const float dx = std::max({0.0f, (node.bmin[0] - 1) * unit - cx, cx - (node.bmax[0] + 1) * unit});
    const float dz = std::max({0.0f, (node.bmin[2] - 1) * unit - cz, cz - (node.bmax[2] + 1) * unit});
    g.ranked[k] = {(dx * dx + dz * dz) * 0.999f, g.candidates[k]};
  }
  std::sort(g.ranked, g.ranked + n, [](const PolygonGrid::Ranked& a, const PolygonGrid::Ranked& b) {
    return a.gap < b.gap || (a.gap == b.gap && a.node < b.node);
  });
  float best = FLT_MAX;
  int bestNode = INT_MAX;
  for (int k = 0; k < n; ++k) {
    const PolygonGrid::Ranked& r = g.ranked[k];
    if (r.gap > best) break;
    if (r.gap == best && r.node > bestNode) continue;
    const dtBVNode& node = tile.bvTree[r.node];
    const dtPolyRef candidate = base | static_cast<dtPolyRef>(node.i);
    // (Detour's filter test, which its library does not export.)
    const unsigned short flags = tile.polys[node.i].flags;
    if (!(flags & filter.getIncludeFlags()) || (flags & filter.getExcludeFlags())) continue;
    float closest[3], diff[3];
    bool over = false;
    query_->closestPointOnPoly(candidate, center, closest, &over);
    dtVsub(diff, center, closest);
    float d;
    if (over) {
      d = dtAbs(diff[1]) - h.walkableClimb;
      d = d > 0 ? d * d : 0;
    } else {
      d = dtVlenSqr(diff);
    }
    if (d < best || (d == best && r.node < bestNode)) {
      best = d;
      bestNode = r.node;
      ref = candidate;
      dtVcopy(nearest, closest);
    }
  }
  return ref != 0;
}

std::span<const unsigned char> NavMeshData::tileData() const {
  const dtMeshTile* tile = nav_ ? static_cast<const dtNavMesh*>(nav_)->getTile(0) : nullptr;
  if (!tile || !tile->data) return {};
  return {tile->data, static_cast<size_t>(tile->dataSize)};
}

const dtQueryFilter& NavMeshData::FilterFor(int areaMask) {
  buffers_->filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
  buffers_->filter.setExcludeFlags(0);
  return buffers_->filter;
}

bool NavMeshData::SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  if (!query_ || !(maxDistance >= 0)) return false;
  float center[3], nearest[3];
  Store(center, point);
  const dtQueryFilter& filter = FilterFor(areaMask);
  dtPolyRef ref = 0;
  Vector3 found;
  float d = 0;
  // Boxes growing from a small one: the nearest point is nearly always close, and a point found no
  // farther than the box's half size is the nearest of the whole search (anything nearer lies in the
  // box too), so the wide search over every polygon within `maxDistance` is rarely needed.
  for (float extent = std::min(kFirstSampleExtent, maxDistance);; extent = std::min(extent * 4, maxDistance)) {
    const float extents[3] = {extent, extent, extent};
    if (NearestPolygon(center, extents, filter, ref, nearest)) {
      found = Load(nearest);
      d = Vector3::Distance(point, found);
      if (d <= extent) break;
    }
    if (extent >= maxDistance) break;
  }
  if (!ref || d > maxDistance) return false;
  unsigned short flags = 0;
  nav_->getPolyFlags(ref, &flags);
  hit = {found, Vector3::up(), d, flags, true};
  return true;
}

bool NavMeshData::MapOntoMesh(const float* point, dtPolyRef& ref, float* onMesh) {
  const float extents[3] = {kMapExtentHorizontal, kMapExtentVertical, kMapExtentHorizontal};
  return NearestPolygon(point, extents, buffers_->filter, ref, onMesh);
}

bool NavMeshData::FindClosestEdge(Vector3 point, NavMeshHit& hit, int areaMask) {
  hit = NavMeshHit{};
  if (!query_) return false;
  FilterFor(areaMask);
  float center[3], onMesh[3];
  Store(center, point);
  dtPolyRef ref;
  if (!MapOntoMesh(center, ref, onMesh)) return false;
  float dist = 0, border[3] = {onMesh[0], onMesh[1], onMesh[2]}, normal[3] = {0, 0, 0};
  // A near search first: the border is nearly always close, and the nearest border within a radius
  // is the nearest of all; only when there is none does the wide search run.
  bool found = false;
  for (float radius : {kFirstBorderSearchRadius, kBorderSearchRadius}) {
    if (dtStatusFailed(query_->findDistanceToWall(ref, onMesh, radius, &buffers_->filter, &dist, border, normal))) return false;
    if ((found = dist < radius)) break;
  }
  if (!found) return false;
  Vector3 b = Load(border);
  unsigned short flags = 0;
  nav_->getPolyFlags(ref, &flags);
  Vector3 flat = Vector3(point.x - b.x, 0, point.z - b.z);
  hit = {b, BorderNormal(ref, onMesh, border), flat.magnitude(), flags, true};
  return true;
}

// The horizontal direction from the border into the mesh. Detour gives it as the direction from the
// border point to the query point, which has no length when the query point lies on the border; then
// it comes from the border segment itself.
Vector3 NavMeshData::BorderNormal(dtPolyRef ref, const float* point, const float* borderPoint) {
  Vector3 n(point[0] - borderPoint[0], 0, point[2] - borderPoint[2]);
  if (n.sqrMagnitude() > 1e-8f) return n.normalized();
  int count = 0;
  Buffers& b = *buffers_;
  query_->getPolyWallSegments(ref, &b.filter, b.walls, b.wallRefs, &count, kMaxWallSegments);
  float best = 1e30f;
  Vector3 bestNormal = Vector3::zero();
  float centre[3] = {0, 0, 0};
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  nav_->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  for (int i = 0; i < poly->vertCount; ++i) dtVadd(centre, centre, &tile->verts[poly->verts[i] * 3]);
  dtVscale(centre, centre, 1.0f / poly->vertCount);
  for (int i = 0; i < count; ++i) {
    if (b.wallRefs[i]) continue;  // a portal to a neighbour, not a border
    const float* s = &b.walls[i * 6];
    float t;
    float d = dtDistancePtSegSqr2D(borderPoint, s, s + 3, t);
    if (d >= best) continue;
    best = d;
    Vector3 along(s[3] - s[0], 0, s[5] - s[2]);
    Vector3 perp = Vector3(-along.z, 0, along.x).normalized();
    Vector3 toCentre(centre[0] - s[0], 0, centre[2] - s[2]);
    bestNormal = Vector3::Dot(perp, toCentre) < 0 ? -perp : perp;
  }
  return bestNormal;
}

bool NavMeshData::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
  path.ClearCorners();
  if (!query_) return false;
  FilterFor(areaMask);
  Buffers& b = *buffers_;
  float src[3], dst[3], start[3], end[3];
  Store(src, from);
  Store(dst, to);
  dtPolyRef startRef, endRef;
  if (!MapOntoMesh(src, startRef, start) || !MapOntoMesh(dst, endRef, end)) return false;
  int npolys = 0;
  dtStatus status = query_->findPath(startRef, endRef, start, end, &b.filter, b.path, &npolys, kMaxPathPolygons);
  if (dtStatusFailed(status) || npolys == 0) return false;
  bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || b.path[npolys - 1] != endRef;
  if (partial) query_->closestPointOnPoly(b.path[npolys - 1], dst, end, nullptr);
  int ncorners = 0;
  status = query_->findStraightPath(start, end, b.path, npolys, b.straight, b.straightFlags, b.straightRefs,
                                    &ncorners, NavMeshPath::kMaxCorners);
  if (dtStatusFailed(status) || ncorners == 0) return false;
  for (int i = 0; i < ncorners; ++i) path.corners_[i] = Load(&b.straight[i * 3]);
  path.count_ = ncorners;
  // A corridor or corner list cut short by the buffers does not reach the target either.
  bool truncated = dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
  path.status = partial || truncated ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

namespace {
// Calls fn(tile, poly) for every ground polygon of the mesh.
template <class F>
void ForEachGroundPolygon(const dtNavMesh& nav, F&& fn) {
  for (int t = 0; t < nav.getMaxTiles(); ++t) {
    const dtMeshTile* tile = nav.getTile(t);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p)
      if (tile->polys[p].getType() == DT_POLYTYPE_GROUND) fn(*tile, tile->polys[p]);
  }
}
}  // namespace

void NavMeshData::CalculateTriangulation(NavMeshTriangulation& out) const {
  out = NavMeshTriangulation{};
  if (!nav_) return;
  ForEachGroundPolygon(*nav_, [&](const dtMeshTile& tile, const dtPoly& poly) {
    int base = static_cast<int>(out.vertices.size());
    for (int v = 0; v < poly.vertCount; ++v) out.vertices.push_back(Load(&tile.verts[poly.verts[v] * 3]));
    for (int v = 2; v < poly.vertCount; ++v) {
      out.indices.insert(out.indices.end(), {base, base + v - 1, base + v});
      out.areas.push_back(poly.getArea());
    }
  });
}

void NavMeshData::GetBorderEdges(std::vector<Vector3>& out) const {
  out.clear();
  if (!nav_) return;
  ForEachGroundPolygon(*nav_, [&](const dtMeshTile& tile, const dtPoly& poly) {
    for (int v = 0; v < poly.vertCount; ++v) {
      if (poly.neis[v] != 0) continue;  // shared with a neighbour polygon
      out.push_back(Load(&tile.verts[poly.verts[v] * 3]));
      out.push_back(Load(&tile.verts[poly.verts[(v + 1) % poly.vertCount] * 3]));
    }
  });
}

}  // namespace qm
