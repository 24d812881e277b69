// Animators: parameters by their literal names, the events of the clips triggers start, and the IK
// pass, which calls the components of animated objects after LateUpdate and records their hand and
// foot goals.
#include <gmock/gmock.h>

#include "app/FieldAccess.h"
#include "engine/anim/Animator.h"
#include "tests/support/AllocationCounter.h"
#include "tests/unit/RuntimeFixture.h"

namespace qm::test {
namespace {

using ::testing::ElementsAre;

// Reaches for the steering wheel with both hands every frame while `driving` is set.
class Hands : public Recorder {
 public:
  using Recorder::Recorder;
  bool driving = true;
  Vector3 wheel{0, 1, 0.5f};
  void OnAnimatorIK(int layer) override {
    Recorder::OnAnimatorIK(layer);
    if (!driving) return;
    auto* a = GetComponent<Animator>();
    a->SetIKPosition(AvatarIKGoal::LeftHand, wheel);
    a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
    a->SetIKRotation(AvatarIKGoal::RightHand, Quaternion::Euler(0, 90, 0));
    a->SetIKRotationWeight(AvatarIKGoal::RightHand, 0.5f);
  }
};

class AnimatorTest : public RuntimeTest {
 protected:
  std::vector<std::string> FrameCalls() const {
    std::vector<std::string> out;
    for (auto& e : Events(true))
      if (e.find("FixedUpdate") == std::string::npos) out.push_back(e);
    return out;
  }
  std::string Read(Component* c, const std::string& field) {
    std::string out, error;
    EXPECT_TRUE(WithField(c, field, [&](const FieldHandle& h) { out = FormatValue(h); }, error)) << error;
    return out;
  }
};

TEST_F(AnimatorTest, TheIKPassCallsOnlyAnimatedObjectsAfterLateUpdate) {
  GameObject* driver = rt.CreateGameObject("DriverModel");
  driver->AddComponent<Hands>(&journal, "driver");
  auto* animator = driver->AddComponent<Animator>();
  rt.CreateGameObject("Prop")->AddComponent<Recorder>(&journal, "prop");
  rt.RunFrame();
  journal.events.clear();
  rt.RunFrame();
  EXPECT_THAT(FrameCalls(), ElementsAre("driver:Update", "prop:Update", "driver:LateUpdate", "prop:LateUpdate",
                                        "driver:IK"));
  animator->ikPass = false;
  journal.events.clear();
  rt.RunFrame();
  EXPECT_THAT(FrameCalls(), ElementsAre("driver:Update", "prop:Update", "driver:LateUpdate", "prop:LateUpdate"));
  animator->ikPass = true;
  animator->SetEnabled(false);
  journal.events.clear();
  rt.RunFrame();
  EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "driver:IK"), 0);
}

