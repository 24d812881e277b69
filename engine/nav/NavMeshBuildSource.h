// What a navigation mesh is built from: walkable triangles with an area each, and the build's
// agent and voxel settings.
#pragma once
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"

namespace qm {

namespace NavMeshArea {
inline constexpr int Walkable = 0;
inline constexpr int Count = 16;  // areas 0..15; an area mask has one bit per area
}  // namespace NavMeshArea

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;   // the mesh keeps this far from its borders
  float agentHeight = 2.0f;   // clearance needed above a surface
  float agentClimb = 0.4f;    // steps up to this height connect two surfaces
  float agentSlope = 45.0f;   // steepest walkable slope, degrees
  float cellSize = 0.4f;      // horizontal voxel size
  float cellHeight = 0.1f;    // vertical voxel size
  float minRegionArea = 4.0f;     // square metres; smaller disconnected patches are dropped
  float mergeRegionArea = 40.0f;  // square metres; smaller regions merge into their neighbours
  float maxEdgeLength = 24.0f;    // longest border edge
  float maxEdgeError = 1.3f;      // in cells: how far a border may deviate from the voxels
  int queryNodes = 2048;          // node pool of the query object (bounds path search size)
};

// A triangle soup of walkable surfaces; either winding is accepted (each triangle is taken to face up).
class NavMeshBuildSource {
 public:
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area = NavMeshArea::Walkable);
  // A flat or sloped quad given by its corners in order around it (either direction).
  void AddQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, int area = NavMeshArea::Walkable);
  // The top face of a box of `size` centred at `center`, rotated by `rotation`.
  void AddBoxTop(Vector3 center, Vector3 size, Quaternion rotation, int area = NavMeshArea::Walkable);
  void Clear();

  const std::vector<float>& vertices() const { return vertices_; }  // x, y, z per vertex
  const std::vector<int>& indices() const { return indices_; }      // three per triangle
  const std::vector<unsigned char>& areas() const { return areas_; }  // one per triangle
  int triangleCount() const { return static_cast<int>(areas_.size()); }
  bool empty() const { return areas_.empty(); }

 private:
  int AddVertex(Vector3 v);
  std::vector<float> vertices_;
  std::vector<int> indices_;
  std::vector<unsigned char> areas_;
};

}  // namespace qm
