// Bullet's memory: size-class free lists in front of the heap. Bullet creates and drops collision
// algorithms and their child arrays whenever bodies start and stop touching, which in a city with
// traffic happens every few steps, and its pair cache, manifold list, island and solver arrays grow
// by doubling; recycling the blocks keeps steady play off the heap. Classes are powers of two up to
// 16 MB (larger blocks go straight to the heap). Blocks are never handed back (the lists hold at
// most the peak), and like all of Bullet this runs on the main thread only.
#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "engine/physics/PhysicsWorld.h"

namespace qm {

namespace {

constexpr size_t kHeader = 16;  // keeps the user block 16-byte aligned
constexpr uint32_t kSmallestClass = 6;  // 64 bytes
constexpr uint32_t kClassCount = 19;    // up to 16 MB
constexpr uint32_t kLarge = 0xffffffffu;

size_t ClassSize(uint32_t c) { return size_t{1} << (kSmallestClass + c); }

struct FreeBlock {
  FreeBlock* next;
};
FreeBlock* g_free[kClassCount] = {};
std::atomic<long long> g_heapAllocations{0};

void* Allocate(size_t size) {
  const size_t need = size + kHeader;
  uint32_t c = 0;
  while (c < kClassCount && ClassSize(c) < need) ++c;
  char* block;
  if (c < kClassCount && g_free[c]) {
    FreeBlock* f = g_free[c];
    g_free[c] = f->next;
    return f;
  }
  ++g_heapAllocations;
  block = static_cast<char*>(std::malloc(c < kClassCount ? ClassSize(c) : need));
  if (!block) return nullptr;
  *reinterpret_cast<uint32_t*>(block) = c < kClassCount ? c : kLarge;
  return block + kHeader;
}

void Release(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  const uint32_t c = *reinterpret_cast<uint32_t*>(block);
  if (c >= kClassCount) {
    std::free(block);
    return;
  }
  auto* f = static_cast<FreeBlock*>(p);
  f->next = g_free[c];
  g_free[c] = f;
}

// The small classes start stocked: collision algorithms and their child arrays come and go as
// moving bodies (a city's traffic) meet static and trigger colliders, and a stock deep enough for a
// busy street keeps the first peaks of play off the heap too.
constexpr uint32_t kStockedClasses = 5;  // 64 bytes to 1 KB
constexpr int kStockPerClass = 256;

void Stock() {
  for (uint32_t c = 0; c < kStockedClasses; ++c)
    for (int i = 0; i < kStockPerClass; ++i) {
      auto* block = static_cast<char*>(std::malloc(ClassSize(c)));
      if (!block) return;
      *reinterpret_cast<uint32_t*>(block) = c;
      Release(block + kHeader);
    }
}

}  // namespace

void PhysicsWorld::InstallBulletMemory() {
  // Once, before the first Bullet object exists: blocks from Bullet's default allocator must never
  // reach these lists.
  static const bool installed = [] {
    Stock();
    btAlignedAllocSetCustom(&Allocate, &Release);
    return true;
  }();
  (void)installed;
}

long long PhysicsWorld::heapAllocations() { return g_heapAllocations.load(); }

}  // namespace qm
