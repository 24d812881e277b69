// A resumable step sequence that its owner advances once a frame: the rejoin route builder. Its
// first step runs when it is created; each `co_await RouteBuild::NextFrame{}` ends the frame's step,
// and the next one runs in a later frame.
// Frames are recycled, so builds that follow one another allocate nothing once warmed up.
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
