// Recycled frames of route builds, and what a failing step does.
#include "traffic/RouteBuild.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/core/Log.h"

namespace qm {

namespace {

// Blocks of kFrameBytes: as many exist as were reserved (more while more builds run at once), and
// the free ones go back to the heap when the program ends.
struct FramePool {
  std::vector<void*> free;
  std::size_t made = 0;
  std::size_t wanted = 0;
  ~FramePool() {
    for (void* p : free) ::operator delete(p);
  }
};

FramePool& Pool() {
  static FramePool pool;
  return pool;
}

}  // namespace

void RouteBuild::ReserveFrames(std::size_t frames) {
  FramePool& pool = Pool();
  pool.wanted += frames;
  pool.free.reserve(pool.wanted);
  for (; pool.made < pool.wanted; ++pool.made) pool.free.push_back(::operator new(kFrameBytes));
}

void RouteBuild::ReleaseFrames(std::size_t frames) {
  FramePool& pool = Pool();
  pool.wanted -= std::min(frames, pool.wanted);
  for (; pool.made > pool.wanted && !pool.free.empty(); --pool.made) {
    ::operator delete(pool.free.back());
    pool.free.pop_back();
  }
}

void* RouteBuild::promise_type::operator new(std::size_t size) {
  FramePool& pool = Pool();
  if (size > kFrameBytes) return ::operator new(size);
  if (!pool.free.empty()) {
    void* p = pool.free.back();
    pool.free.pop_back();
    return p;
  }
  ++pool.made;
  return ::operator new(kFrameBytes);
}

void RouteBuild::promise_type::operator delete(void* p, std::size_t size) {
  FramePool& pool = Pool();
  if (size > kFrameBytes) return ::operator delete(p);
  if (pool.made > pool.wanted) {
    --pool.made;
    return ::operator delete(p);
  }
  pool.free.push_back(p);
}

void RouteBuild::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Route build failed: ") + e.what());
  } catch (...) {
    Debug::LogError("Route build failed");
  }
}

}  // namespace qm
