// Internal: a uniform grid over the x-z plane that the scene queries walk. Every collision object
// of the world is listed in the cells its bounds cover, with a copy of its bounds, layers and
// trigger flag so most candidates are rejected without touching the object; objects beyond the
// grid or covering very many cells sit on a short list every query looks at. Objects move between
// cells incrementally and cells keep their capacity, so steady play allocates nothing.
#pragma once
#include <cstdint>
#include <vector>

#include <LinearMath/btVector3.h>

namespace qm::physics_detail {

struct ObjInfo;

struct GridEntry {
  float lo[3], hi[3];
  uint32_t layers;   // layer bits of the object's colliders
  uint32_t trigger;  // 1 for trigger objects
  ObjInfo* object;
};

// What a walk lets through before it looks at an object.
struct GridFilter {
  uint32_t layers = ~0u;
  bool triggers = true;
};

class QueryGrid {
 public:
  // The object must be in Bullet's world (its bounds are read from its broadphase proxy).
  void Insert(ObjInfo& o, uint32_t layers, bool trigger);
  void Remove(ObjInfo& o);
  // The object's bounds changed: refresh the copies and move it between cells if needed.
  void Update(ObjInfo& o);
  // Resizes the cells around the static objects (bodies beyond them go on the outside list).
  void Rebuild();

  // Calls visit(ObjInfo&) once for every object passing `filter` whose bounds, grown by `grow`,
  // the segment from-to meets before the fraction tmax (which visit may lower); cells are walked
  // from the start, so the walk ends early once a near hit is found.
  template <class Visit>
  void WalkSegment(const btVector3& from, const btVector3& to, float grow, float& tmax, const GridFilter& filter,
                   Visit&& visit);
  // Calls visit(ObjInfo&) once for every object passing `filter` whose bounds meet the box.
  template <class Visit>
  void WalkBox(const btVector3& lo, const btVector3& hi, const GridFilter& filter, Visit&& visit);

  size_t objectCount() const { return all_.size(); }

 private:
  bool CellRange(const ObjInfo& o, int r[4]) const;
  void Place(ObjInfo& o);
  void Unplace(ObjInfo& o);
  GridEntry MakeEntry(ObjInfo& o) const;
  bool Seen(ObjInfo& o);

  float x0_ = 0, z0_ = 0, cell_ = 16;
  int nx_ = 0, nz_ = 0;
  std::vector<std::vector<GridEntry>> cells_;
  std::vector<GridEntry> outside_;
  std::vector<ObjInfo*> all_;
  uint32_t query_ = 0;
};

}  // namespace qm::physics_detail
