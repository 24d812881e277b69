// The query grid's bookkeeping: placing objects in cells and sizing the grid to the city.
#include "engine/physics/PhysicsInternal.h"

namespace qm::physics_detail {

namespace {
// Files collision objects by their x-z bounds and keeps those listings current as the objects
// move. Insert reserves pool room and then calls Place, Update refiles an object only when the
// cells it covers change, Remove undoes both, and Rebuild sizes the cells and refiles everything.
// Place records in ObjInfo where it put the object (outside, cells, node), and Unplace trusts that
// record, so bounds may change between the two calls, but o.body and the grid's dimensions must
// not. Until Rebuild has sized the cells, everything goes to the outside lists.
constexpr int kMaxCells = 4096;        // whole grid
constexpr int kMaxObjectCells = 128;   // an object covering more cells goes on the outside list
constexpr float kMinCell = 24.0f;
constexpr float kFootprintSlack = 4.0f;  // metres: a body at 200 m/s sweeps this far in a step
}  // namespace

GridEntry QueryGrid::MakeEntry(ObjInfo& o) const {
  GridEntry e;
  for (int i = 0; i < 3; ++i) e.lo[i] = o.lo[i], e.hi[i] = o.hi[i];
  e.layers = o.layers;
  e.trigger = o.trigger ? 1u : 0u;
  e.object = &o;
  return e;
}

bool QueryGrid::CellRange(const ObjInfo& o, int r[4]) const {
  if (nx_ == 0) return false;
  const float lx = (o.lo.x() - x0_) / cell_, lz = (o.lo.z() - z0_) / cell_;
  const float hx = (o.hi.x() - x0_) / cell_, hz = (o.hi.z() - z0_) / cell_;
  // Checked before the casts, so each value fits an int and truncation rounds down. With 24 m
  // cells, bounds from 10 to 60 m past x0_ give 0.4 and 2.5, so columns 0 to 2.
  if (!(lx >= 0 && lz >= 0 && hx < nx_ && hz < nz_)) return false;  // also catches NaN
  r[0] = static_cast<int>(lx), r[1] = static_cast<int>(lz), r[2] = static_cast<int>(hx), r[3] = static_cast<int>(hz);
  return (r[2] - r[0] + 1) * (r[3] - r[1] + 1) <= kMaxObjectCells;
}

size_t QueryGrid::Footprint(const ObjInfo& o) const {
  if (nx_ == 0) return 1;
  // Any rotation of the object stays within its bounds' diagonal; the slack covers the sweep
  // Bullet adds to the bounds of a fast body.
  const float reach = (o.hi - o.lo).length() + kFootprintSlack;
  if (!std::isfinite(reach)) return 1;
  // A span no longer than one cell can still straddle a border, hence the extra one. A 5 m
  // diagonal plus 4 m of slack is 9 m; in 24 m cells that is 1 + 1 = 2 per side, so 4 places.
  const size_t side = static_cast<size_t>(std::ceil(reach / cell_)) + 1;
  // The cap loses nothing, because CellRange sends anything covering more cells to the outside
  // list, where it needs one place.
  return std::min<size_t>(side * side, kMaxObjectCells);
}

void QueryGrid::Reserve(ObjInfo& o) {
  // The old share leaves the sum before the new one enters, so calling this again for the same
  // object does not count it twice. Static objects reserve nothing here.
  nodesReserved_ -= o.footprint;
  o.footprint = o.body ? Footprint(o) : 0;
  nodesReserved_ += o.footprint;
  auto grow = [](auto& v, size_t need) {
    if (v.capacity() < need) v.reserve(std::max(need, 2 * v.capacity()));
  };
  grow(places_, nodesReserved_);
  // Every list's first chunk may be part-full; the others are full.
  const size_t lists = static_cast<size_t>(nx_ * nz_) + 1;
  // With 10 places reserved and at least 10 lists, this asks for 10 / 7 + 10 = 11 chunks: one full
  // chunk at most, and a first chunk for each list in use.
  grow(chunks_, nodesReserved_ / kChunkEntries + std::min(nodesReserved_, lists));
}

// A free record of the pool, or a new one (the pools have their room reserved).
template <class T>
int32_t QueryGrid::Take(std::vector<T>& pool, int32_t& free, int32_t T::*link) {
  // Free records are chained through the member that `link` names, so a record's link means
  // something else while it is in use.
  if (free == kNone) {
    pool.push_back({});
    return static_cast<int32_t>(pool.size() - 1);
  }
  const int32_t i = free;
  free = pool[static_cast<size_t>(i)].*link;
  return i;
}

void QueryGrid::Link(ObjInfo& o, const GridEntry& e, int32_t list) {
  int32_t& head = Head(list);
  // A new chunk goes in front only when the first is full or absent, which keeps every later chunk
  // full.
  if (head == kNone || chunks_[static_cast<size_t>(head)].count == kChunkEntries) {
    const int32_t k = Take(chunks_, freeChunks_, &Chunk::next);
    chunks_[static_cast<size_t>(k)].next = head;
    chunks_[static_cast<size_t>(k)].count = 0;
    head = k;
  }
  // Taken only after Take, which may grow chunks_ and move its records.
  Chunk& chunk = chunks_[static_cast<size_t>(head)];
  const int32_t p = Take(places_, freePlaces_, &Listing::nextOfObject);
  const int32_t slot = chunk.count++;
  chunk.entries[slot] = e;
  chunk.places[slot] = p;
  // The old o.node becomes this place's successor, so the object's newest place heads its chain.
  places_[static_cast<size_t>(p)] = {head, slot, list, o.node};
  o.node = p;
  ++nodesInUse_;
}

// Takes one entry out of its list: the newest entry of the list (in its first chunk) fills the gap.
void QueryGrid::Unlink(int32_t p) {
  const Listing at = places_[static_cast<size_t>(p)];
  int32_t& head = Head(at.list);
  Chunk& first = chunks_[static_cast<size_t>(head)];
  const int last = first.count - 1;
  Chunk& gap = chunks_[static_cast<size_t>(at.chunk)];
  // When the entry leaving is itself the newest, these copies write it onto itself and do no harm.
  gap.entries[at.slot] = first.entries[last];
  gap.places[at.slot] = first.places[last];
  // gap.places now names the entry that moved, and its listing must follow it, or a later Update
  // would write to the wrong slot.
  places_[static_cast<size_t>(gap.places[at.slot])].chunk = at.chunk;
  places_[static_cast<size_t>(gap.places[at.slot])].slot = at.slot;
  // Only the first chunk ever shrinks, so only it can become empty; the next one, if there is one,
  // is full and takes its place.
  if (--first.count == 0) {
    const int32_t emptied = head;
    head = first.next;
    first.next = freeChunks_;
    freeChunks_ = emptied;
  }
  // This overwrites the object's link, so the caller must have read nextOfObject beforehand, as
  // Unplace does.
  places_[static_cast<size_t>(p)].nextOfObject = freePlaces_;
  freePlaces_ = p;
  --nodesInUse_;
}

void QueryGrid::Place(ObjInfo& o) {
  const GridEntry e = MakeEntry(o);
  int r[4];
  o.outside = !CellRange(o, r);
  // Kept for Unplace and Update, which find the object's entries by these cells and not by its
  // current bounds.
  if (!o.outside) std::copy(r, r + 4, o.cells);
  if (o.body) {
    if (o.outside) return Link(o, e, kOutside);
    for (int z = r[1]; z <= r[3]; ++z)
      for (int x = r[0]; x <= r[2]; ++x) Link(o, e, z * nx_ + x);
    return;
  }
  if (o.outside) {
    outside_.push_back(e);
    return;
  }
  for (int z = r[1]; z <= r[3]; ++z)
    for (int x = r[0]; x <= r[2]; ++x) cells_[static_cast<size_t>(z * nx_ + x)].statics.push_back(e);
}

void QueryGrid::Unplace(ObjInfo& o) {
  if (o.body) {
    while (o.node != kNone) {
      const int32_t p = o.node;
      o.node = places_[static_cast<size_t>(p)].nextOfObject;
      Unlink(p);
    }
    return;
  }
  auto drop = [&o](std::vector<GridEntry>& v) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i].object == &o) {
        // The last entry fills the hole, so the order within an array is not kept.
        v[i] = v.back();
        v.pop_back();
        return;
      }
  };
  if (o.outside) {
    drop(outside_);
    return;
  }
  for (int z = o.cells[1]; z <= o.cells[3]; ++z)
    for (int x = o.cells[0]; x <= o.cells[2]; ++x) drop(cells_[static_cast<size_t>(z * nx_ + x)].statics);
}

