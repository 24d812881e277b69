// Collects walkable triangles for a navigation-mesh build.
#include "engine/nav/NavMeshBuildSource.h"

namespace qm {

int NavMeshBuildSource::AddVertex(Vector3 v) {
  vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
  return static_cast<int>(vertices_.size() / 3) - 1;
}

void NavMeshBuildSource::AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area) {
  // The voxeliser takes a triangle as walkable when its normal (ab x ac, right-handed) points up;
  // turn downward-facing input around so callers need not mind the winding.
  Vector3 ab = b - a, ac = c - a;
  float ny = ab.z * ac.x - ab.x * ac.z;
  if (ny < 0) std::swap(b, c);
  int ia = AddVertex(a), ib = AddVertex(b), ic = AddVertex(c);
  indices_.insert(indices_.end(), {ia, ib, ic});
  areas_.push_back(static_cast<unsigned char>(area < 0 ? 0 : (area >= NavMeshArea::Count ? NavMeshArea::Count - 1 : area)));
}

void NavMeshBuildSource::AddQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, int area) {
  AddTriangle(a, b, c, area);
  AddTriangle(a, c, d, area);
}

void NavMeshBuildSource::AddBoxTop(Vector3 center, Vector3 size, Quaternion rotation, int area) {
  Vector3 h = size * 0.5f;
  auto corner = [&](float sx, float sz) { return center + rotation * Vector3(sx * h.x, h.y, sz * h.z); };
  AddQuad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), area);
}

void NavMeshBuildSource::Clear() {
  vertices_.clear();
  indices_.clear();
  areas_.clear();
}

}  // namespace qm
