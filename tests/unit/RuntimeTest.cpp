// The runtime semantics the game leans on: lifecycle and frame order, timed sequences and their
// ownership, delayed calls, weak references, deferred destroy, scenes.
#include <gmock/gmock.h>

#include "engine/anim/Animator.h"
#include "tests/unit/RuntimeFixture.h"

namespace qm::test {
namespace {

using ::testing::ElementsAre;

TEST_F(RuntimeTest, LifecycleRunsAwakeEnableAtCreationAndStartBeforeTheFirstUpdate) {
  GameObject* go = rt.CreateGameObject("A");
  go->AddComponent<Recorder>(&journal);
  go->AddComponent<Animator>();  // the IK pass calls animated objects only
  EXPECT_THAT(Events(), ElementsAre("Awake", "OnEnable"));
  rt.RunFrame();
  EXPECT_THAT(Events(true), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate", "IK"));
}

TEST_F(RuntimeTest, AComponentSwitchedOffBeforeItsStartStartsOnceWhenSwitchedOn) {
  auto* r = rt.CreateGameObject("A")->AddComponent<Recorder>(&journal);
  r->SetEnabled(false);
  Frames(3);
  r->SetEnabled(true);
  r->SetEnabled(false);
  r->SetEnabled(true);
  Frames(2);
  EXPECT_THAT(Events(), ElementsAre("Awake", "OnEnable", "OnDisable", "OnEnable", "OnDisable", "OnEnable", "Start"));
  EXPECT_EQ(Events(true)[7], "FixedUpdate") << "started before its first frame calls";
}

// Frame callbacks go only to the components whose types have them: declared, inherited from a base
// below the named type, or on a subclass that did not name itself.
struct LateOnly : Component {
  QM_COMPONENT(LateOnly)
 public:
  Journal* log = nullptr;
  void LateUpdate() override { log->Add(std::string(TypeName()) + ":LateUpdate"); }
};
struct Ticking : Component {
  Journal* log = nullptr;
  void Update() override { log->Add(std::string(TypeName()) + ":Update"); }
};
struct TickingLeaf : Ticking {
  QM_COMPONENT(TickingLeaf)
};
struct UnnamedLate : LateOnly {
  void Update() override { log->Add("UnnamedLate:Update"); }
};

TEST_F(RuntimeTest, FrameCallbacksReachTheComponentsWhoseTypesHaveThemInWakingOrder) {
  auto* late = rt.CreateGameObject("A")->AddComponent<LateOnly>();
  auto* leaf = rt.CreateGameObject("B")->AddComponent<TickingLeaf>();
  auto* unnamed = rt.CreateGameObject("C")->AddComponent<UnnamedLate>();
  late->log = leaf->log = unnamed->log = &journal;
  Frames(1);
  EXPECT_THAT(journal.events, ElementsAre("TickingLeaf:Update", "UnnamedLate:Update", "LateOnly:LateUpdate",
                                          "LateOnly:LateUpdate"));
  journal.events.clear();
  rt.Destroy(leaf->gameObject());
  Frames(2);
  EXPECT_THAT(journal.events, ElementsAre("UnnamedLate:Update", "LateOnly:LateUpdate", "LateOnly:LateUpdate",
                                          "UnnamedLate:Update", "LateOnly:LateUpdate", "LateOnly:LateUpdate"));
}

TEST_F(RuntimeTest, InactiveObjectsWakeOnFirstActivationAndDeactivationDisables) {
  GameObject* parent = rt.CreateGameObject("Parent");
  GameObject* child = rt.CreateGameObject("Child", parent->transform());
  parent->SetActive(false);
  child->AddComponent<Recorder>(&journal);
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  EXPECT_THAT(Events(), ElementsAre("Awake", "OnEnable"));
  parent->SetActive(false);
  Frames(2);
  EXPECT_THAT(Events(true), ElementsAre("Awake", "OnEnable", "OnDisable"));
}

TEST_F(RuntimeTest, FrameOrderPutsFixedStepsFirstAndEndOfFrameWaitsLast) {
  struct Ordered : Recorder {
    using Recorder::Recorder;
    Task Routine() {
      for (;;) {
        co_await NextFrame{};
        Add("routine");
        co_await WaitForEndOfFrame{};
        Add("endOfFrame");
      }
    }
    void Start() override {
      Recorder::Start();
      StartCoroutine(Routine());
    }
  };
  GameObject* go = rt.CreateGameObject("A");
  auto* c = go->AddComponent<Ordered>(&journal);
  go->AddComponent<Animator>();
  Frames(1);  // start; 1/60 s is less than one fixed step
  c->Invoke("Ping", 0);
  journal.events.clear();
  Frames(1);
  EXPECT_THAT(Events(true), ElementsAre("FixedUpdate", "Update", "Ping", "routine", "LateUpdate", "IK", "endOfFrame"));
}

TEST_F(RuntimeTest, TimedSequenceWaitsScaledAndRealTimeAndStopsWithItsOwner) {
  struct Seq : Recorder {
    using Recorder::Recorder;
    Task Scaled() {
      Add("begin");
      co_await WaitForSeconds{0.5};
      Add("scaled");
    }
    Task Real() {
      co_await WaitForSecondsRealtime{0.5};
      Add("real");
    }
  };
  GameObject* go = rt.CreateGameObject("A");
  auto* c = go->AddComponent<Seq>(&journal);
  Frames(1);
  journal.events.clear();
  c->StartCoroutine(c->Scaled());
  EXPECT_THAT(Events(), ElementsAre("begin"));  // the first step runs at once
  c->StartCoroutine(c->Real());
  Time::SetTimeScale(0);
  Frames(40);
  EXPECT_THAT(Events(), ElementsAre("begin", "real"));  // scaled time stood still
  Time::SetTimeScale(1);
  Frames(29);
  EXPECT_THAT(Events(), ElementsAre("begin", "real"));
  Frames(1);
  EXPECT_THAT(Events(), ElementsAre("begin", "real", "scaled"));
  EXPECT_EQ(rt.routineCount(), 0u);

  // Deactivating the owner's object ends its sequences; they do not resume when it comes back.
  c->StartCoroutine(c->Scaled());
  go->SetActive(false);
  go->SetActive(true);
  Frames(60);
  EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "scaled"), 1);
  // Destroying it ends them too.
  c->StartCoroutine(c->Scaled());
  rt.Destroy(go);
  Frames(60);
  EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "scaled"), 1);
  EXPECT_EQ(rt.routineCount(), 0u);
}