void QueryGrid::Insert(ObjInfo& o, uint32_t layers, bool trigger) {
  if (o.inGrid || !o.object) return;
  o.inGrid = true;
  o.layers = layers;
  o.trigger = trigger;
  o.node = kNone;
  // Reserve subtracts the old footprint first, so a stale value here would corrupt nodesReserved_.
  o.footprint = 0;
  o.gridIndex = all_.size();
  all_.push_back(&o);
  Reserve(o);
  Place(o);
}

void QueryGrid::Remove(ObjInfo& o) {
  if (!o.inGrid) return;
  Unplace(o);
  nodesReserved_ -= o.footprint;
  o.footprint = 0;
  // The last object takes over the freed index and is told of it; if `o` is itself the last, it is
  // just popped.
  all_[o.gridIndex] = all_.back();
  all_[o.gridIndex]->gridIndex = o.gridIndex;
  all_.pop_back();
  o.inGrid = false;
}

void QueryGrid::Update(ObjInfo& o) {
  if (!o.inGrid) return;
  int r[4];
  const bool inside = CellRange(o, r);
  // Refiles when the object crosses between grid and outside list, or covers other cells. r is
  // compared only when CellRange succeeded, since it may be unset otherwise.
  if (inside != !o.outside || (inside && !std::equal(r, r + 4, o.cells))) {
    Unplace(o);
    Place(o);
    return;
  }
  // Same cells: refresh the copies of the bounds.
  const GridEntry e = MakeEntry(o);
  if (o.body) {
    for (int32_t p = o.node; p != kNone; p = places_[static_cast<size_t>(p)].nextOfObject) {
      const Listing& at = places_[static_cast<size_t>(p)];
      chunks_[static_cast<size_t>(at.chunk)].entries[at.slot] = e;
    }
    return;
  }
  auto refresh = [&](std::vector<GridEntry>& v) {
    for (GridEntry& x : v)
      if (x.object == &o) {
        x = e;
        return;
      }
  };
  if (o.outside) return refresh(outside_);
  for (int z = o.cells[1]; z <= o.cells[3]; ++z)
    for (int x = o.cells[0]; x <= o.cells[2]; ++x) refresh(cells_[static_cast<size_t>(z * nx_ + x)].statics);
}

