/*
 * Runs game objects and their components frame by frame and owns their lifetime, along with
 * coroutines, delayed calls and scene changes. RunFrame sets the order: starts, fixed steps,
 * Update, delayed calls, due coroutines, LateUpdate, end-of-frame coroutines, then destruction and
 * a pending scene load. Objects built from a scene or template are held back until the outermost
 * build ends, then woken together. Destroy marks at once but leaves callbacks and deletion to
 * ProcessDestroys, so raw pointers stay usable for the rest of the frame. Exceptions thrown by
 * component callbacks are logged, and the frame goes on.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Log.h"

namespace qm {

namespace {
// The runtime that the free functions further down forward to. Most of them use it unchecked, so
// they need a live runtime.
Runtime* g_current = nullptr;
// Slack for summed rounding errors when a time is compared with its due time. Fifty steps of the
// float 0.02 add up to about 0.99999998 in double, and a call due at 1.0 must still count as due
// then.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Runtime* Runtime::Current() { return g_current; }

Runtime::Runtime(Environment& env, RuntimeOptions options)
    : env_(env), options_(options), random_(options.seed) {
  // RunFrame divides by fps, so zero or a negative rate falls back to 60.
  if (options_.fps <= 0) options_.fps = 60;
  g_current = this;
}

Runtime::~Runtime() {
  g_current = this;  // callbacks during teardown still see their runtime
  // Coroutine frames go first, while the components their locals may refer to still exist.
  for (auto& r : routines_) r->cancelled = true;
  SweepRoutines();
  // Roots only, since DestroyNow takes the whole subtree with it.
  for (auto& go : objects_)
    if (go->transform()->parent() == nullptr && !go->deleting_) DestroyNow(go.get());
  // These lists hold plain pointers into the objects, so they are emptied before the objects are
  // freed. The modules go last because DestroyNow still reports each object to them.
  components_.clear();
  for (auto& list : frameLists_) list.clear();
  objects_.clear();
  modules_.clear();
  if (g_current == this) g_current = nullptr;
}

// ---------------------------------------------------------------- scenes

void Runtime::RegisterScene(SceneDefinition def) { scenes_.push_back(std::move(def)); }

// Only notes the request; RunFrame carries it out after the frame's destroys. A second request in
// the same frame replaces the first.
void Runtime::LoadScene(int index) {
  pendingScene_ = index;
}

void Runtime::LoadScene(const std::string& name) {
  for (auto& s : scenes_)
    if (s.name == name) return LoadScene(s.index);
  Debug::LogError("Scene '" + name + "' couldn't be loaded because it is not registered");
}

// Unlike LoadScene, this deletes the old scene's objects and compacts the frame lists before it
// returns, so it belongs outside the callbacks that walk those lists.
void Runtime::LoadSceneImmediately(int index) { DoLoadScene(index); }

// The flag goes on the root, because UnloadScene looks at roots only. Keeping a child therefore
// keeps its whole tree.
void Runtime::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  Transform* root = go->transform()->root();
  root->gameObject()->dontDestroyOnLoad_ = true;
}

void Runtime::UnloadScene() {
  std::vector<GameObject*> roots;
  for (auto& go : objects_)
    if (!go->transform()->parent() && !go->dontDestroyOnLoad_ && !go->deleting_) roots.push_back(go.get());
  for (GameObject* go : roots) MarkDestroy(go);
  // Deletes now rather than at the end of the frame, so the next scene is built without the old
  // objects. The modules hear of the unload only after that.
  ProcessDestroys();
  for (size_t mi = 0; mi < modules_.size(); ++mi) modules_[mi]->SceneUnloaded();
}

void Runtime::DoLoadScene(int index) {
  const SceneDefinition* def = nullptr;
  // No early exit: if two scenes share an index, the one registered last is loaded.
  for (auto& s : scenes_)
    if (s.index == index) def = &s;
  // Checked before unloading, so an unknown index leaves the current scene as it is.
  if (!def) {
    Debug::LogError("Scene with build index " + std::to_string(index) + " couldn't be loaded");
    return;
  }
  UnloadScene();
  activeScene_ = index;
  // While the depth is above zero, new objects are queued and no Awake runs, so components wake up
  // in a complete scene.
  ++buildDepth_;
  try {
    def->build(*this);
  } catch (...) {
    // A build that throws still reaches FinishBuild: the depth stays balanced and the objects made
    // so far come alive.
    LogException("scene build", nullptr, std::current_exception());
  }
  FinishBuild();
  env_.journal.Write(JournalEffect::SceneLoad, {index});
}

// ---------------------------------------------------------------- objects

GameObject* Runtime::CreateGameObject(const std::string& name, Transform* parent) {
  auto owned = std::make_unique<GameObject>(name);
  GameObject* go = owned.get();
  go->runtime_ = this;
  objects_.push_back(std::move(owned));
  if (parent) {
    go->transform()->SetParent(parent, false);
    go->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
  }
  // Inside a build the object waits in building_ for FinishBuild. Outside one it is live at once,
  // and components added to it wake as they are added.
  if (buildDepth_ > 0) {
    building_.push_back(go);
  } else {
    go->live_ = true;
  }
  return go;
}

GameObject* Runtime::Instantiate(const ObjectTemplate& t, Vector3 position, Quaternion rotation,
                                 Transform* parent) {
  ++buildDepth_;
  GameObject* root = CreateGameObject(t.name, parent);
  try {
    if (t.build) t.build(*root);
  } catch (...) {
    LogException("template build", nullptr, std::current_exception());
  }
  // Placed after the build but before FinishBuild, so that Awake already sees the final position.
  root->transform()->SetPositionAndRotation(position, rotation);
  FinishBuild();
  return root;
}

// Same as above, but the root keeps the pose that the template gave it.
GameObject* Runtime::Instantiate(const ObjectTemplate& t, Transform* parent) {
  ++buildDepth_;
  GameObject* root = CreateGameObject(t.name, parent);
  try {
    if (t.build) t.build(*root);
  } catch (...) {
    LogException("template build", nullptr, std::current_exception());
  }
  FinishBuild();
  return root;
}

void Runtime::FinishBuild() {
  // Only the outermost build wakes objects. A scene build (depth 1) that instantiates a template
  // (depth 2) comes back here with depth 1 and returns; the scene's own call reaches 0 and wakes
  // everything.
  if (--buildDepth_ > 0) return;
  std::vector<GameObject*> built;
  // Swapped out first, because an Awake below may start a build of its own and fill building_
  // again.
  built.swap(building_);
  for (GameObject* go : built)
    if (!go->deleting_ && !go->IsDestroyRequested()) MakeLive(go);
}

// Wakes and enables the components of an object whose build is over. An inactive object becomes
// live too, but its components sleep until ActiveChanged switches them on.
void Runtime::MakeLive(GameObject* go) {
  go->live_ = true;
  if (!go->activeInHierarchy_) return;
  // Copy: Awake may add components to this very object.
  ScratchLists<Component*>::Use comps(componentScratch_);
  for (auto& c : go->components_) comps->push_back(c.get());
  for (Component* c : *comps) {
    if (c == go->transform() || c->IsDestroyRequested()) continue;
    Wake(c);
    // Looked at again after Awake, which may have switched the component or its object off.
    if (c->enabled_ && go->activeInHierarchy_) Enable(c);
  }
}

void Runtime::ComponentAdded(Component* c) {
  GameObject* go = c->gameObject();
  // Nothing is lost by returning: MakeLive or ActiveChanged wakes the component later.
  if (!go->live_ || !go->activeInHierarchy_) return;
  Wake(c);
  if (c->enabled_) Enable(c);
}

void Runtime::Wake(Component* c) {
  if (c->awoken_) return;
  // Set before the call, so Awake runs at most once even if it throws or leads back here.
  c->awoken_ = true;
  // The component remembers its place in each list, so Unlist can clear it without a search.
  c->updateSlot_ = static_cast<int>(components_.size());
  components_.push_back(c);
  const unsigned callbacks = c->qmFrameCallbacks();
  // Bit k puts the component in frame list k: 0 for FixedUpdate, 1 for Update, 2 for LateUpdate. A
  // mask of 5 lists it for FixedUpdate and LateUpdate only.
  for (int k = 0; k < 3; ++k)
    if (callbacks & (1u << k)) {
      c->frameSlots_[k] = static_cast<int>(frameLists_[k].size());
      frameLists_[k].push_back(c);
    }
  try {
    c->Awake();
  } catch (...) {
    LogException("Awake", c, std::current_exception());
  }
}

void Runtime::Enable(Component* c) {
  // enableNotified_ keeps OnEnable and OnDisable in strict pairs, however often the state is
  // reported.
  if (c->enableNotified_ || c->IsDestroyRequested()) return;
  c->enableNotified_ = true;
  try {
    c->OnEnable();
  } catch (...) {
    LogException("OnEnable", c, std::current_exception());
  }
  // A component switched off and on again before its start is listed twice; RunStarts skips the
  // second entry because started_ is set by then.
  if (!c->started_) pendingStarts_.push_back(c);
}

void Runtime::Disable(Component* c) {
  if (!c->enableNotified_) return;
  c->enableNotified_ = false;
  try {
    c->OnDisable();
  } catch (...) {
    LogException("OnDisable", c, std::current_exception());
  }
}

// Switching an object off also stops its components' coroutines, while switching off a single
// component (ComponentEnabledChanged) leaves them running. Delayed calls stay scheduled in both
// cases.
void Runtime::ActiveChanged(GameObject* go, bool nowActive) {
  ScratchLists<Component*>::Use comps(componentScratch_);
  for (auto& c : go->components_) comps->push_back(c.get());
  for (Component* c : *comps) {
    if (c == go->transform() || c->IsDestroyRequested()) continue;
    if (nowActive) {
      Wake(c);
      if (c->enabled_ && go->activeInHierarchy_) Enable(c);
    } else {
      Disable(c);
      StopRoutines(c);
    }
  }
}

void Runtime::ComponentEnabledChanged(Component* c) {
  GameObject* go = c->gameObject();
  if (!go->live_ || !go->activeInHierarchy_) return;
  if (c->enabled_) {
    Wake(c);
    Enable(c);
  } else {
    Disable(c);
  }
}

void Runtime::Destroy(Object* o, float delay) {
  if (!o || o->IsDestroyRequested()) return;
  if (delay > 0) {
    // Held through a Ref, so a target that dies earlier is simply dropped. At time 10, a delay of
    // 2 comes due at 12.
    delayedDestroys_.push_back({Ref<Object>(o), time_.time + delay});
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    MarkDestroy(go);
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    if (dynamic_cast<Transform*>(c)) {
      Debug::LogError("Destroying the transform component is not permitted");
      return;
    }
    // Marked now, which keeps it out of later callbacks in this frame; OnDisable, OnDestroy and
    // the deletion follow in ProcessDestroys.
    c->life()->destroyRequested = true;
    componentDestroyQueue_.push_back(c);
  }
}

void Runtime::MarkDestroy(GameObject* go) {
  if (go->IsDestroyRequested()) return;
  go->life()->destroyRequested = true;
  for (auto& c : go->components_) c->life()->destroyRequested = true;
  // Only the top object is queued, as DestroyNow gathers the children itself.
  destroyQueue_.push_back(go);
  // Children go with their root; mark them so paths stop finding them at once.
  ScratchLists<GameObject*>::Use stack(objectScratch_);
  for (Transform* ch : go->transform()->children()) stack->push_back(ch->gameObject());
  while (!stack->empty()) {
    GameObject* g = stack->back();
    stack->pop_back();
    g->life()->destroyRequested = true;
    for (auto& c : g->components_) c->life()->destroyRequested = true;
    for (Transform* t : g->transform()->children()) stack->push_back(t->gameObject());
  }
}

// Takes one component through its last callbacks, OnDisable before OnDestroy, and then frees it.
// Every list with a plain pointer to it must be cleared before the final erase. Cancelled calls
// may stay in the heap with the old owner pointer, since they are never run.
void Runtime::DestroyComponentNow(Component* c) {
  if (!c->life()->alive) return;
  Disable(c);
  StopRoutines(c);
  CancelInvoke(c, nullptr);
  // A component that never had Awake gets no OnDestroy either.
  if (c->awoken_) {
    try {
      c->OnDestroy();
    } catch (...) {
      LogException("OnDestroy", c, std::current_exception());
    }
  }
  for (size_t mi = 0; mi < modules_.size(); ++mi) modules_[mi]->ComponentDestroying(c);
  Unlist(c);
  std::erase(pendingStarts_, c);
  // Destroys the coroutine frames of this component while it still exists.
  SweepRoutines();
  auto& list = c->gameObject()->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
  // The list owns the component, so c is dangling after this.
  if (it != list.end()) list.erase(it);
}

void Runtime::DestroyNow(GameObject* root) {
  // An object queued on its own and again through its parent is torn down once.
  if (root->deleting_) return;
  ScratchLists<GameObject*>::Use treeList(objectScratch_);
  std::vector<GameObject*>& tree = *treeList;
  tree.push_back(root);
  // By index, as the list grows while it is walked; parents end up before their children.
  for (size_t i = 0; i < tree.size(); ++i)
    for (Transform* ch : tree[i]->transform()->children()) tree.push_back(ch->gameObject());
  for (GameObject* go : tree) {
    go->life()->destroyRequested = true;
    go->deleting_ = true;
    for (auto& c : go->components_) {
      if (c.get() == go->transform()) continue;
      Disable(c.get());
      StopRoutines(c.get());
      CancelInvoke(c.get(), nullptr);
    }
  }
  // A separate pass, so that every component in the tree has been disabled before the first
  // OnDestroy runs.
  for (GameObject* go : tree) {
    for (auto& c : go->components_) {
      if (c.get() == go->transform() || !c->awoken_) continue;
      try {
        c->OnDestroy();
      } catch (...) {
        LogException("OnDestroy", c.get(), std::current_exception());
      }
    }
  }
  SweepRoutines();
  for (GameObject* go : tree) {
    for (size_t mi = 0; mi < modules_.size(); ++mi) modules_[mi]->ObjectDestroying(go);
    for (auto& c : go->components_) {
      Unlist(c.get());
      std::erase(pendingStarts_, c.get());
    }
    std::erase(building_, go);
  }
  // Takes the root out of a parent that may live on. Links inside the tree can stay, as the whole
  // tree is deleted together.
  if (Transform* p = root->transform()->parent()) std::erase(p->children_, root->transform());
  root->transform()->parent_ = nullptr;
  root->transform()->MarkStale();
  objectsDirty_ = true;  // deleted by ProcessDestroys, together with their components
}

void Runtime::ProcessDestroys() {
  // Repeats because OnDestroy may destroy further objects or components.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // Swapped with scratch lists: both keep their capacity for the next frame.
    ScratchLists<Component*>::Use comps(componentScratch_);
    comps->swap(componentDestroyQueue_);
    for (Component* c : *comps) DestroyComponentNow(c);
    ScratchLists<GameObject*>::Use gos(objectScratch_);
    gos->swap(destroyQueue_);
    // Objects were kept alive until now; a queued child may already be gone with its parent.
    for (GameObject* go : *gos) DestroyNow(go);
  }
  // Memory is freed only after both queues are empty, so an object pointer queued twice meets the
  // deleting_ flag and not a freed object.
  if (objectsDirty_) {
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& go) { return go->deleting_; });
    objectsDirty_ = false;
  }
  if (componentsDirty_) {
    // Unlist left holes; closing them shifts later entries, so every slot number is written again.
    // [A, null, B] becomes [A, B], and B's slot goes from 2 to 1.
    std::erase(components_, nullptr);
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->updateSlot_ = static_cast<int>(i);
    for (int k = 0; k < 3; ++k) {
      std::erase(frameLists_[k], nullptr);
      for (size_t i = 0; i < frameLists_[k].size(); ++i) frameLists_[k][i]->frameSlots_[k] = static_cast<int>(i);
    }
    componentsDirty_ = false;
  }
}

// Scans in creation order and returns the first match, passing over inactive objects and those
// marked for destruction.
GameObject* Runtime::Find(const std::string& name) const {
  for (auto& go : objects_)
    if (go->name == name && go->activeInHierarchy() && !go->IsDestroyRequested()) return go.get();
  return nullptr;
}

// ---------------------------------------------------------------- frames

void Runtime::Unlist(Component* c) {
  if (c->updateSlot_ < 0) return;
  // Cleared, not erased: the slot numbers of the others stay right and a walk over the list is not
  // shifted. ProcessDestroys closes the gap.
  components_[static_cast<size_t>(c->updateSlot_)] = nullptr;
  c->updateSlot_ = -1;
  for (int k = 0; k < 3; ++k) {
    if (c->frameSlots_[k] >= 0) frameLists_[k][static_cast<size_t>(c->frameSlots_[k])] = nullptr;
    c->frameSlots_[k] = -1;
  }
  componentsDirty_ = true;
}

// Calls f for the started, enabled components of one frame list. The length is read once, so
// components that join during the walk wait for the next one, and access is by index because the
// vector may grow.
template <class F>
void Runtime::ForEachComponent(int list, F&& f) {
  std::vector<Component*>& components = frameLists_[list];
  const size_t n = components.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components[i];
    if (!c || !c->started_ || !c->enabled_ || c->IsDestroyRequested() || !c->gameObject_->activeInHierarchy_)
      continue;
    f(c);
  }
}

void Runtime::RunStarts() {
  // The size is read anew each time, so a component enabled by another's Start is started in the
  // same pass.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) {
    Component* c = pendingStarts_[i];
    if (c->started_ || !c->isActiveAndEnabled() || c->IsDestroyRequested()) continue;
    // Set before the call, so a Start that throws is not tried again.
    c->started_ = true;
    try {
      c->Start();
    } catch (...) {
      LogException("Start", c, std::current_exception());
    }
  }
  // One switched off before its start leaves too: switching it on lists it again (Enable), so
  // components that stay off (a parked car's wheels) are not looked at twice every frame.
  std::erase_if(pendingStarts_, [](Component* c) { return c->started_ || !c->enableNotified_; });
}

void Runtime::FixedSteps() {
  // Unused time carries over to later frames. With frames of 1/60 s and a step of 0.02, starting
  // from zero, the first frame runs no step and the next five run one each, which uses up the 0.1
  // s.
  time_.fixedAccumulator += time_.deltaTime;
  const float frameDelta = time_.deltaTime;
  // Holds for this one frame: a negative limit means none, zero means no steps at all. Time left
  // over by a limit stays in the accumulator.
  long long limit = fixedStepLimit_;
  fixedStepLimit_ = -1;
  while (time_.fixedAccumulator + kTimeEpsilon >= time_.fixedDeltaTime && time_.fixedDeltaTime > 0 && limit != 0) {
    if (limit > 0) --limit;
    time_.fixedAccumulator -= time_.fixedDeltaTime;
    time_.inFixedStep = true;
    // FixedUpdate reads the step length from deltaTime; the frame's own value is put back after
    // the loop.
    time_.deltaTime = time_.fixedDeltaTime;
    ForEachComponent(0, [this](Component* c) {
      try {
        c->FixedUpdate();
      } catch (...) {
        LogException("FixedUpdate", c, std::current_exception());
      }
    });
    for (size_t mi = 0; mi < modules_.size(); ++mi) modules_[mi]->FixedStep(time_.fixedDeltaTime);
    time_.fixedTime += time_.fixedDeltaTime;
    time_.inFixedStep = false;
  }
  time_.deltaTime = frameDelta;
}

void Runtime::RunFrame() {
  if (paused_) throw std::logic_error("no frames run while the application is in the background");
  g_current = this;
  inFrame_ = true;
  // Time advances by the configured rate, not by a clock.
  const float dt = 1.0f / static_cast<float>(options_.fps);
  ++time_.frameCount;
  time_.unscaledDeltaTime = dt;
  time_.unscaledTime += dt;
  // The cap comes before the scale: with a dt of 0.5, a maximum of 0.1 and a scale of 2, the frame
  // lasts 0.2. Unscaled time still moves by the full 0.5.
  time_.deltaTime = std::min(dt, time_.maximumDeltaTime) * time_.timeScale;
  time_.time += time_.deltaTime;
  input_.Snapshot();
  for (size_t mi = 0; mi < modules_.size(); ++mi) modules_[mi]->BeforeFrame();

  RunStarts();
  FixedSteps();
  // Runs again so that components enabled during the fixed steps have their Start before their
  // first Update.
  RunStarts();
  ForEachComponent(1, [this](Component* c) {
    try {
      c->Update();
    } catch (...) {
      LogException("Update", c, std::current_exception());
    }
  });
  for (size_t mi = 0; mi < modules_.size(); ++mi) modules_[mi]->AfterUpdate();
  RunInvokes();
  RunRoutines(false);
  // Goes through Destroy, so the targets are deleted by ProcessDestroys later in this same frame.
  for (auto& d : delayedDestroys_)
    if (Object* o = d.target.get(); o && time_.time + kTimeEpsilon >= d.due) Destroy(o), d.target = nullptr;
  std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.target; });
  ForEachComponent(2, [this](Component* c) {
    try {
      c->LateUpdate();
    } catch (...) {
      LogException("LateUpdate", c, std::current_exception());
    }
  });
  for (size_t mi = 0; mi < modules_.size(); ++mi) modules_[mi]->AnimatorIKPass();
  RunRoutines(true);
  for (size_t mi = 0; mi < modules_.size(); ++mi) modules_[mi]->EndOfFrame();
  ProcessDestroys();
  SweepRoutines();
  if (pendingScene_ >= 0) {
    int index = pendingScene_;
    // Cleared before loading, so a scene requested during the build is kept for the next frame.
    pendingScene_ = -1;
    DoLoadScene(index);
  }
  inFrame_ = false;
}

void Runtime::CallAnimatorIK(GameObject* go, int layer) {
  // By index: a callback may add components to the object.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (c == go->transform() || !c->started_ || !c->enabled_ || c->IsDestroyRequested()) continue;
    // Asked anew for each component, since the callback before may have switched the object off.
    if (!go->activeInHierarchy_) return;
    try {
      c->OnAnimatorIK(layer);
    } catch (...) {
      LogException("OnAnimatorIK", c, std::current_exception());
    }
  }
}

void Runtime::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  g_current = this;
  // Gathered as Refs because a callback may destroy components further down the list or wake new
  // ones.
  std::vector<Ref<Component>> live;
  for (Component* c : components_)
    if (c && c->isActiveAndEnabled()) live.emplace_back(c);
  for (auto& r : live)
    if (Component* c = r.get()) {
      try {
        c->OnApplicationPause(paused);
      } catch (...) {
        LogException("OnApplicationPause", c, std::current_exception());
      }
    }
  for (size_t mi = 0; mi < modules_.size(); ++mi) modules_[mi]->ApplicationPause(paused);
}

// Moves unscaled time only: Realtime waits come closer, while Scaled waits and delayed calls stay
// where they are.
void Runtime::AdvanceRealTime(double seconds) { time_.unscaledTime += seconds; }

void Runtime::Quit() {
  quit_ = true;
  env_.journal.Write(JournalEffect::Quit);
}

bool Runtime::Busy() const {
  for (auto& m : modules_)
    if (m->Busy()) return true;
  return false;
}

// ---------------------------------------------------------------- timed sequences

Coroutine Runtime::StartRoutine(Component* owner, Task task) {
  if (!task.valid()) return {};
  if (!owner->gameObject()->activeInHierarchy() || owner->IsDestroyRequested()) {
    Debug::LogError(std::string("Coroutine couldn't be started because the game object '") +
                    owner->gameObject()->name + "' is inactive!");
    return {};
  }
  std::unique_ptr<Routine> r;
  // Takes a finished record from SweepRoutines before allocating a new one.
  if (spareRoutines_.empty()) {
    r = std::make_unique<Routine>();
  } else {
    r = std::move(spareRoutines_.back());
    spareRoutines_.pop_back();
  }
  r->owner = owner;
  r->id = nextRoutineId_++;
  // From here the runtime owns the coroutine frame, and SweepRoutines destroys it.
  Task::Handle h = task.Release();
  // The promise points at the record, so the record's address must not change; that is why the
  // list holds unique_ptrs.
  h.promise().routine = r.get();
  r->root = h;
  r->leaf = h;
  Routine& ref = *r;
  routines_.push_back(std::move(r));
  // Runs the sequence up to its first wait before StartRoutine returns, so it may already be over
  // when the caller gets its id.
  Resume(ref);
  return {ref.id};
}

void Runtime::Resume(Routine& r) {
  Runtime* previous = g_current;
  g_current = this;
  // While this is set, SweepRoutines will not destroy the frame and RunRoutines will not resume it
  // a second time.
  r.running = true;
  r.kind = WaitKind::None;
  r.leaf.resume();
  r.running = false;
  g_current = previous;
}

void Runtime::BeginWait(Routine* r, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                        bool (*poll)(void*), void* ctx) {
  r->leaf = leaf;
  r->kind = kind;
  // RunRoutines wants a later frame than this one, so a wait of zero seconds still lasts until the
  // next frame.
  r->frame = time_.frameCount;
  r->poll = poll;
  r->pollContext = ctx;
  if (kind == WaitKind::Scaled) r->until = time_.time + seconds;
  if (kind == WaitKind::Realtime) r->until = time_.unscaledTime + seconds;
}

void Runtime::RunRoutines(bool endOfFrame) {
  // Sequences started during this pass are left for the next one.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    // Refers to the record, not to the list slot, as a resumed sequence may start others and make
    // the list reallocate.
    Routine& r = *routines_[i];
    if (r.done || r.cancelled || r.running) continue;
    bool due = false;
    if (endOfFrame) {
      // No frame check here: a wait for the end of the frame begun during Update ends in the same
      // frame.
      due = r.kind == WaitKind::EndOfFrame;
    } else if (time_.frameCount > r.frame) {
      switch (r.kind) {
        case WaitKind::NextFrame: due = true; break;
        case WaitKind::Scaled: due = time_.time + kTimeEpsilon >= r.until; break;
        case WaitKind::Realtime: due = time_.unscaledTime + kTimeEpsilon >= r.until; break;
        case WaitKind::Poll: due = r.poll(r.pollContext); break;
        default: break;
      }
    }
    if (due) Resume(r);
  }
  SweepRoutines();
}

// Ended sequences go; their records are kept for the sequences started next.
void Runtime::SweepRoutines() {
  size_t kept = 0;
  for (size_t i = 0; i < routines_.size(); ++i) {
    std::unique_ptr<Routine>& r = routines_[i];
    // A running sequence is kept even when cancelled, because a coroutine must not be destroyed
    // while it executes. A later sweep takes it.
    if (r->running || !(r->done || r->cancelled)) {
      if (kept != i) routines_[kept] = std::move(r);
      ++kept;
      continue;
    }
    r->root.destroy();
    *r = Routine{};
    spareRoutines_.push_back(std::move(r));
  }
  routines_.resize(kept);
}

void Runtime::StopRoutines(Component* owner) {
  // Only marks them, so a sequence may stop itself or its owner's others from within.
  for (auto& r : routines_)
    if (r->owner == owner) r->cancelled = true;
}

void Runtime::StopRoutine(Component* owner, unsigned id) {
  for (auto& r : routines_)
    if (r->owner == owner && r->id == id) r->cancelled = true;
}

size_t Runtime::routineCount() const {
  return std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->done && !r->cancelled; });
}

void BeginWait(Routine* r, std::coroutine_handle<> leaf, WaitKind kind, double seconds, bool (*poll)(void*),
               void* ctx) {
  // Reaches the right runtime because Resume makes its own the current one while a sequence runs.
  Runtime::Current()->BeginWait(r, leaf, kind, seconds, poll, ctx);
}

void ReportCoroutineException(Routine* r, std::exception_ptr e) {
  if (Runtime* rt = Runtime::Current()) rt->LogException("timed sequence", r ? r->owner : nullptr, e);
}

// ---------------------------------------------------------------- delayed calls

namespace {
// The heap's top is the call due first; among equal times, the one scheduled first.
bool DueLater(const auto& a, const auto& b) { return a.due > b.due || (a.due == b.due && a.seq > b.seq); }
}  // namespace

void Runtime::ScheduleInvoke(Component* owner, const MethodDesc& call, float delay) {
  // Negative delays count as zero. The sequence number preserves the order of scheduling.
  Invocation inv{time_.time + std::max(0.0f, delay), nextInvokeSeq_++, owner, call, false};
  ++owner->pendingInvokes_;
  if (runningInvokes_) {
    invokeIncoming_.push_back(inv);  // runs from the next frame on, even with no delay
  } else {
    PushInvocation(inv);
  }
}

void Runtime::PushInvocation(const Invocation& inv) {
  invokeHeap_.push_back(inv);
  std::push_heap(invokeHeap_.begin(), invokeHeap_.end(), DueLater<Invocation, Invocation>);
}

void Runtime::CancelInvoke(Component* owner, const MemberFn* method) {
  // The owner's count spares a search through all three lists when nothing is pending.
  if (owner->pendingInvokes_ == 0) return;
  auto cancel = [&](std::vector<Invocation>& list, bool inHeap) {
    for (Invocation& inv : list) {
      if (inv.cancelled || inv.owner != owner || (method && !(inv.call.fn == *method))) continue;
      // Marking leaves the heap order intact. The batch is searched too, so one due call can
      // cancel another that was to run after it in the same frame.
      inv.cancelled = true;
      --owner->pendingInvokes_;
      cancelledInHeap_ += inHeap;
    }
  };
  cancel(invokeHeap_, true);
  cancel(invokeBatch_, false);
  cancel(invokeIncoming_, false);
}

bool Runtime::IsInvoking(const Component* owner, const MemberFn& method) const {
  if (owner->pendingInvokes_ == 0) return false;
  auto pending = [&](const std::vector<Invocation>& list) {
    return std::any_of(list.begin(), list.end(), [&](const Invocation& inv) {
      return !inv.cancelled && inv.owner == owner && inv.call.fn == method;
    });
  };
  return pending(invokeHeap_) || pending(invokeBatch_) || pending(invokeIncoming_);
}

size_t Runtime::pendingInvokeCount() const {
  auto live = [](const std::vector<Invocation>& list) {
    return std::count_if(list.begin(), list.end(), [](const Invocation& inv) { return !inv.cancelled; });
  };
  return static_cast<size_t>(live(invokeHeap_) + live(invokeBatch_) + live(invokeIncoming_));
}

void Runtime::RunInvokes() {
  // Take every call that is due now, then run them in the order they were scheduled. A call may
  // cancel others, schedule more (they wait for the next frame) or destroy its own component.
  while (!invokeHeap_.empty() && time_.time + kTimeEpsilon >= invokeHeap_.front().due) {
    std::pop_heap(invokeHeap_.begin(), invokeHeap_.end(), DueLater<Invocation, Invocation>);
    if (invokeHeap_.back().cancelled) --cancelledInHeap_;
    else invokeBatch_.push_back(invokeHeap_.back());
    invokeHeap_.pop_back();
  }
  // The heap gives them up by due time. If A was scheduled first for 0.015 and B second for 0.005,
  // and one frame covers both, A still runs first.
  std::sort(invokeBatch_.begin(), invokeBatch_.end(), [](const Invocation& a, const Invocation& b) { return a.seq < b.seq; });
  // Sends new calls to invokeIncoming_, so the batch does not grow while inv refers into it.
  runningInvokes_ = true;
  for (size_t i = 0; i < invokeBatch_.size(); ++i) {
    Invocation& inv = invokeBatch_[i];
    if (inv.cancelled) continue;
    // Marked before the call, so the method no longer counts itself as pending and can schedule
    // itself again, and a cancel from inside does not lower the count twice.
    inv.cancelled = true;
    --inv.owner->pendingInvokes_;
    try {
      inv.call.call(inv.owner, inv.call.fn, CallArgs{});
    } catch (...) {
      LogException(inv.call.name ? inv.call.name : "a delayed call", inv.owner, std::current_exception());
    }
  }
  runningInvokes_ = false;
  invokeBatch_.clear();
  for (const Invocation& inv : invokeIncoming_)
    if (!inv.cancelled) PushInvocation(inv);
  invokeIncoming_.clear();
  CompactInvocations();
}

// Cancelled calls stay in the heap until they come up; drop them once they are most of it.
void Runtime::CompactInvocations() {
  // Rebuilding has to pay off: with 200 entries, 80 cancelled ones stay, while 100 are dropped.
  if (cancelledInHeap_ < 64 || cancelledInHeap_ * 2 < invokeHeap_.size()) return;
  std::erase_if(invokeHeap_, [](const Invocation& inv) { return inv.cancelled; });
  std::make_heap(invokeHeap_.begin(), invokeHeap_.end(), DueLater<Invocation, Invocation>);
  cancelledInHeap_ = 0;
}

bool Runtime::CallEntryPoint(Component* c, std::string_view method, std::span<const std::string> args,
                             std::string* error) {
  std::string why;
  try {
    // True means that the method was found and called, even if it threw. False is left for an
    // unknown name or unfit arguments, with the reason given to error or, without one, to the log.
    if (c->descriptor().CallByName(c, method, CallArgs{args, &resolver})) return true;
    why = std::string(c->TypeName()) + " has no entry point " + std::string(method);
  } catch (const BadArguments& b) {
    why = std::string(c->TypeName()) + "." + std::string(method) + ": " + b.why;
  } catch (...) {
    LogException(std::string(method).c_str(), c, std::current_exception());
    return true;  // it ran; the failure is in the log
  }
  if (error) *error = why;
  else Debug::LogError(why);
  return false;
}

void Runtime::LogException(const char* where, const Component* c, std::exception_ptr e) {
  std::string what = "unknown exception";
  try {
    // Rethrowing is how the message is got out of an exception_ptr; e must not be null. What is
    // not a std::exception keeps the general text.
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    what = ex.what();
  } catch (...) {
  }
  std::string who = c ? std::string(c->TypeName()) + " on " + c->gameObject()->name : "runtime";
  env_.log.Write(LogLevel::Error, "Exception in " + std::string(where) + " of " + who + ": " + what);
}

// ---------------------------------------------------------------- shorthands

GameObject* Instantiate(const ObjectTemplate& t, Vector3 position, Quaternion rotation) {
  return Runtime::Current()->Instantiate(t, position, rotation);
}
GameObject* Instantiate(const ObjectTemplate& t, Transform* parent) { return Runtime::Current()->Instantiate(t, parent); }
void Destroy(Object* o, float delay) { Runtime::Current()->Destroy(o, delay); }

void DontDestroyOnLoad(GameObject* go) { Runtime::Current()->DontDestroyOnLoad(go); }

namespace SceneManager {
// The old scene stays in place for the rest of the frame, so code after this call still works on
// it.
void LoadScene(int index) { Runtime::Current()->LoadScene(index); }
void LoadScene(const std::string& name) { Runtime::Current()->LoadScene(name); }
int activeSceneIndex() { return Runtime::Current()->activeSceneIndex(); }
}  // namespace SceneManager

}  // namespace qm