TEST_F(RuntimeTest, NestedTasksRunInsideTheirParentAndAFailingStepEndsTheSequence) {
  struct Seq : Recorder {
    using Recorder::Recorder;
    Task Inner() {
      co_await WaitForSeconds{0.1};
      Add("inner");
    }
    Task Outer() {
      co_await Inner();
      Add("outer");
    }
    Task Failing() {
      co_await NextFrame{};
      throw std::runtime_error("broken step");
    }
  };
  GameObject* go = rt.CreateGameObject("A");
  auto* c = go->AddComponent<Seq>(&journal);
  Frames(1);
  journal.events.clear();
  c->StartCoroutine(c->Outer());
  c->StartCoroutine(c->Failing());
  Frames(10);
  EXPECT_THAT(Events(), ElementsAre("inner", "outer"));
  ASSERT_FALSE(env.log.lines().empty());
  EXPECT_NE(env.log.lines().back().text.find("broken step"), std::string::npos);
  EXPECT_EQ(rt.routineCount(), 0u);
}

// Entry points that say when they ran ("frame:name").
class Caller : public Component {
  QM_COMPONENT(Caller)
 public:
  explicit Caller(std::vector<std::string>* out) : out_(out) {}
  void A() { Ran("A"); }
  void B() { Ran("B"); }
  void C() { Ran("C"); }
  void Takes(int) {}
  void Reflect(Reflector& r) override { QM_METHODS(r, A, B, C, Takes); }

 protected:
  void Ran(const char* what) { out_->push_back(std::to_string(Time::frameCount()) + ":" + name() + "." + what); }
  std::vector<std::string>* out_;
};

