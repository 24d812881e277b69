// The runtime of one run of the application: objects and their lifecycle, the frame loop, time,
// timed sequences, delayed calls, scenes, input, randomness and the platform services.
//
// Frame order: input snapshot -> pending starts -> fixed physics steps (FixedUpdate of every
// component, the physics step, contact events) -> Update -> delayed calls and timed sequences that
// are due -> LateUpdate -> IK pass -> end-of-frame waits -> deferred destroys -> scene load.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Environment.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Scratch.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace qm {

class Runtime;

// A subsystem of the runtime (physics, navigation, web requests, ad network...) that takes part in
// the frame. Created on first use through Runtime::GetModule<T>().
class RuntimeModule {
 public:
  virtual ~RuntimeModule() = default;
  virtual void BeforeFrame() {}                 // after the input snapshot
  virtual void FixedStep(float /*dt*/) {}       // after FixedUpdate of every component
  virtual void AfterUpdate() {}                 // before delayed calls and timed sequences
  virtual void AnimatorIKPass() {}              // after LateUpdate: the animators' IK pass
  virtual void EndOfFrame() {}                  // after end-of-frame waits
  virtual void ObjectDestroying(GameObject*) {} // an object is about to be deleted
  virtual void ComponentDestroying(Component*) {}
  virtual void SceneUnloaded() {}               // the old scene's objects are gone
  virtual bool Busy() const { return false; }   // work in flight (settle waits for it)
  virtual void ApplicationPause(bool) {}
  virtual void Teleported(GameObject*) {}       // placed by hand (scenario teleport): put its body at rest
};

struct RuntimeOptions {
  uint64_t seed = 1;
  int fps = 60;
};

class Runtime {
 public:
  Runtime(Environment& env, RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime whose frame is running (or the last one created).
  static Runtime* Current();

  Environment& env() { return env_; }
  TimeState& time() { return time_; }
  InputState& input() { return input_; }
  RandomSource& random() { return random_; }

  // ---- scenes
  void RegisterScene(SceneDefinition def);
  // Loads a scene at the end of the current frame (between frames: at the end of the next frame).
  void LoadScene(int index);
  void LoadScene(const std::string& name);
  // Loads a scene now, outside any frame (the application's start).
  void LoadSceneImmediately(int index);
  int activeSceneIndex() const { return activeScene_; }
  void DontDestroyOnLoad(GameObject* go);

  // ---- objects
  // A new object; live at once unless a scene or template is being built.
  GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);
  GameObject* Instantiate(const ObjectTemplate& t, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  GameObject* Instantiate(const ObjectTemplate& t, Transform* parent);
  void Destroy(Object* o, float delay = 0);
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  GameObject* Find(const std::string& name) const;  // an active object by name
  size_t componentCount() const { return components_.size(); }

  // ---- frames
  void RunFrame();
  // The application goes to the background / comes back; no frames run in between.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  // Real time passes without frames (while paused).
  void AdvanceRealTime(double seconds);
  // At most `n` physics steps run in the next frame; the time not stepped waits in the accumulator
  // for the frames after it (how a host runs an exact number of steps).
  void LimitFixedStepsOfNextFrame(long long n) { fixedStepLimit_ = n; }
  double realTime() const { return time_.unscaledTime; }
  bool inFrame() const { return inFrame_; }

  // ---- the application
  void Quit();
  bool quitRequested() const { return quit_; }

  // ---- modules (hooks run by index: a hook may create another module)
  template <class M>
  M& GetModule() {
    for (auto& m : modules_)
      if (auto* t = dynamic_cast<M*>(m.get())) return *t;
    auto m = std::make_unique<M>(*this);
    M& ref = *m;
    modules_.push_back(std::move(m));
    return ref;
  }
  template <class M>
  M* FindModule() const {
    for (auto& m : modules_)
      if (auto* t = dynamic_cast<M*>(m.get())) return t;
    return nullptr;
  }
  bool Busy() const;
  // The IK pass of one animated object: OnAnimatorIK(layer) on its started, enabled components.
  void CallAnimatorIK(GameObject* go, int layer);
  // An object was placed by hand: modules put its body at rest.
  void NotifyTeleported(GameObject* go) {
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i]->Teleported(go);
  }

