// A resumable step sequence that its owner advances once a frame: the rejoin route builder. Its
// first step runs when it is created; each `co_await RouteBuild::NextFrame{}` ends the frame's step.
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
  RouteBuild(RouteBuild&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  RouteBuild& operator=(RouteBuild&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  ~RouteBuild() { Reset(); }

  bool done() const { return !h_ || h_.done(); }
  // Runs the next step; false once the build has ended.
  bool Step() {
    if (done()) return false;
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
};

}  // namespace qm
