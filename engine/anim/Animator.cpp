/*
 * Keeps named animation parameters, sends timed events when a trigger is set, and opens a window
 * each frame in which scripts may set inverse-kinematics targets. Each enabled animator is listed
 * in its runtime's AnimationModule, which drives the rest through raw pointers. Setting a trigger
 * turns matching clip events into pending entries with a due time, and the module's AfterUpdate
 * fires those that have fallen due by calling entry points on the same object. The module's IK
 * pass resets an animator's weights, then calls the object's IK entry point; the IK setters take
 * effect only inside that window. Disabling an animator removes it from the module and drops its
 * pending events.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace qm {

namespace {

const char* KindName(AnimatorControllerParameterType t) {
  switch (t) {
    case AnimatorControllerParameterType::Float: return "Float";
    case AnimatorControllerParameterType::Int: return "Int";
    case AnimatorControllerParameterType::Bool: return "Bool";
    case AnimatorControllerParameterType::Trigger: return "Trigger";
  }
  return "?";
}

// The animators of one runtime that are enabled, in the order they were enabled; the IK pass walks
// them instead of every component of the scene.
class AnimationModule final : public RuntimeModule {
 public:
  explicit AnimationModule(Runtime& rt) : rt_(rt) {}

  // An animator disabled and enabled again goes to the end: with B toggled, A, B, C becomes A,
  // empty, C, B until the next sweep. The search keeps one animator from being called twice in a
  // pass.
  void Add(Animator* a) {
    if (std::find(animators_.begin(), animators_.end(), a) == animators_.end()) animators_.push_back(a);
  }
  // The slot is emptied, not erased: the pass may be walking the list.
  void Remove(Animator* a) {
    for (auto& slot : animators_)
      if (slot == a) slot = nullptr, holes_ = true;
    for (auto& slot : eventful_)
      if (slot == a) slot = nullptr;
  }

  // Animators with events still to come; the animation update looks at these only.
  void Expecting(Animator* a) {
    if (std::find(eventful_.begin(), eventful_.end(), a) == eventful_.end()) eventful_.push_back(a);
  }

  // The loop goes by index and reads the size anew each round, because a fired event may set a
  // trigger on another animator and so append to the list. An animator appended this way is still
  // looked at in the same update.
  void AfterUpdate() override {
    const double now = rt_.time().time;
    for (size_t i = 0; i < eventful_.size(); ++i)
      if (Animator* a = eventful_[i]) a->FireDueEvents(now);
    // Also sweeps the slots that Remove emptied, so this list needs no flag like holes_.
    std::erase_if(eventful_, [](Animator* a) { return !a || a->pendingEventCount() == 0; });
  }

  void AnimatorIKPass() override {
    // The count is taken once, so an animator enabled by a callback during the pass gets its first
    // IK call in the next one.
    const size_t n = animators_.size();
    for (size_t i = 0; i < n; ++i) {
      Animator* a = animators_[i];
      if (!a || !a->ikPass || !a->isActiveAndEnabled() || a->IsDestroyRequested()) continue;
      a->BeginIKPass();
      rt_.CallAnimatorIK(a->gameObject(), 0);
      // The callback may have disabled or destroyed the animator. Remove has then emptied the
      // slot, and the pointer must not be used again.
      if (animators_[i] == a) a->EndIKPass();
    }
    // Erasing waits until the walk is over, as it shifts the indices.
    if (holes_) std::erase(animators_, nullptr), holes_ = false;
  }

  // The module does not own the animators, so both destroy hooks must drop the pointers before
  // they dangle.
  void ComponentDestroying(Component* c) override {
    if (auto* a = dynamic_cast<Animator*>(c)) Remove(a);
  }
  void ObjectDestroying(GameObject* go) override {
    for (auto& c : go->components())
      if (auto* a = dynamic_cast<Animator*>(c.get())) Remove(a);
  }

 private:
  Runtime& rt_;
  std::vector<Animator*> animators_;
  std::vector<Animator*> eventful_;
  bool holes_ = false;
};

}  // namespace

// ---------------------------------------------------------------- parameters

const Animator::Parameter* Animator::Find(std::string_view name) const {
  for (const Parameter& p : parameters_)
    if (p.name == name) return &p;
  return nullptr;
}

// A second declaration changes nothing: the first one's type and value stay.
void Animator::AddParameter(const std::string& name, AnimatorControllerParameterType type) {
  if (Find(name)) {
    Debug::LogWarning("Animator on " + gameObject()->name + " already has a parameter '" + name + "'");
    return;
  }
  parameters_.push_back(Parameter{name, type});
}

// Setters come through here, so a parameter that was never added is created by its first use, with
// the type of that setter. A name already in use with another type gives null, and the setter then
// does nothing.
Animator::Parameter* Animator::Use(std::string_view name, AnimatorControllerParameterType type) {
  if (auto* p = const_cast<Parameter*>(Find(name))) {
    if (p->type == type) return p;
    Debug::LogWarning("Animator on " + gameObject()->name + ": parameter '" + std::string(name) + "' is a " +
                      KindName(p->type) + ", not a " + KindName(type));
    return nullptr;
  }
  parameters_.push_back(Parameter{std::string(name), type});
  return &parameters_.back();
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Parameter* p = Use(name, AnimatorControllerParameterType::Float)) p->floatValue = value;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (Parameter* p = Use(name, AnimatorControllerParameterType::Int)) p->intValue = value;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Parameter* p = Use(name, AnimatorControllerParameterType::Bool)) p->boolValue = value;
}

// boolValue stays set until ResetTrigger, while triggerCount goes up with each call, even if the
// trigger was already set.
void Animator::SetTrigger(std::string_view name) {
  Parameter* p = Use(name, AnimatorControllerParameterType::Trigger);
  if (!p) return;
  p->boolValue = true, ++p->triggerCount;
  QueueEvents(name);
}

// Neither lowers triggerCount nor withdraws events that the trigger has already queued.
void Animator::ResetTrigger(std::string_view name) {
  if (Parameter* p = Use(name, AnimatorControllerParameterType::Trigger)) p->boolValue = false;
}

// The getters neither create a parameter nor check its type. Each type has its own field, so
// reading an Int parameter as a float does not convert its value.
float Animator::GetFloat(std::string_view name) const {
  const Parameter* p = Find(name);
  return p ? p->floatValue : 0.0f;
}

int Animator::GetInteger(std::string_view name) const {
  const Parameter* p = Find(name);
  return p ? p->intValue : 0;
}

bool Animator::GetBool(std::string_view name) const {
  const Parameter* p = Find(name);
  return p && p->boolValue;
}

int Animator::GetTriggerCount(std::string_view name) const {
  const Parameter* p = Find(name);
  return p ? p->triggerCount : 0;
}

// ---------------------------------------------------------------- animation events

void Animator::AddTriggerEvent(const std::string& trigger, float time, const std::string& function) {
  // Pending events refer to these entries by index, so entries must not be removed or reordered
  // while any event is pending.
  events_.push_back(ClipEvent{trigger, std::max(0.0f, time), function});
}

void Animator::QueueEvents(std::string_view trigger) {
  // A trigger set on a disabled animator is still recorded and counted, but its events are not
  // made up for later.
  if (events_.empty() || !isActiveAndEnabled()) return;
  const double now = Runtime::Current()->time().time;
  for (size_t i = 0; i < events_.size(); ++i) {
    if (events_[i].trigger != trigger) continue;
    if (pendingCount_ == kMaxPendingEvents) {
      if (!warnedEventsFull_) {
        warnedEventsFull_ = true;
        Debug::LogWarning("Animator on ", gameObject()->name, ": more than ", kMaxPendingEvents,
                          " animation events at once; the newest are dropped");
      }
      return;
    }
    // The speed counts at the moment of queueing: at time 10 an event 0.5 s into the clip is due
    // at 10.25 with speed 2, and later speed changes do not move it. With speed zero or below it
    // never falls due and holds its slot until the animator is disabled.
    const double due = speed > 0 ? now + events_[i].time / speed : std::numeric_limits<double>::infinity();
    pending_[static_cast<size_t>(pendingCount_++)] = PendingEvent{static_cast<int>(i), due};
  }
  if (pendingCount_ > 0) Runtime::Current()->GetModule<AnimationModule>().Expecting(this);
}

void Animator::FireDueEvents(double now) {
  // In the order they fall due; an event's function may set triggers that queue more.
  for (;;) {
    // Picks the earliest due entry; the strict comparison leaves ties in queue order. With due
    // times 10.2, 10.1 and 10.1 at time 10.2, the second goes first, then the third, then the
    // first. The small tolerance lets an event fire in its frame when rounding put its due time
    // just above the clock.
    int best = -1;
    for (int i = 0; i < pendingCount_; ++i)
      if (now + 1e-6 >= pending_[static_cast<size_t>(i)].due &&
          (best < 0 || pending_[static_cast<size_t>(i)].due < pending_[static_cast<size_t>(best)].due))
        best = i;
    if (best < 0 || !isActiveAndEnabled()) return;
    const int event = pending_[static_cast<size_t>(best)].event;
    // The entry is taken out before its function runs, since that function may queue more events
    // or disable the animator, which sets the count to zero. Shifting keeps the rest in queue
    // order, and the search then starts afresh.
    for (int i = best; i + 1 < pendingCount_; ++i) pending_[static_cast<size_t>(i)] = pending_[static_cast<size_t>(i + 1)];
    --pendingCount_;
    SendEvent(events_[static_cast<size_t>(event)].function);
  }
}

// Like a clip's event: every component of the object that has the entry point gets the call.
void Animator::SendEvent(const std::string& function) {
  Runtime& rt = *Runtime::Current();
  GameObject* go = gameObject();
  bool received = false;
  // Goes by index with the size read each round, as a called function may add components to the
  // object.
  for (size_t i = 0; i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (c == this || c->IsDestroyRequested()) continue;
    if (!c->descriptor().FindMethod(function)) continue;
    received = true;
    rt.CallEntryPoint(c, function, {});
  }
  if (!received) Debug::LogWarning("Animator on ", go->name, ": animation event ", function, " has no receiver");
}

// ---------------------------------------------------------------- inverse kinematics

bool Animator::CheckIKPass(const char* what) {
  // Outside the pass the value is dropped, with one warning per animator however often it happens.
  if (inIKPass_) return true;
  if (!warnedOutsidePass_) {
    warnedOutsidePass_ = true;
    Debug::LogWarning(std::string("Animator on ") + gameObject()->name + ": " + what +
                      " is only possible during OnAnimatorIK");
  }
  return false;
}

void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 position) {
  if (CheckIKPass("SetIKPosition")) ikPosition_.v[Slot(goal)] = position;
}

void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion rotation) {
  if (CheckIKPass("SetIKRotation")) ikRotation_.v[Slot(goal)] = rotation.normalized();
}

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
  if (CheckIKPass("SetIKPositionWeight")) ikWeight_.v[Slot(goal)] = Mathf::Clamp01(weight);
}

void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
  if (CheckIKPass("SetIKRotationWeight")) ikRotationWeight_.v[Slot(goal)] = Mathf::Clamp01(weight);
}

// Weights start from zero in each pass, so a script must set them every frame to keep a goal in
// effect. Target positions and rotations are left as they were.
void Animator::BeginIKPass() {
  inIKPass_ = true;
  ikWeight_.v.fill(0.0f);
  ikRotationWeight_.v.fill(0.0f);
}

// ---------------------------------------------------------------- lifecycle and inspection

void Animator::OnEnable() { Runtime::Current()->GetModule<AnimationModule>().Add(this); }

void Animator::OnDisable() {
  // When a callback disables its own animator, the module skips EndIKPass, so the window has to be
  // closed here.
  inIKPass_ = false;
  pendingCount_ = 0;
  if (auto* m = Runtime::Current()->FindModule<AnimationModule>()) m->Remove(this);
}

void Animator::Reflect(Reflector& r) {
  QM_FIELDS(r, speed, applyRootMotion, ikPass);
  r.ReadOnly("IKPosition", ikPosition_);
  r.ReadOnly("IKRotation", ikRotation_);
  r.ReadOnly("IKWeight", ikWeight_);
  r.ReadOnly("IKRotationWeight", ikRotationWeight_);
}

// Parameters by their literal names: every animator has its own.
void Animator::ReflectDynamic(Reflector& r) {
  for (Parameter& p : parameters_) {
    switch (p.type) {
      case AnimatorControllerParameterType::Float: r.Field(p.name.c_str(), p.floatValue); break;
      case AnimatorControllerParameterType::Int: r.Field(p.name.c_str(), p.intValue); break;
      case AnimatorControllerParameterType::Bool: r.Field(p.name.c_str(), p.boolValue); break;
      // Shown as a read-only count, because only SetTrigger queues the events that belong to a
      // trigger.
      case AnimatorControllerParameterType::Trigger: r.ReadOnly(p.name.c_str(), p.triggerCount); break;
    }
  }
}

}  // namespace qm
