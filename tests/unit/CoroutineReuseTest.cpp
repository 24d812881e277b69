// Timed sequences started again and again in play reuse the frames and records of ended ones.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

class Blinker : public Component {
  QM_COMPONENT(Blinker)
 public:
  int blinks = 0;
  Task Blink(double seconds) {
    co_await WaitForSeconds(seconds);
    co_await NextFrame{};
    ++blinks;
  }
  Task TwoBlinks() {
    co_await Blink(0.05);
    co_await Blink(0.05);
  }
};

TEST(CoroutineReuseTest, SequencesStartedEveryFrameAllocateNothingOnceTheFirstHaveEnded) {
  Environment env;
  Runtime rt(env);
  auto* b = rt.CreateGameObject("Flash")->AddComponent<Blinker>();
  auto play = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      b->StartCoroutine(b->Blink(0.1));
      b->StartCoroutine(b->TwoBlinks());
      rt.RunFrame();
    }
  };
  play(30);
  const alloc::Scope allocations;
  play(300);
  EXPECT_EQ(allocations.count(), 0);
  EXPECT_GT(b->blinks, 600);

  // Sequences that end with their object still end cleanly, and the next ones start afresh.
  b->StartCoroutine(b->Blink(10));
  b->gameObject()->SetActive(false);
  rt.RunFrame();
  b->gameObject()->SetActive(true);
  const int before = b->blinks;
  b->StartCoroutine(b->Blink(0));
  rt.RunFrame();
  rt.RunFrame();
  EXPECT_EQ(b->blinks, before + 1);
}

}  // namespace
}  // namespace qm
