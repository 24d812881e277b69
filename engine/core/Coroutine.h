// Timed sequences as C++20 coroutines. A sequence is owned by the component that started it: its
// first step runs at once, and it ends when that component is destroyed or its object deactivated.
//
//   Task Blink() { co_await WaitForSeconds{1}; flash->SetActive(false); }
//   StartCoroutine(Blink());
#pragma once
#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace qm {

class Component;

enum class WaitKind { None, Scaled, Realtime, NextFrame, EndOfFrame, Poll };

// The scheduler's record of one running sequence (its outermost task and where it waits now).
struct Routine {
  Component* owner = nullptr;
  std::coroutine_handle<> root;
  std::coroutine_handle<> leaf;  // the innermost task, the one that is suspended
  WaitKind kind = WaitKind::None;
  double until = 0;    // scaled or real time at which a timed wait is over
  long long frame = 0;  // frame in which the wait began; nothing resumes in that same frame
  bool (*poll)(void*) = nullptr;
  void* pollContext = nullptr;
  bool done = false;
  bool cancelled = false;
  bool running = false;
  unsigned id = 0;
};

// Begins a wait of the current routine; defined by the runtime.
void BeginWait(Routine* r, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
               bool (*poll)(void*) = nullptr, void* ctx = nullptr);
void ReportCoroutineException(Routine* r, std::exception_ptr e);

// Storage of the sequences' coroutine frames. A finished sequence's frame is kept for the next one
// of a like size, so that sequences started again and again in play (a shooting cycle, a blink)
// allocate nothing once the first ones have run. Main thread only, like the sequences.
void* AllocateCoroutineFrame(std::size_t size);
void FreeCoroutineFrame(void* frame, std::size_t size) noexcept;

class [[nodiscard]] Task {
 public:
  struct promise_type {
    Routine* routine = nullptr;
    std::coroutine_handle<> continuation;

    static void* operator new(std::size_t size) { return AllocateCoroutineFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FreeCoroutineFrame(frame, size); }

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        promise_type& p = h.promise();
        Routine* r = p.routine;
        if (p.continuation && r && !r->cancelled) {
          r->leaf = p.continuation;
          return p.continuation;
        }
        if (r) r->done = true;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {
      ReportCoroutineException(routine, std::current_exception());
      continuation = nullptr;  // a failing step ends the whole sequence
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  ~Task() { Reset(); }

  Handle Release() { return std::exchange(h_, nullptr); }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a task runs it as a nested step of the same sequence.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    Routine* r = parent.promise().routine;
    h_.promise().routine = r;
    h_.promise().continuation = parent;
    r->leaf = h_;
    return h_;
  }
  void await_resume() const noexcept {}

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = nullptr;
  }
  Handle h_;
};

namespace detail {
template <WaitKind K>
struct TimedWait {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const { BeginWait(h.promise().routine, h, K, seconds); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits scaled game seconds (stops while the time scale is 0).
struct WaitForSeconds : detail::TimedWait<WaitKind::Scaled> {
  explicit WaitForSeconds(double s) { seconds = s; }
};
// Waits real seconds, whatever the time scale.
struct WaitForSecondsRealtime : detail::TimedWait<WaitKind::Realtime> {
  explicit WaitForSecondsRealtime(double s) { seconds = s; }
};
// Resumes after the update of the next frame.
struct NextFrame : detail::TimedWait<WaitKind::NextFrame> {};
// Resumes at the end of the current frame, after the late update and the IK pass.
struct WaitForEndOfFrame : detail::TimedWait<WaitKind::EndOfFrame> {};
// Resumes in the first frame, after this one, in which ready(context) answers true.
struct WaitUntil {
  bool (*ready)(void*);
  void* context;
  bool await_ready() const { return false; }
  void await_suspend(Task::Handle h) const {
    BeginWait(h.promise().routine, h, WaitKind::Poll, 0, ready, context);
  }
  void await_resume() const noexcept {}
};

// A handle to a started sequence, for StopCoroutine.
struct Coroutine {
  unsigned id = 0;
};

}  // namespace qm