TEST_F(RuntimeTest, DelayedCallsRunByDueTimeInSchedulingOrderAndCancel) {
  // At 60 frames a second, a call due after 0.1 s runs in frame 6, after 0.5 s in frame 30.
  struct Step {
    char op;  // 'i' by name, 't' typed, 'c' cancel by name, 'x' typed cancel, 'a' cancel all
    const char* method;
    float delay;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> ran;
  } cases[] = {
      {"by due time", {{'i', "A", 0.5f}, {'i', "B", 0.1f}, {'t', "C", 0.1f}}, {"6:O.B", "6:O.C", "30:O.A"}},
      {"due in the same frame: in scheduling order", {{'i', "A", 0.012f}, {'i', "B", 0.004f}}, {"1:O.A", "1:O.B"}},
      {"each scheduling adds a run", {{'i', "A", 0.1f}, {'t', "A", 0.1f}, {'i', "A", 0}}, {"1:O.A", "6:O.A", "6:O.A"}},
      {"a negative delay is none", {{'i', "A", -2}}, {"1:O.A"}},
      {"cancel by name takes typed runs too", {{'i', "A", 0.1f}, {'t', "A", 0.2f}, {'i', "B", 0.1f}, {'c', "A", 0}}, {"6:O.B"}},
      {"typed cancel", {{'t', "B", 0.1f}, {'i', "B", 0.2f}, {'i', "A", 0.1f}, {'x', "B", 0}}, {"6:O.A"}},
      {"cancel all", {{'i', "A", 0.1f}, {'t', "B", 0}, {'a', "", 0}}, {}},
      {"an unknown name schedules nothing", {{'i', "Nope", 0}, {'i', "Takes", 0}, {'i', "C", 0}}, {"1:O.C"}},
  };
  for (const Case& c : cases) {
    Environment e;
    Runtime r(e);
    std::vector<std::string> ran;
    auto* o = r.CreateGameObject("O")->AddComponent<Caller>(&ran);
    using Fn = void (Caller::*)();
    auto typed = [](const char* m) -> Fn { return m[0] == 'A' ? &Caller::A : m[0] == 'B' ? &Caller::B : &Caller::C; };
    for (const Step& s : c.steps) {
      switch (s.op) {
        case 'i': o->Invoke(s.method, s.delay); break;
        case 't': o->Invoke(typed(s.method), s.delay); break;
        case 'c': o->CancelInvoke(s.method); break;
        case 'x': o->CancelInvoke(typed(s.method)); break;
        case 'a': o->CancelInvoke(); break;
      }
    }
    EXPECT_EQ(o->IsInvoking(), !c.ran.empty()) << c.what;
    for (int f = 0; f < 40; ++f) r.RunFrame();
    EXPECT_EQ(ran, c.ran) << c.what;
    EXPECT_FALSE(o->IsInvoking()) << c.what;
    EXPECT_EQ(r.pendingInvokeCount(), 0u) << c.what;
  }
}

TEST_F(RuntimeTest, ADelayedCallMayCancelRescheduleOrDestroyItsOwner) {
  struct Busy : Caller {
    using Caller::Caller;
    int again = 0;
    void Cancels() { Ran("Cancels"), CancelInvoke("B"); }
    void Again() {
      Ran("Again");
      if (++again < 3) Invoke(&Busy::Again, 0);  // runs in the next frame, not in a loop now
    }
    void Dies() { Ran("Dies"), Runtime::Current()->Destroy(gameObject()); }
    void Reflect(Reflector& r) override {
      Caller::Reflect(r);
      QM_METHODS(r, Cancels, Again, Dies);
    }
  };
  std::vector<std::string> ran;
  auto* x = rt.CreateGameObject("X")->AddComponent<Busy>(&ran);
  auto* y = rt.CreateGameObject("Y")->AddComponent<Busy>(&ran);
  x->Invoke("Cancels", 0), x->Invoke("B", 0), y->Invoke("B", 0);
  x->Invoke("Again", 0);
  y->Invoke("Dies", 0.1f), y->Invoke("A", 0.1f), y->Invoke("C", 0.5f);
  x->Invoke("A", 0.1f);
  EXPECT_TRUE(y->IsInvoking("C"));
  EXPECT_FALSE(y->IsInvoking("Again"));
  Frames(40);
  EXPECT_EQ(ran, (std::vector<std::string>{"1:X.Cancels", "1:Y.B", "1:X.Again", "2:X.Again", "3:X.Again", "6:Y.Dies",
                                           "6:Y.A", "6:X.A"}))
      << "Y's A was due with its Dies and still runs; its later C died with it";
  EXPECT_EQ(rt.pendingInvokeCount(), 0u);
  size_t lines = env.log.lines().size();
  x->Invoke("Nope", 0);
  EXPECT_EQ(env.log.lines().size(), lines + 1);
  EXPECT_NE(env.log.lines().back().text.find("has no entry point Nope"), std::string::npos);
  EXPECT_EQ(rt.pendingInvokeCount(), 0u);
}

