// Internal: a uniform grid over the x-z plane that the scene queries walk. Every collision object
// of the world is listed in the cells its bounds cover, with a copy of its bounds, layers and
// trigger flag so most candidates are rejected without touching the object; objects beyond the
// grid or covering very many cells sit on a short list every query looks at.
//
// Static objects sit in one contiguous array per cell, built when the grid is sized. Objects with
// a body move between cells all the time: each cell keeps their entries in a chain of chunks from
// one pool (all full but the first, so a walk reads them in runs), and each object chains the
// places of its entries, so that its bounds are refreshed in place and an entry leaving a cell is
// replaced by the cell's newest. Room is reserved for each body's widest footprint when it is
// inserted, so moving bodies never allocate.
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
  // Objects are filed by their bounds (ObjInfo::lo, hi), which must be set.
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
  // Entries of moving objects in use, and the room reserved for them (inspection, tests).
  size_t nodesInUse() const { return nodesInUse_; }
  size_t nodeCapacity() const { return places_.capacity() + chunks_.capacity() * kChunkEntries; }

 private:
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kOutside = -2;
  static constexpr int kChunkEntries = 7;
  // A run of one list's moving entries, with the place each belongs to.
  struct Chunk {
    GridEntry entries[kChunkEntries];
    int32_t places[kChunkEntries];
    int32_t next;   // the list's next chunk (full)
    int32_t count;
  };
  // Where one entry of a moving object sits.
  struct Listing {
    int32_t chunk, slot;
    int32_t list;          // cell index, or kOutside
    int32_t nextOfObject;  // the object's next place
  };
  struct Cell {
    std::vector<GridEntry> statics;
    int32_t moving = kNone;  // first chunk
  };

  bool CellRange(const ObjInfo& o, int r[4]) const;
  void Place(ObjInfo& o);
  void Unplace(ObjInfo& o);
  void Link(ObjInfo& o, const GridEntry& e, int32_t list);
  void Unlink(int32_t place);
  int32_t& Head(int32_t list) { return list == kOutside ? outsideMoving_ : cells_[static_cast<size_t>(list)].moving; }
  template <class T>
  static int32_t Take(std::vector<T>& pool, int32_t& free, int32_t T::*link);
  // Room for the most cells the object can cover in any orientation.
  size_t Footprint(const ObjInfo& o) const;
  void Reserve(ObjInfo& o);
  GridEntry MakeEntry(ObjInfo& o) const;
  bool Seen(ObjInfo& o);
  // Calls test(const GridEntry&) for every entry of the cell, or of the outside lists.
  template <class Test>
  void VisitCell(size_t cell, Test&& test);
  template <class Test>
  void VisitOutside(Test&& test);

  float x0_ = 0, z0_ = 0, cell_ = 16;
  int nx_ = 0, nz_ = 0;
  std::vector<Cell> cells_;
  std::vector<GridEntry> outside_;       // static objects
  int32_t outsideMoving_ = kNone;
  std::vector<Chunk> chunks_;
  std::vector<Listing> places_;
  int32_t freeChunks_ = kNone, freePlaces_ = kNone;
  size_t nodesInUse_ = 0;
  size_t nodesReserved_ = 0;             // sum of the moving objects' footprints
  std::vector<ObjInfo*> all_;
  uint32_t query_ = 0;
};

}  // namespace qm::physics_detail
