// Coroutine frames kept for reuse, by size class.
#include "engine/core/Coroutine.h"

#include <array>
#include <new>
#include <vector>

namespace qm {

namespace {

constexpr std::size_t kGranule = 64;     // frames are rounded up to whole granules
constexpr std::size_t kClasses = 32;     // frames up to 2 KiB are kept; larger ones are not
constexpr std::size_t kKeptPerClass = 256;

// Frames waiting for their next sequence, one list per size class.
struct FreeFrames {
  std::array<std::vector<void*>, kClasses> lists;
};

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

// Never destroyed: a sequence may end while the program's statics are being torn down.
FreeFrames& Frames() {
  static FreeFrames* frames = new FreeFrames;
  return *frames;
}

// Under the address sanitizer every frame is a fresh block, so a use after the end is caught.
#if defined(__SANITIZE_ADDRESS__) || defined(QM_SANITIZE_BUILD)
constexpr bool kReuse = false;
#else
constexpr bool kReuse = true;
#endif

}  // namespace

void* AllocateCoroutineFrame(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (!kReuse || c >= kClasses) return ::operator new(size);
  auto& list = Frames().lists[c];
  if (list.empty()) return ::operator new((c + 1) * kGranule);
  void* frame = list.back();
  list.pop_back();
  return frame;
}

void FreeCoroutineFrame(void* frame, std::size_t size) noexcept {
  const std::size_t c = ClassOf(size);
  if (!kReuse || c >= kClasses) return ::operator delete(frame);
  auto& list = Frames().lists[c];
  if (list.size() >= kKeptPerClass) return ::operator delete(frame);
  try {
    list.push_back(frame);
  } catch (...) {
    ::operator delete(frame);
  }
}

}  // namespace qm