void QueryGrid::Rebuild() {
  // Starts inverted, so with no static objects lo stays above hi and the test below drops the
  // grid.
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (ObjInfo* o : all_) {
    if (o->body) continue;
    lo.setMin(o->lo);
    hi.setMax(o->hi);
  }
  // Must come before the resize: static entries are found through the old nx_ and cells_.
  for (ObjInfo* o : all_) Unplace(*o);
  outside_.clear();
  if (!(lo.x() <= hi.x()) || !(lo.z() <= hi.z()) || hi.x() - lo.x() > 1e6f || hi.z() - lo.z() > 1e6f) {
    nx_ = nz_ = 0;
    cells_.clear();
  } else {
    const float w = hi.x() - lo.x() + 2, d = hi.z() - lo.z() + 2;
    cell_ = std::max(kMinCell, std::sqrt(w * d / kMaxCells));
    nx_ = std::max(1, static_cast<int>(std::ceil(w / cell_)));
    nz_ = std::max(1, static_cast<int>(std::ceil(d / cell_)));
    // Rounding up can overshoot the limit. For 3000 by 1000 m the cell starts at about 27.1 m,
    // giving 111 * 37 = 4107 cells; one pass makes it about 29.8 m and 101 * 34 = 3434.
    while (nx_ * nz_ > kMaxCells) {
      cell_ *= 1.1f;
      nx_ = static_cast<int>(std::ceil(w / cell_));
      nz_ = static_cast<int>(std::ceil(d / cell_));
    }
    // Half of the 2 m added to w and d lies on each side, so static bounds stay clear of the
    // grid's edges.
    x0_ = lo.x() - 1, z0_ = lo.z() - 1;
    cells_.assign(static_cast<size_t>(nx_ * nz_), {});
  }
  outsideMoving_ = kNone;
  // The static objects first, so each cell's array is sized once.
  std::vector<uint32_t> counts(cells_.size(), 0);
  for (ObjInfo* o : all_) {
    int r[4];
    if (o->body || !CellRange(*o, r)) continue;
    for (int z = r[1]; z <= r[3]; ++z)
      for (int x = r[0]; x <= r[2]; ++x) ++counts[static_cast<size_t>(z * nx_ + x)];
  }
  for (size_t i = 0; i < cells_.size(); ++i) cells_[i].statics.reserve(counts[i]);
  for (ObjInfo* o : all_) {
    // Footprints depend on cell_, so they are worked out again before the object is placed.
    Reserve(*o);
    Place(*o);
  }
}

}  // namespace qm::physics_detail
