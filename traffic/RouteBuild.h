// A resumable step sequence that its owner advances once a frame: the rejoin route builder. Its
// first step runs when it is created; each `co_await RouteBuild::NextFrame{}` ends the frame's step,
// and the next one runs in a later frame.
// Frames come from a shared pool that the owners size up front (ReserveFrames), so builds started in
// play allocate nothing.
#pragma once
#include <coroutine>
#include <cstddef>
#include <utility>

namespace qm {

class RouteBuild {
 public:
  struct promise_type {
    RouteBuild get_return_object() { return RouteBuild(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
  };
  using NextFrame = std::suspend_always;

  // Room in the pool for `frames` more builds under way at once, and handing it back. Frames of up
  // to kFrameBytes come from the pool; larger ones, and those beyond the room, from the heap.
  static constexpr std::size_t kFrameBytes = 1024;
  static void ReserveFrames(std::size_t frames);
  static void ReleaseFrames(std::size_t frames);

  RouteBuild() = default;
  RouteBuild(RouteBuild&& o) noexcept : h_(std::exchange(o.h_, nullptr)), frame_(o.frame_) {}
  RouteBuild& operator=(RouteBuild&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, nullptr);
      frame_ = o.frame_;
    }
    return *this;
  }
  ~RouteBuild() { Reset(); }

  bool done() const { return !h_ || h_.done(); }
  // The frame whose step ran last (the first step runs where the build is made).
  void SetFrame(long long frame) { frame_ = frame; }
  // Runs the next step in frame `frame`, unless a step already ran in it; false once the build has ended.
  bool Step(long long frame) {
    if (done()) return false;
    if (frame <= frame_) return true;
    frame_ = frame;
    auto h = h_;  // a step may start another build, which can move this object
    h.resume();
    return !h.done();
  }

 private:
  explicit RouteBuild(std::coroutine_handle<promise_type> h) : h_(h) {}
  void Reset() {
    if (h_) h_.destroy();
    h_ = nullptr;
  }
  std::coroutine_handle<promise_type> h_;
  long long frame_ = 0;
};

}  // namespace qm
