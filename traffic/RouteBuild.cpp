// Recycled frames of route builds, and what a failing step does.
#include "traffic/RouteBuild.h"

#include <new>
#include <vector>

#include "engine/core/Log.h"

namespace qm {

namespace {

struct FreeBlock {
  void* p;
  std::size_t size;
};
constexpr std::size_t kMaxFreeBlocks = 256;

// The kept frames, handed back to the heap when the program ends.
struct FreeBlockPool {
  std::vector<FreeBlock> blocks;
  FreeBlockPool() { blocks.reserve(kMaxFreeBlocks); }
  ~FreeBlockPool() {
    for (const FreeBlock& b : blocks) ::operator delete(b.p);
  }
};

std::vector<FreeBlock>& FreeBlocks() {
  static FreeBlockPool pool;
  return pool.blocks;
}

}  // namespace

void* RouteBuild::promise_type::operator new(std::size_t size) {
  auto& blocks = FreeBlocks();
  for (std::size_t i = blocks.size(); i-- > 0;)
    if (blocks[i].size == size) {
      void* p = blocks[i].p;
      blocks[i] = blocks.back();
      blocks.pop_back();
      return p;
    }
  return ::operator new(size);
}

void RouteBuild::promise_type::operator delete(void* p, std::size_t size) {
  auto& blocks = FreeBlocks();
  if (blocks.size() < kMaxFreeBlocks) blocks.push_back({p, size});
  else ::operator delete(p);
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