TEST_F(RuntimeTest, ReferencesReadNullOnceTheObjectIsGoneAndDestroyIsDeferred) {
  GameObject* go = rt.CreateGameObject("A");
  GameObject* child = rt.CreateGameObject("B", go->transform());
  auto* c = child->AddComponent<Recorder>(&journal);
  Ref<GameObject> ref(go);
  Ref<Recorder> compRef(c);
  rt.Destroy(go);
  EXPECT_TRUE(ref);  // still there until the end of the frame
  EXPECT_TRUE(go->IsDestroyRequested());
  EXPECT_TRUE(child->IsDestroyRequested());
  rt.RunFrame();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(compRef);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_THAT(Events(), ElementsAre("Awake", "OnEnable", "OnDisable", "OnDestroy"));

  GameObject* later = rt.CreateGameObject("C");
  Ref<GameObject> laterRef(later);
  rt.Destroy(later, 1.0f);
  Frames(59);
  EXPECT_TRUE(laterRef);
  Frames(1);
  EXPECT_FALSE(laterRef);
}

// The pose a transform would have if nothing were cached: recomputed from the locals up the
// hierarchy on every read.
struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
};
Pose FreshPose(const Transform* t) {
  if (!t->parent()) return {t->localPosition(), t->localRotation(), t->localScale()};
  Pose p = FreshPose(t->parent());
  return {p.position + p.rotation * Vector3::Scale(p.scale, t->localPosition()), p.rotation * t->localRotation(),
          Vector3::Scale(p.scale, t->localScale())};
}

TEST_F(RuntimeTest, CachedWorldPosesFollowEveryWriteAndReparenting) {
  std::vector<Transform*> nodes;
  for (char name : std::string("ABCDEFGH")) nodes.push_back(rt.CreateGameObject(std::string(1, name))->transform());
  RandomSource random(7);
  for (int step = 0; step < 2000; ++step) {
    Transform* t = nodes[random.Range(0, 8)];
    Vector3 v{random.Range(-5.0f, 5.0f), random.Range(-5.0f, 5.0f), random.Range(-5.0f, 5.0f)};
    switch (random.Range(0, 7)) {
      case 0: t->SetLocalPosition(v); break;
      case 1: t->SetLocalEulerAngles(v * 30); break;
      case 2: t->SetLocalScale({1 + std::fabs(v.x) / 5, 1, 0.5f + std::fabs(v.z) / 10}); break;
      case 3: t->SetPosition(v); break;
      case 4: t->SetParent(random.Range(0, 3) == 0 ? nullptr : nodes[random.Range(0, 8)], random.Range(0, 2) == 0); break;
      default: break;  // reads only
    }
    Transform* read = nodes[random.Range(0, 8)];
    const Pose fresh = FreshPose(read);
    ASSERT_LT(Vector3::Distance(read->position(), fresh.position), 1e-3f * (1 + fresh.position.magnitude())) << step;
    ASSERT_LT(Quaternion::Angle(read->rotation(), fresh.rotation), 0.05f) << step;
    ASSERT_LT(Vector3::Distance(read->lossyScale(), fresh.scale), 1e-3f) << step;
  }
}

TEST_F(RuntimeTest, TemplatesBuildFreshCopiesThatWakeTogether) {
  size_t eventsBefore = 0;
  ObjectTemplate car{"Car", [&](GameObject& root) {
                       eventsBefore = journal.events.size();
                       root.AddComponent<Recorder>(&journal, "root");
                       Runtime::Current()->CreateGameObject("Wheel", root.transform())->AddComponent<Recorder>(&journal, "wheel");
                       EXPECT_EQ(journal.events.size(), eventsBefore);  // nothing wakes while the copy is built
                     }};
  GameObject* a = rt.Instantiate(car, {1, 2, 3}, Quaternion::Euler(0, 90, 0));
  EXPECT_THAT(Events(), ElementsAre("root:Awake", "root:OnEnable", "wheel:Awake", "wheel:OnEnable"));
  EXPECT_EQ(a->name, "Car");
  EXPECT_EQ(a->transform()->position(), (Vector3{1, 2, 3}));
  ASSERT_NE(a->FindDescendant("Wheel"), nullptr);
  GameObject* b = rt.Instantiate(car, a->transform());
  EXPECT_NE(a, b);
  EXPECT_EQ(b->parentObject(), a);
}

TEST_F(RuntimeTest, SceneLoadsReplaceTheSceneButKeepSurvivors) {
  rt.RegisterScene({0, "First", [](Runtime& r) {
                      r.CreateGameObject("Keeper");
                      r.CreateGameObject("Scenery");
                    }});
  rt.RegisterScene({1, "Second", [](Runtime& r) { r.CreateGameObject("Other"); }});
  rt.LoadSceneImmediately(0);
  GameObject* keeper = rt.Find("Keeper");
  ASSERT_NE(keeper, nullptr);
  rt.DontDestroyOnLoad(keeper);
  Ref<GameObject> scenery(rt.Find("Scenery"));
  rt.LoadScene(1);
  EXPECT_TRUE(scenery);  // a load asked for between frames happens at the end of the next frame
  rt.RunFrame();
  EXPECT_FALSE(scenery);
  EXPECT_NE(rt.Find("Keeper"), nullptr);
  EXPECT_NE(rt.Find("Other"), nullptr);
  EXPECT_EQ(rt.activeSceneIndex(), 1);
  EXPECT_EQ(env.journal.lines().back(), "scene-load 1");
}

