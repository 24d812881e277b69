// Counts the heap allocations of the calling thread: every form of operator new and the C allocation
// functions (malloc, calloc, realloc, aligned_alloc, posix_memalign, memalign, valloc, pvalloc).
// Linked into the test and benchmark programs only, never into the game.
#pragma once

namespace qm::alloc {

// False in sanitizer builds, where the allocator belongs to the sanitizer's runtime and is not counted.
bool Available();

// Allocations made by this thread since the program started.
long long Count();

// Allocations made by this thread since the scope began.
class Scope {
 public:
  Scope() : start_(Count()) {}
  long long count() const { return Count() - start_; }

 private:
  long long start_;
};

}  // namespace qm::alloc
