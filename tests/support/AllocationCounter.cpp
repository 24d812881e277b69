// Replaces the global allocation functions with counting ones that forward to glibc's own allocator.
// Replacing malloc itself (not only operator new) also counts what the libraries underneath allocate
// (Bullet, SQLite, libstdc++), whichever way they ask.
#include "tests/support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// Each replacement adds one to a counter of the calling thread and then calls the __libc_ entry
// point directly, not another replacement, so one request counts once even when it comes through
// operator new. Releases leave the counter alone: it tells how many requests were made, not how
// many blocks are live. When QM_ALLOC_UNCOUNTED is defined all the replacements drop out, Count()
// stays at 0 and Available() returns false, so callers must ask Available() before relying on a
// count.
#define QM_ALLOC_UNCOUNTED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QM_SANITIZE_BUILD)
#define QM_ALLOC_UNCOUNTED 1
#endif

namespace {
// Being per thread, it needs no lock or atomic. Its constant initialiser needs no run-time set-up,
// so allocations made before main can already use it.
thread_local long long t_allocations = 0;
}  // namespace

namespace qm::alloc {
#ifdef QM_ALLOC_UNCOUNTED
bool Available() { return false; }
#else
bool Available() { return true; }
#endif
long long Count() { return t_allocations; }
}  // namespace qm::alloc

#ifndef QM_ALLOC_UNCOUNTED

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  ++t_allocations;
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  ++t_allocations;
  return __libc_calloc(n, size);
}
// Counts one per call, even if the block shrinks or is resized in place.
void* realloc(void* p, size_t n) {
  ++t_allocations;
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  ++t_allocations;
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  ++t_allocations;
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  ++t_allocations;
  // Accepts only powers of two no smaller than a pointer: 16 & 15 is 0 and passes, 24 & 23 is 16
  // and fails. Failures come back as the return value and leave *out untouched; the request has
  // been counted by then.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t n) {
  ++t_allocations;
  return __libc_valloc(n);
}
void* pvalloc(size_t n) {
  ++t_allocations;
  return __libc_pvalloc(n);
}
void free(void* p) { __libc_free(p); }
}  // extern "C"

namespace {
void* CountedNew(std::size_t n) {
  ++t_allocations;
  // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
  // null, so zero becomes one.
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* CountedAlignedNew(std::size_t n, std::align_val_t a) {
  ++t_allocations;
  if (void* p = __libc_memalign(static_cast<size_t>(a), n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return CountedNew(n); }
void* operator new[](std::size_t n) { return CountedNew(n); }
// Does not go through CountedNew: a bad_alloc thrown inside a noexcept function would end the
// program. Failure is returned as null.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return __libc_malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return __libc_malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) { return CountedAlignedNew(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return CountedAlignedNew(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return __libc_memalign(static_cast<size_t>(a), n ? n : 1);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return __libc_memalign(static_cast<size_t>(a), n ? n : 1);
}
// Plain and aligned blocks both come from glibc's allocator, so every form of delete can hand them
// to __libc_free and ignore size and alignment.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }

#endif  // QM_ALLOC_UNCOUNTED
