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

TEST_F(RuntimeTest, DelayedCallsRunOncePerSchedulingAndCancelByName) {
  GameObject* go = rt.CreateGameObject("A");
  auto* c = go->AddComponent<Recorder>(&journal);
  c->Invoke("Ping", 0.5f);
  c->Invoke("Ping", 0.5f);
  EXPECT_TRUE(c->IsInvoking("Ping"));
  Frames(29);
  EXPECT_EQ(c->counter, 0);
  Frames(1);
  EXPECT_EQ(c->counter, 2);
  EXPECT_FALSE(c->IsInvoking("Ping"));

  c->Invoke("Ping", 0.2f);
  c->CancelInvoke("Ping");
  Frames(30);
  EXPECT_EQ(c->counter, 2);

  // Pending calls die with their component; an unknown name is a log line, not a crash.
  c->Invoke("Ping", 0.1f);
  c->Invoke("NoSuchThing", 0.1f);
  Frames(10);
  EXPECT_EQ(c->counter, 3);
  EXPECT_NE(env.log.lines().back().text.find("no entry point NoSuchThing"), std::string::npos);
  c->Invoke("Ping", 0.1f);
  rt.Destroy(go);
  Frames(20);
  EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "Ping"), 3);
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

TEST_F(RuntimeTest, AnExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
  struct Throws : Component {
    QM_COMPONENT(Throws)
   public:
    void Update() override { throw std::runtime_error("bad update"); }
  };
  rt.CreateGameObject("A")->AddComponent<Throws>();
  auto* r = rt.CreateGameObject("B")->AddComponent<Recorder>(&journal);
  Frames(2);
  EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "Update"), 2);
  EXPECT_NE(env.log.lines().front().text.find("bad update"), std::string::npos);
  (void)r;
}

TEST_F(RuntimeTest, EntryPointsAreCalledByNameWithParsedArguments) {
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

TEST_F(RuntimeTest, EnumerationsGoByValueNameAndListsAsOneWordOfElements) {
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
