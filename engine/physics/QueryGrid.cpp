// The query grid's bookkeeping: placing objects in cells and sizing the grid to the city.
#include "engine/physics/PhysicsInternal.h"

namespace qm::physics_detail {

namespace {
constexpr int kMaxCells = 4096;        // whole grid
constexpr int kMaxObjectCells = 128;   // an object covering more cells goes on the outside list
constexpr float kMinCell = 24.0f;
}  // namespace

GridEntry QueryGrid::MakeEntry(ObjInfo& o) const {
  const btBroadphaseProxy* p = o.object->getBroadphaseHandle();
  GridEntry e;
  for (int i = 0; i < 3; ++i) e.lo[i] = p->m_aabbMin[i], e.hi[i] = p->m_aabbMax[i];
  e.layers = o.layers;
  e.trigger = o.trigger ? 1u : 0u;
  e.object = &o;
  return e;
}

bool QueryGrid::CellRange(const ObjInfo& o, int r[4]) const {
  if (nx_ == 0) return false;
  const btBroadphaseProxy* p = o.object->getBroadphaseHandle();
  const float lx = (p->m_aabbMin.x() - x0_) / cell_, lz = (p->m_aabbMin.z() - z0_) / cell_;
  const float hx = (p->m_aabbMax.x() - x0_) / cell_, hz = (p->m_aabbMax.z() - z0_) / cell_;
  if (!(lx >= 0 && lz >= 0 && hx < nx_ && hz < nz_)) return false;  // also catches NaN
  r[0] = static_cast<int>(lx), r[1] = static_cast<int>(lz), r[2] = static_cast<int>(hx), r[3] = static_cast<int>(hz);
  return (r[2] - r[0] + 1) * (r[3] - r[1] + 1) <= kMaxObjectCells;
}

void QueryGrid::Place(ObjInfo& o) {
  const GridEntry e = MakeEntry(o);
  int r[4];
  o.outside = !CellRange(o, r);
  if (o.outside) {
    outside_.push_back(e);
    return;
  }
  std::copy(r, r + 4, o.cells);
  for (int z = r[1]; z <= r[3]; ++z)
    for (int x = r[0]; x <= r[2]; ++x) cells_[static_cast<size_t>(z * nx_ + x)].push_back(e);
}

void QueryGrid::Unplace(ObjInfo& o) {
  auto drop = [&o](std::vector<GridEntry>& v) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i].object == &o) {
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
    for (int x = o.cells[0]; x <= o.cells[2]; ++x) drop(cells_[static_cast<size_t>(z * nx_ + x)]);
}

void QueryGrid::Insert(ObjInfo& o, uint32_t layers, bool trigger) {
  if (o.inGrid || !o.object || !o.object->getBroadphaseHandle()) return;
  o.inGrid = true;
  o.layers = layers;
  o.trigger = trigger;
  o.gridIndex = all_.size();
  all_.push_back(&o);
  Place(o);
}

void QueryGrid::Remove(ObjInfo& o) {
  if (!o.inGrid) return;
  Unplace(o);
  all_[o.gridIndex] = all_.back();
  all_[o.gridIndex]->gridIndex = o.gridIndex;
  all_.pop_back();
  o.inGrid = false;
}

void QueryGrid::Update(ObjInfo& o) {
  if (!o.inGrid) return;
  int r[4];
  const bool inside = CellRange(o, r);
  if (inside != !o.outside || (inside && !std::equal(r, r + 4, o.cells))) {
    Unplace(o);
    Place(o);
    return;
  }
  // Same cells: refresh the copies of the bounds.
  const GridEntry e = MakeEntry(o);
  auto refresh = [&](std::vector<GridEntry>& v) {
    for (GridEntry& x : v)
      if (x.object == &o) {
        x = e;
        return;
      }
  };
  if (o.outside) return refresh(outside_);
  for (int z = o.cells[1]; z <= o.cells[3]; ++z)
    for (int x = o.cells[0]; x <= o.cells[2]; ++x) refresh(cells_[static_cast<size_t>(z * nx_ + x)]);
}

void QueryGrid::Rebuild() {
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (ObjInfo* o : all_) {
    if (o->body) continue;
    lo.setMin(o->object->getBroadphaseHandle()->m_aabbMin);
    hi.setMax(o->object->getBroadphaseHandle()->m_aabbMax);
  }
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
    while (nx_ * nz_ > kMaxCells) {
      cell_ *= 1.1f;
      nx_ = static_cast<int>(std::ceil(w / cell_));
      nz_ = static_cast<int>(std::ceil(d / cell_));
    }
    x0_ = lo.x() - 1, z0_ = lo.z() - 1;
    cells_.assign(static_cast<size_t>(nx_ * nz_), {});
  }
  for (ObjInfo* o : all_) Place(*o);
}

}  // namespace qm::physics_detail