TEST_F(AnimatorTest, GoalsAreRecordedDuringThePassAndTheirWeightsLastOneFrame) {
  GameObject* driver = rt.CreateGameObject("DriverModel");
  auto* hands = driver->AddComponent<Hands>();
  auto* animator = driver->AddComponent<Animator>();
  rt.RunFrame();
  EXPECT_EQ(Read(animator, "IKPosition.LeftHand"), "0,1,0.5");
  EXPECT_EQ(Read(animator, "IKWeight.LeftHand"), "1");
  EXPECT_EQ(Read(animator, "IKRotationWeight.RightHand"), "0.5");
  EXPECT_EQ(Read(animator, "IKWeight.RightFoot"), "0");
  EXPECT_NEAR(animator->GetIKRotation(AvatarIKGoal::RightHand).eulerAngles().y, 90, 1e-3);
  EXPECT_FALSE(animator->inIKPass());

  hands->driving = false;
  rt.RunFrame();
  EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0);
  EXPECT_EQ(Read(animator, "IKPosition.LeftHand"), "0,1,0.5");

  // Outside the pass nothing is recorded; one warning says why.
  animator->SetIKPositionWeight(AvatarIKGoal::LeftFoot, 1);
  animator->SetIKPosition(AvatarIKGoal::LeftFoot, {1, 1, 1});
  EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 0);
  EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftFoot), Vector3{});
  int warnings = 0;
  for (auto& l : env.log.lines()) warnings += l.text.find("only possible during OnAnimatorIK") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(AnimatorTest, ParametersReadAndWriteByTheirLiteralNames) {
  auto* a = rt.CreateGameObject("Enemy1")->AddComponent<Animator>();
  a->AddParameter("Speed", AnimatorControllerParameterType::Float);
  a->SetFloat("Speed", 2.5f);
  a->SetBool("Aiming", true);
  a->SetInteger("Weapon", 3);
  a->SetTrigger("Shoot");
  a->SetTrigger("Shoot");
  a->ResetTrigger("Shoot");
  EXPECT_EQ(a->GetFloat("Speed"), 2.5f);
  EXPECT_TRUE(a->GetBool("Aiming"));
  EXPECT_FALSE(a->GetBool("Shoot"));
  EXPECT_EQ(Read(a, "Speed"), "2.5");
  EXPECT_EQ(Read(a, "Aiming"), "true");
  EXPECT_EQ(Read(a, "Weapon"), "3");
  EXPECT_EQ(Read(a, "Shoot"), "2");  // a trigger reads as how many times it was set

  a->SetBool("Speed", true);  // the wrong type: a warning, the float stays
  EXPECT_EQ(a->GetFloat("Speed"), 2.5f);
  EXPECT_EQ(a->GetFloat("Unknown"), 0);
  EXPECT_EQ(a->parameterCount(), 4);

  std::string error;
  bool wrote = false;
  ASSERT_TRUE(WithField(a, "Speed", [&](const FieldHandle& h) { wrote = WriteValue(h, "4", nullptr, error); }, error));
  EXPECT_TRUE(wrote);
  EXPECT_EQ(a->GetFloat("Speed"), 4);

  const alloc::Scope allocations;  // known parameters are set without allocating
  for (int i = 0; i < 100; ++i) a->SetFloat("Speed", static_cast<float>(i)), a->SetTrigger("Shoot");
  EXPECT_EQ(allocations.count(), 0);
}

TEST_F(AnimatorTest, ATriggersClipEventCallsTheObjectsEntryPointAtItsMomentUnlessTheAnimatorStopped) {
  GameObject* enemy = rt.CreateGameObject("Enemy1");
  auto* gun = enemy->AddComponent<Recorder>(&journal, "gun");
  auto* a = enemy->AddComponent<Animator>();
  a->AddTriggerEvent("Shoot", 0.1f, "Ping");
  a->AddTriggerEvent("Reload", 0.5f, "Ping");
  a->AddTriggerEvent("Wave", 0, "NoSuchCall");
  rt.RunFrame();
  a->SetTrigger("Shoot");
  EXPECT_EQ(a->pendingEventCount(), 1);
  struct Step {
    int frames;
    int pings;
  };
  // At 60 frames a second the moment 0.1 s after the trigger falls in the sixth frame.
  for (Step s : {Step{5, 0}, Step{1, 1}, Step{30, 1}}) {
    for (int i = 0; i < s.frames; ++i) rt.RunFrame();
    EXPECT_EQ(gun->counter, s.pings);
  }

  // Two triggers: each clip reaches its moment; a slower animator reaches it later.
  a->speed = 0.5f;
  a->SetTrigger("Reload");
  a->SetTrigger("Shoot");
  for (int i = 0; i < 12; ++i) rt.RunFrame();
  EXPECT_EQ(gun->counter, 2);
  for (int i = 0; i < 48; ++i) rt.RunFrame();
  EXPECT_EQ(gun->counter, 3);

  // Switched off before the moment: the clip never gets there.
  a->speed = 1;
  a->SetTrigger("Shoot");
  a->SetEnabled(false);
  a->SetEnabled(true);
  for (int i = 0; i < 20; ++i) rt.RunFrame();
  EXPECT_EQ(gun->counter, 3);

  a->SetTrigger("Wave");
  rt.RunFrame();
  int warnings = 0;
  for (auto& l : env.log.lines()) warnings += l.text.find("animation event NoSuchCall has no receiver") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace qm::test