struct Throws : Component {
  QM_COMPONENT(Throws)
 public:
  void Update() override { throw std::runtime_error("bad update"); }
};

TEST_F(RuntimeTest, AnExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
  rt.CreateGameObject("A")->AddComponent<Throws>();
  auto* r = rt.CreateGameObject("B")->AddComponent<Recorder>(&journal);
  Frames(2);
  EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "Update"), 2);
  EXPECT_NE(env.log.lines().front().text.find("bad update"), std::string::npos);
  (void)r;
}

struct Target : Component {
  QM_COMPONENT(Target)
 public:
  int sum = 0;
  std::string said;
  void Add(int a, float b) { sum += a + static_cast<int>(b); }
  void Say(std::string s, bool loud) { said = loud ? s + "!" : s; }
  void Reflect(Reflector& r) override {
    r.Method("Add", this, &Target::Add);
    r.Method("Say", this, &Target::Say);
  }
};

TEST_F(RuntimeTest, EntryPointsAreCalledByNameWithParsedArguments) {
  auto* t = rt.CreateGameObject("T")->AddComponent<Target>();
  std::vector<std::string> args{"2", "3.5"};
  EXPECT_TRUE(rt.CallEntryPoint(t, "Add", args));
  EXPECT_EQ(t->sum, 5);
  std::vector<std::string> say{"hi", "true"};
  EXPECT_TRUE(rt.CallEntryPoint(t, "Say", say));
  EXPECT_EQ(t->said, "hi!");
  std::string error;
  std::vector<std::string> bad{"x", "1"};
  EXPECT_FALSE(rt.CallEntryPoint(t, "Add", bad, &error));
  EXPECT_NE(error.find("not an integer"), std::string::npos);
  EXPECT_FALSE(rt.CallEntryPoint(t, "Add", {}, &error));
  EXPECT_NE(error.find("takes 2"), std::string::npos);
}

enum class Gear { Park = 0, Drive = 3 };
constexpr EnumName kGearNames[] = {{"Park", 0}, {"Drive", 3}};
std::span<const EnumName> EnumNames(Gear) { return kGearNames; }

struct Box : Component {
  QM_COMPONENT(Box)
 public:
  Gear gear = Gear::Park;
  std::vector<Gear> shifted;
  void Shift(std::vector<Gear> gears) { shifted = std::move(gears); }
  void Set(Gear g) { gear = g; }
  void Reflect(Reflector& r) override {
    r.Field("gear", gear);
    r.Method("Shift", this, &Box::Shift);
    r.Method("Set", this, &Box::Set);
  }
};

TEST_F(RuntimeTest, EnumerationsGoByValueNameAndListsAsOneWordOfElements) {
  auto* b = rt.CreateGameObject("Gearbox")->AddComponent<Box>();
  struct Case {
    const char* method;
    std::string arg;
    bool ok;
    std::vector<Gear> shifted;
  } cases[] = {
      {"Shift", "Drive,Park,3", true, {Gear::Drive, Gear::Park, Gear::Drive}},
      {"Shift", "-", true, {}},
      {"Shift", "Drive,Reverse", false, {}},
      {"Set", "Drive", true, {}},
      {"Set", "7", true, {}},  // a number that names no value is kept as it is
  };
  for (const Case& c : cases) {
    std::string error;
    std::vector<std::string> args{c.arg};
    EXPECT_EQ(rt.CallEntryPoint(b, c.method, args, &error), c.ok) << c.arg << ": " << error;
    if (c.ok && std::string(c.method) == "Shift") {
      EXPECT_EQ(b->shifted, c.shifted) << c.arg;
    }
    if (!c.ok) {
      EXPECT_NE(error.find("no value named Reverse"), std::string::npos) << error;
    }
  }
  EXPECT_EQ(static_cast<int>(b->gear), 7);
  FieldHandle h;
  FieldFinder finder("gear", [&](const FieldHandle& found) { h = found; });
  b->Reflect(finder);
  b->gear = Gear::Drive;
  EXPECT_STREQ(EnumValueName(h.enumNames, h.getEnum(h.ptr)), "Drive");
}

}  // namespace
}  // namespace qm::test
