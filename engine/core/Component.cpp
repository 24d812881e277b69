/*
 * Connects a component to its object, its type descriptor and the Runtime. A descriptor is built
 * once per dynamic type, from the first instance that asks or from a detached sample, then found
 * by type or by name. Timed sequences and delayed calls are kept by the current Runtime; a delayed
 * call given by name is first resolved through the descriptor to a member function.
 */
#include "engine/core/Component.h"

#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace qm {

Component::~Component() = default;

// This and the two accessors below follow gameObject_ unchecked, so they must not be called on a
// detached component, whose gameObject_ is null.
Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }

// The flag changes before the runtime is told, so whatever it calls in response already sees the
// new state. Setting the current value again notifies nobody.
void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (gameObject_->runtime_) gameObject_->runtime_->ComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

namespace {
// One descriptor per dynamic type, for the whole program; reflection runs on the main thread only.
std::unordered_map<std::type_index, std::unique_ptr<TypeDescriptor>>& ByType() {
  static std::unordered_map<std::type_index, std::unique_ptr<TypeDescriptor>> byType;
  return byType;
}
std::unordered_map<std::string, const TypeDescriptor*>& ByName() {
  static std::unordered_map<std::string, const TypeDescriptor*> byName;
  return byName;
}

// Every component type of the program, registered by QM_COMPONENT before main runs.
struct ComponentType {
  const char* name;
  const std::type_info* type;
  std::unique_ptr<Component> (*make)();
};
std::vector<ComponentType>& Registered() {
  // A function-local static is constructed on the first call, so types can register during static
  // initialisation whatever order the source files are initialised in.
  static std::vector<ComponentType> types;
  return types;
}

// The descriptor of the dynamic type of `c`, built from `c` when it is the first of its type.
const TypeDescriptor& DescriptorOf(const Component& c) {
  // References to unordered_map values survive rehashing, so the slot stays valid even if other
  // types are added meanwhile.
  auto& slot = ByType()[std::type_index(typeid(c))];
  if (!slot) {
    auto* self = const_cast<Component*>(&c);
    // The dynamic_cast to void pointer yields the start of the complete object, which can differ
    // from the address of its Component part.
    slot = std::make_unique<TypeDescriptor>(
        c.TypeName(), static_cast<void*>(self), dynamic_cast<const void*>(&c), c.qmObjectSize(),
        [](void* p, Reflector& r) { static_cast<Component*>(p)->ReflectType(r); },
        [](void* p, Reflector& r) { static_cast<Component*>(p)->ReflectDynamic(r); });
    // emplace keeps an existing entry: a subclass that does not name itself shares its parent's
    // name, and the name keeps finding whichever was described first.
    ByName().emplace(c.TypeName(), slot.get());
  }
  return *slot;
}
}  // namespace

bool detail::RegisterComponentType(const char* name, const std::type_info& type, std::unique_ptr<Component> (*make)()) {
  Registered().push_back({name, &type, make});
  return true;
}

// Static types win over component types of the same name, and descriptors already built win over
// making a sample.
const TypeDescriptor* FindTypeDescriptor(std::string_view typeName) {
  if (const TypeDescriptor* t = FindStaticType(typeName)) return t;
  if (auto it = ByName().find(std::string(typeName)); it != ByName().end()) return it->second;
  // No component of the type has been described yet: a detached sample describes it, and goes.
  for (const ComponentType& t : Registered()) {
    if (typeName != t.name || !t.make) continue;
    std::unique_ptr<Component> sample = t.make();
    // The descriptor belongs to the ByType map, so the returned pointer stays valid after the
    // sample is destroyed here.
    return &DescriptorOf(*sample);
  }
  return nullptr;
}

// Must not be called from a constructor: typeid would give the class under construction, and its
// descriptor would stay cached for the finished object.
const TypeDescriptor& Component::descriptor() const {
  if (!descriptor_) descriptor_ = &DescriptorOf(*this);
  return *descriptor_;
}

Coroutine Component::StartCoroutine(Task task) { return Runtime::Current()->StartRoutine(this, std::move(task)); }
void Component::StopCoroutine(Coroutine c) { Runtime::Current()->StopRoutine(this, c.id); }
void Component::StopAllCoroutines() { Runtime::Current()->StopRoutines(this); }

// ---------------------------------------------------------------- delayed calls

void Component::Invoke(std::string_view method, float delay) {
  const TypeDescriptor& type = descriptor();
  const TypeDescriptor::MethodEntry* m = type.FindMethod(method);
  if (!m) {
    Debug::LogError(std::string(TypeName()) + " has no entry point " + std::string(method) + " to call later");
    return;
  }
  if (type.Arity(*m) != 0) {
    Debug::LogError(std::string(TypeName()) + "." + std::string(method) + " takes arguments; a delayed call passes none");
    return;
  }
  if (!type.Callable(*m)) {
    Debug::LogError(std::string(TypeName()) + "." + std::string(method) + " belongs to another object and cannot be called later");
    return;
  }
  // The name is dropped here; only the resolved call is scheduled, as in the member function
  // overload.
  ScheduleInvoke(type.Desc(*m), delay);
}

void Component::CancelInvoke(std::string_view method) {
  // With nothing pending, the name lookup and a possible first build of the descriptor are
  // skipped. An unknown name is ignored silently here, while Invoke logs it.
  if (pendingInvokes_ == 0) return;
  const TypeDescriptor& type = descriptor();
  if (const TypeDescriptor::MethodEntry* m = type.FindMethod(method); m && type.Callable(*m))
    CancelInvoke(type.Desc(*m).fn);
}

bool Component::IsInvoking(std::string_view method) const {
  if (pendingInvokes_ == 0) return false;
  const TypeDescriptor& type = descriptor();
  const TypeDescriptor::MethodEntry* m = type.FindMethod(method);
  return m && type.Callable(*m) && IsInvoking(type.Desc(*m).fn);
}

void Component::CancelInvoke() { Runtime::Current()->CancelInvoke(this, nullptr); }
void Component::ScheduleInvoke(const MethodDesc& call, float delay) { Runtime::Current()->ScheduleInvoke(this, call, delay); }
void Component::CancelInvoke(const MemberFn& fn) { Runtime::Current()->CancelInvoke(this, &fn); }
bool Component::IsInvoking(const MemberFn& fn) const { return Runtime::Current()->IsInvoking(this, fn); }

}  // namespace qm
