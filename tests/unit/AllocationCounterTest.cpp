// The counter that the allocation tests rely on must see every way of asking for memory, or those
// tests would pass without measuring anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace {

// Keeps the optimiser from removing an allocation whose memory is never read.
void Escape(void* p) { asm volatile("" : : "g"(p) : "memory"); }

TEST(AllocationCounter, SeesOperatorNewAndTheCFunctions) {
  if (!qm::alloc::Available()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
  qm::alloc::Scope scope;
  auto p = std::make_unique<int>(1);
  std::vector<double> v(100);
  Escape(p.get()), Escape(v.data());
  void* m = std::malloc(32);
  Escape(m);
  void* c = std::calloc(4, 8);
  Escape(c);
  m = std::realloc(m, 64);
  Escape(m);
  void* a = std::aligned_alloc(64, 128);
  Escape(a);
  std::free(m), std::free(c), std::free(a);
  EXPECT_EQ(scope.count(), 6);
  qm::alloc::Scope none;
  int x = *p + static_cast<int>(v.size());
  EXPECT_EQ(none.count(), 0) << x;
}

}  // namespace
