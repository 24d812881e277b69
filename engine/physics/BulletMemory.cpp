// Bullet's memory: size-class free lists in front of the heap. Bullet creates and drops collision
// algorithms and their child arrays whenever bodies start and stop touching, which in a city with
// traffic happens every few steps, and its pair cache, manifold list, island and solver arrays grow
// by doubling; recycling the blocks keeps steady play off the heap. The lists are stocked by the
// size of the worlds (ReserveBulletBlocks), so that bodies starting to touch for the first time in
// play find their blocks too. Classes are powers of two up to 16 MB (larger blocks go straight to
// the heap). Blocks are never handed back (the lists hold at most the peak), and like all of Bullet
// this runs on the main thread only.
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "engine/physics/PhysicsInternal.h"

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
size_t g_freeCount[kClassCount] = {};
std::atomic<long long> g_heapAllocations{0};

uint32_t ClassFor(size_t bytes) {
  uint32_t c = 0;
  while (c < kClassCount && ClassSize(c) < bytes + kHeader) ++c;
  return c;
}

void* Allocate(size_t size) {
  const uint32_t c = ClassFor(size);
  const size_t need = size + kHeader;
  char* block;
  if (c < kClassCount && g_free[c]) {
    FreeBlock* f = g_free[c];
    g_free[c] = f->next;
    --g_freeCount[c];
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
  ++g_freeCount[c];
}

// Adds blocks to class c until `count` are free.
void StockClass(uint32_t c, size_t count) {
  while (g_freeCount[c] < count) {
    auto* block = static_cast<char*>(std::malloc(ClassSize(c)));
    if (!block) return;
    *reinterpret_cast<uint32_t*>(block) = c;
    Release(block + kHeader);
  }
}

// The small classes start stocked: collision algorithms and their child arrays come and go as
// moving bodies (a city's traffic) meet static and trigger colliders, and a stock deep enough for a
// busy street keeps the first peaks of play off the heap too.
constexpr uint32_t kSmallClasses = 5;  // 64 bytes to 1 KB
constexpr size_t kStockPerClass = 256;
// What a body that has started touching holds of them, per four bodies: mostly the child-algorithm
// and manifold arrays of its pairs (a crashed car in a city touches the ground, kerbs, triggers and
// other cars).
constexpr size_t kSmallBlocksPerFourBodies[kSmallClasses] = {48, 8, 4, 2, 1};
// The world-wide arrays (pair cache, island lists) grow by doubling through the classes from 2 KB
// up to about this much per body; a few blocks of each class let them grow together.
constexpr uint32_t kFirstArrayClass = 5;
constexpr size_t kArrayBytesPerBody = 256;
constexpr size_t kBlocksPerArrayClass = 4;

void Stock() {
  for (uint32_t c = 0; c < kSmallClasses; ++c) StockClass(c, kStockPerClass);
}

}  // namespace

namespace physics_detail {

void ReserveBulletBlocks(size_t bodies) {
  for (uint32_t c = 0; c < kSmallClasses; ++c)
    StockClass(c, kStockPerClass + (kSmallBlocksPerFourBodies[c] * bodies + 3) / 4);
  const uint32_t top = std::min(ClassFor(kArrayBytesPerBody * bodies), kClassCount - 1);
  for (uint32_t c = kFirstArrayClass; c <= top; ++c) StockClass(c, kBlocksPerArrayClass);
}

}  // namespace physics_detail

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