  // ---- used by components and the object model
  Coroutine StartRoutine(Component* owner, Task task);
  void StopRoutine(Component* owner, unsigned id);
  void StopRoutines(Component* owner);
  void BeginWait(Routine* r, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                 bool (*poll)(void*), void* ctx);
  size_t routineCount() const;
  // Delayed calls: `call` of `owner` once `delay` scaled seconds have passed. Calls due in the same
  // frame run in the order they were scheduled.
  void ScheduleInvoke(Component* owner, const MethodDesc& call, float delay);
  void CancelInvoke(Component* owner, const MemberFn* method);  // null: every call of the owner
  bool IsInvoking(const Component* owner, const MemberFn& method) const;
  size_t pendingInvokeCount() const;
  // Calls an entry point by name with texts as arguments; false on failure, with the reason in
  // `error` (or, without one, in the log).
  bool CallEntryPoint(Component* c, std::string_view method, std::span<const std::string> args,
                      std::string* error = nullptr);
  ObjectResolver resolver;  // how argument texts name objects (set by the scenario runner)

  void ComponentAdded(Component* c);
  void ActiveChanged(GameObject* go, bool nowActive);
  void ComponentEnabledChanged(Component* c);
  void LogException(const char* where, const Component* c, std::exception_ptr e);

 private:
  friend class GameObject;
  struct Invocation {
    double due;
    uint64_t seq;  // scheduling order
    Component* owner;
    MethodDesc call;
    bool cancelled;
  };
  struct DelayedDestroy {
    Ref<Object> target;
    double due;
  };

  void Wake(Component* c);
  void Enable(Component* c);
  void Disable(Component* c);
  void MakeLive(GameObject* go);
  void FinishBuild();
  void RunStarts();
  void FixedSteps();
  void RunInvokes();
  void PushInvocation(const Invocation& inv);
  void CompactInvocations();
  void RunRoutines(bool endOfFrame);
  void Resume(Routine& r);
  void SweepRoutines();
  void ProcessDestroys();
  void DestroyNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void MarkDestroy(GameObject* go);
  void UnloadScene();
  void DoLoadScene(int index);
  // Calls `f` on the live components of one of the frame lists (by its Component::FrameCallback
  // bit's index), in waking order.
  template <class F>
  void ForEachComponent(int list, F&& f);
  void Unlist(Component* c);

  Environment& env_;
  RuntimeOptions options_;
  TimeState time_;
  InputState input_;
  RandomSource random_;
  std::vector<SceneDefinition> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // every component that has woken, in waking order
  // Those of them that have a FixedUpdate, an Update or a LateUpdate, in waking order.
  std::vector<Component*> frameLists_[3];
  std::vector<Component*> pendingStarts_;
  std::vector<GameObject*> building_;   // objects of a scene or template being built
  int buildDepth_ = 0;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<DelayedDestroy> delayedDestroys_;

  std::vector<std::unique_ptr<Routine>> routines_;
  std::vector<std::unique_ptr<Routine>> spareRoutines_;  // records of ended sequences, for the next ones
  unsigned nextRoutineId_ = 1;
  // Pending delayed calls: a heap by due time; while the due ones run, new ones wait aside.
  std::vector<Invocation> invokeHeap_;
  std::vector<Invocation> invokeBatch_;
  std::vector<Invocation> invokeIncoming_;
  uint64_t nextInvokeSeq_ = 0;
  size_t cancelledInHeap_ = 0;
  bool runningInvokes_ = false;

  std::vector<std::unique_ptr<RuntimeModule>> modules_;
  ScratchLists<Component*> componentScratch_;
  ScratchLists<GameObject*> objectScratch_;
  ScratchLists<Transform*> transformScratch_;
  long long fixedStepLimit_ = -1;  // none
  bool inFrame_ = false;
  bool paused_ = false;
  bool quit_ = false;
  bool componentsDirty_ = false;
  bool objectsDirty_ = false;
};

// Shorthands for game code.
GameObject* Instantiate(const ObjectTemplate& t, Vector3 position, Quaternion rotation);
GameObject* Instantiate(const ObjectTemplate& t, Transform* parent);
void Destroy(Object* o, float delay = 0);

}  // namespace qm
