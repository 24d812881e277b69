// Inspectable fields and entry points by name. A component declares its data model once, in
// Reflect(), naming every field and entry point by its identifier:
//
//   void MyGameManager::Reflect(Reflector& r) {
//     QM_FIELDS(r, MyGangsta, TPSCamera, Dist);          // read and written by name
//     QM_READONLY(r, CurrentVehicle, isGrounded);        // members or getters, never written by name
//     QM_PROPERTIES(r, (mass, SetMass));                 // read through the getter, written through the setter
//     QM_STATICS(r, Instance);                           // static members, read through the type too
//     QM_METHODS(r, Next, Previous, UnlockCar);          // entry points
//   }
//
// QM_FIELD_NAMED / QM_READONLY_NAMED give a field whose data-model name is not its identifier,
// QM_ENUM names the values of an enumeration, and QM_STATIC_PROPERTIES / QM_STATIC_GETTERS describe
// values of no object (the engine's Time, registered with RegisterStaticType).
//
// From that declaration the runtime builds one descriptor per type, on first use; button bindings,
// delayed calls, the scenario runner and dumps share it. A lookup by name is a binary search of the
// type's table, and an entry point is a plain function thunk over the member function.
//
// The explicit forms r.Field("Name", member), r.ReadOnly("Name", value) and
// r.Method("Name", this, &C::Name) keep working. A value they name that lives outside the object (a
// local computed in Reflect, a heap sub-object) is found by running Reflect() again, which is slow.
//
// A class that other components derive from marks itself QM_BASE(Class, Parent): its fields and
// entry points then belong to every subclass, whatever the subclass's own Reflect() does.
// Declarations must not depend on the object's state: the first object of a type describes them all.
// Fields that differ from object to object (an animator's parameters) belong in ReflectDynamic().
#pragma once
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/EnumNames.h"
#include "engine/core/NumberText.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"

namespace qm {

class GameObject;
class Component;
class Reflector;
class TypeDescriptor;
struct AudioClip;
struct Texture;

enum class FieldKind { Int, Float, Double, Bool, String, Vector2, Vector3, Quaternion, Color, Enum, Object, List, Record, Asset };

// A non-owning reference to a callable, for callbacks that run before the call returns. Never
// allocates.
template <class Sig>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, A...>)
  FunctionRef(F&& f)  // NOLINT: converts like a function parameter
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...); }) {}
  R operator()(A... a) const { return call_(object_, std::forward<A>(a)...); }

 private:
  void* object_;
  R (*call_)(void*, A...);
};

// A type-erased view of one field; cheap to copy (no allocation).
struct FieldHandle {
  FieldKind kind = FieldKind::Int;
  void* ptr = nullptr;  // the value; for a record, the record (null for a null record pointer)
  // Object references: read the target (null when gone), write from an object (false if unsuitable).
  Object* (*getObject)(void*) = nullptr;
  bool (*setObject)(void*, GameObject*) = nullptr;
  // Enums: read and write as an integer; named enums also by their value names.
  int (*getEnum)(void*) = nullptr;
  void (*setEnum)(void*, int) = nullptr;
  std::span<const EnumName> enumNames;
  // Lists. `assign` replaces the whole list: it hands `fill` a scratch list of `n` default entries
  // and keeps it when `fill` answers true (null for lists of entries that cannot be made empty).
  size_t (*count)(void*) = nullptr;
  FieldHandle (*at)(void*, size_t) = nullptr;
  bool (*assign)(void* list, size_t n, FunctionRef<bool(const FieldHandle& scratch)> fill) = nullptr;
  // Records: the descriptor of the record's type.
  const TypeDescriptor* (*record)(void*) = nullptr;
  // Assets (clips, textures): their name, or empty; clips are also written by name (false when no
  // clip has that name).
  const std::string* (*assetName)(void*) = nullptr;
  bool (*setAsset)(void*, const std::string& name) = nullptr;
  const char* assetKind = "asset";
  // A property: `ptr` (or what lies below it) is a copy of its value, and a write to it is finished
  // by handing the copy to the setter.
  void (*commit)(void* owner, void* value) = nullptr;
  void* commitOwner = nullptr;
  void* commitValue = nullptr;
  bool readOnly = false;

  // Finishes a write through a property's setter (nothing for a plain field).
  void Commit() const {
    if (commit) commit(commitOwner, commitValue);
  }
  // The handle of an entry or member of this value: read-only if this is, committed with it.
  FieldHandle Below(FieldHandle child) const {
    child.readOnly = child.readOnly || readOnly;
    if (commit) child.commit = commit, child.commitOwner = commitOwner, child.commitValue = commitValue;
    return child;
  }
};

using FieldUse = FunctionRef<void(const FieldHandle&)>;

// Resolves an argument text that names an object (a path) for entry points taking objects.
using ObjectResolver = std::function<GameObject*(const std::string&)>;

struct CallArgs {
  std::span<const std::string> args;
  const ObjectResolver* resolve = nullptr;
};

// Raised by an entry point's argument parsing when the texts do not fit its parameters.
struct BadArguments {
  std::string why;
};

// A member function pointer kept as bytes, so that thunks can be shared by signature and delayed
// calls compared without knowing the class.
struct MemberFn {
  alignas(void*) unsigned char bytes[2 * sizeof(void*)] = {};
  template <class F>
  static MemberFn Of(F fn) {
    static_assert(sizeof(F) <= sizeof(bytes), "member function pointer too large");
    MemberFn m;
    std::memcpy(m.bytes, &fn, sizeof fn);
    return m;
  }
  template <class F>
  F As() const {
    F fn;
    std::memcpy(&fn, bytes, sizeof fn);
    return fn;
  }
  bool operator==(const MemberFn& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }
};

// One field as a declaration hands it over: how to reach it from the object that declares it.
struct FieldDesc {
  const char* name = nullptr;
  // Hands the field of `owner` to `use`; a property's value lives only while `use` runs.
  void (*visit)(void* owner, FieldUse use) = nullptr;
  bool isStatic = false;
};

// One entry point: arguments are parsed from texts. `call` throws BadArguments when they do not fit;
// `check` parses them the same way and calls nothing. Entry points of one name with different
// parameter lists (`signature`) are overloads of each other.
struct MethodDesc {
  const char* name = nullptr;
  size_t arity = 0;
  void (*call)(void* owner, const MemberFn& fn, const CallArgs& args) = nullptr;
  MemberFn fn;
  void (*check)(const CallArgs& args) = nullptr;
  const std::type_info* signature = nullptr;
};

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using type = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using type = T; };
template <class T>
concept Reflectable = requires(T& t, Reflector& r) { t.Reflect(r); };

GameObject* GameObjectOf(Object* o);
Component* FindComponentOfType(GameObject* go, const std::type_info& type);

// Parsing helpers shared with the scenario runner (numbers as ParseNumber reads them).
bool ParseInt(const std::string& s, long long& out);
bool ParseFloat(const std::string& s, double& out);
bool ParseBool(const std::string& s, bool& out);
bool ParseVector3(const std::string& s, Vector3& out);  // "x,y,z"
bool ParseVector2(const std::string& s, Vector2& out);  // "x,y"
const AudioClip* FindClipByName(const std::string& name);
// A texture that a live component holds under that name (see TextureSource); false for none.
bool FindTextureByName(const std::string& name, std::shared_ptr<const Texture>& out);

namespace detail {

template <class M> struct MemberOf;
template <class T, class C> struct MemberOf<T C::*> { using Class = C; using Type = T; };

// An out parameter (a non-const reference) is filled by the entry point and takes no argument text.
template <class A>
inline constexpr bool IsOutParam = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

// The class whose Reflect() T uses (T itself, or the base that declares it).
template <class F> struct FnClass;
#define QM_DETAIL_FN_CLASS(QUALS)                                                      \
  template <class R, class C, class... A> struct FnClass<R (C::*)(A...) QUALS> {       \
    using Class = C;                                                                   \
    using Params = std::tuple<A...>;                                                   \
    using Signature = void(A...);                                                      \
    using Args = std::tuple<std::decay_t<A>...>;                                       \
    static constexpr size_t arity = sizeof...(A);                                      \
    static constexpr size_t inputs = (size_t{0} + ... + (IsOutParam<A> ? 0 : 1));      \
    /* the argument text of parameter i: the number of parameters before it that take one */ \
    static constexpr size_t TextIndex(size_t i) {                                      \
      constexpr bool out[] = {IsOutParam<A>..., false};                                \
      size_t n = 0;                                                                    \
      for (size_t k = 0; k < i; ++k) n += out[k] ? 0 : 1;                              \
      return n;                                                                        \
    }                                                                                  \
  };
QM_DETAIL_FN_CLASS()
QM_DETAIL_FN_CLASS(const)
QM_DETAIL_FN_CLASS(noexcept)
QM_DETAIL_FN_CLASS(const noexcept)
#undef QM_DETAIL_FN_CLASS
template <class T>
using ReflectClass = typename FnClass<decltype(&T::Reflect)>::Class;

template <class T> using SelfOf = std::remove_cvref_t<std::remove_pointer_t<T>>;

// Descriptions address an object as a `void*`: a component as its Component, a record as itself.
template <class S>
void* OwnerOf(S* self) {
  if constexpr (std::is_base_of_v<Component, S>) {
    return static_cast<void*>(static_cast<Component*>(self));
  } else {
    return static_cast<void*>(self);
  }
}
template <class S>
S* OwnerAs(void* owner) {
  if constexpr (std::is_base_of_v<Component, S>) {
    return static_cast<S*>(static_cast<Component*>(owner));
  } else {
    return static_cast<S*>(owner);
  }
}

}  // namespace detail

class Reflector {
 public:
  virtual ~Reflector() = default;

  // ---- declared by identifier (the QM_ macros below fill these in)
  // A data member, read and written by name.
  template <class S, auto M>
  void Member(S* self, const char* name) {
    if (!WantsField(name)) return;
    if constexpr (std::is_member_object_pointer_v<decltype(M)>) {
      OnField(detail::OwnerOf(self), {name, &VisitMember<S, M, false>});
    } else {
      OnField(detail::OwnerOf(self), {name, &VisitStatic<M>, true});  // a static member among the fields
    }
  }
  // A data member shown but never written by name, or a getter (a derived value).
  template <class S, auto M>
  void ReadOnlyMember(S* self, const char* name) {
    if (!WantsField(name)) return;
    if constexpr (std::is_member_function_pointer_v<decltype(M)>) {
      OnField(detail::OwnerOf(self), {name, &VisitProperty<S, M, nullptr>});
    } else {
      OnField(detail::OwnerOf(self), {name, &VisitMember<S, M, true>});
    }
  }
  // A property: read through its getter (or read as a member), written through its setter (which
  // may validate).
  template <class S, auto Get, auto Set>
  void Property(S* self, const char* name) {
    if (!WantsField(name)) return;
    OnField(detail::OwnerOf(self), {name, &VisitProperty<S, Get, Set>});
  }
  // A static member (or a static getter).
  template <class S, auto P>
  void Static(S* self, const char* name) {
    if (!WantsField(name)) return;
    OnField(detail::OwnerOf(self), {name, &VisitStatic<P>, true});
  }
  // A value of no object, read and written through free functions (the engine's time scale).
  template <auto Get, auto Set = nullptr>
  void StaticProperty(const char* name) {
    if (WantsField(name)) OnField(nullptr, {name, &VisitStaticProperty<Get, Set>, true});
  }
  // An entry point; overloaded member functions are named with the explicit Method() form, once per
  // overload under the same name.
  template <class S, auto F>
  void Entry(S* self, const char* name) {
    if (!WantsMethod(name)) return;
    OnMethod(detail::OwnerOf(self), EntryPoint<S>(name, F));
  }

  // ---- explicit forms
  // A field of the data model. `T` may be a number, bool, text, vector, quaternion, colour, enum,
  // Ref<GameObject> or Ref<component>, a pointer to a clip or texture, a list of any of these, or a
  // record that has its own Reflect() (held, or pointed to).
  template <class T>
  void Field(const char* name, T& value) {
    if (WantsField(name)) OnValue(name, Handle(value), &value, &HandleAt<T>, false);
  }
  template <class T>
  void ReadOnly(const char* name, const T& value) {
    if (!WantsField(name)) return;
    FieldHandle h = Handle(const_cast<T&>(value));
    h.readOnly = true;
    OnValue(name, h, &value, &HandleAt<T>, true);
  }
  // An entry point of `self`. Arguments are parsed from texts when it is called by name.
  template <class C, class F>
    requires std::is_member_function_pointer_v<F>
  void Method(const char* name, C* self, F fn) {
    if (WantsMethod(name)) OnMethod(detail::OwnerOf(self), EntryPoint<C>(name, fn));
  }

  template <class T>
  static FieldHandle Handle(T& v);

  // The description of the member function `fn` of objects of class S, as an entry point.
  template <class S, class F>
  static MethodDesc EntryPoint(const char* name, F fn) {
    using Fn = detail::FnClass<F>;
    static_assert(std::is_base_of_v<typename Fn::Class, S>, "the entry point must be a member of the object");
    return {name, Fn::inputs, &CallMember<S, F>, MemberFn::Of(fn), &CheckArguments<F>, &typeid(typename Fn::Signature)};
  }

  // The descriptor of a record type, built from the first record it is asked for.
  template <class D>
  static const TypeDescriptor* RecordDescriptor(void* sample);

 protected:
  virtual bool WantsField(const char*) { return true; }
  virtual bool WantsMethod(const char*) { return true; }
  // A field declared by identifier; `owner` is the object that declares it.
  virtual void OnField(void* /*owner*/, const FieldDesc&) {}
  // A field declared explicitly: `h` views the value while Reflect runs; `make` views the same kind
  // of value at another address.
  virtual void OnValue(const char* /*name*/, const FieldHandle& /*h*/, const void* /*address*/,
                       FieldHandle (*/*make*/)(void*), bool /*readOnly*/) {}
  virtual void OnMethod(void* /*owner*/, const MethodDesc&) {}

 private:
  template <class T>
  static FieldHandle HandleAt(void* p) {
    return Handle(*static_cast<T*>(p));
  }
  template <class S, auto M, bool RO>
  static void VisitMember(void* owner, FieldUse use) {
    auto& value = detail::OwnerAs<S>(owner)->*M;
    using V = std::remove_cvref_t<decltype(value)>;
    FieldHandle h = Handle(const_cast<V&>(value));
    h.readOnly = h.readOnly || RO || std::is_const_v<std::remove_reference_t<decltype(value)>>;
    use(h);
  }
  template <class S, auto Get, auto Set>
  static void VisitProperty(void* owner, FieldUse use) {
    S* self = detail::OwnerAs<S>(owner);
    auto read = [self] {
      if constexpr (std::is_member_function_pointer_v<decltype(Get)>) {
        return (self->*Get)();
      } else {
        return self->*Get;  // a member written through a setter
      }
    };
    using V = std::remove_cvref_t<decltype(read())>;
    V value = read();
    FieldHandle h = Handle(value);
    if constexpr (std::is_same_v<decltype(Set), std::nullptr_t>) {
      h.readOnly = true;
    } else {
      h.commit = [](void* o, void* v) { (detail::OwnerAs<S>(o)->*Set)(*static_cast<V*>(v)); };
      h.commitOwner = owner;
      h.commitValue = &value;
    }
    use(h);
  }
  template <auto P>
  static void VisitStatic(void*, FieldUse use) {
    if constexpr (std::is_function_v<std::remove_pointer_t<decltype(P)>>) {
      auto value = P();
      FieldHandle h = Handle(value);
      h.readOnly = true;
      use(h);
    } else {
      use(Handle(*P));
    }
  }
  template <auto Get, auto Set>
  static void VisitStaticProperty(void*, FieldUse use) {
    using V = std::remove_cvref_t<decltype(Get())>;
    V value = Get();
    FieldHandle h = Handle(value);
    if constexpr (std::is_same_v<decltype(Set), std::nullptr_t>) {
      h.readOnly = true;
    } else {
      h.commit = [](void*, void* v) { Set(*static_cast<V*>(v)); };
      h.commitValue = &value;
    }
    use(h);
  }
  template <class S, class F>
  static void CallMember(void* owner, const MemberFn& stored, const CallArgs& call) {
    using Fn = detail::FnClass<F>;
    using C = typename Fn::Class;
    using Params = typename Fn::Params;
    CheckArity(Fn::inputs, call);
    C* self = detail::OwnerAs<S>(owner);
    const F fn = stored.As<F>();
    [&]<size_t... I>(std::index_sequence<I...>) {
      // Parsed in order (a braced list), so the first bad argument is the one reported.
      [[maybe_unused]] typename Fn::Args values{ArgAt<std::tuple_element_t<I, Params>>(Fn::TextIndex(I), call)...};
      (self->*fn)(std::forward<std::tuple_element_t<I, Params>>(std::get<I>(values))...);
    }(std::make_index_sequence<Fn::arity>{});
  }
  template <class F>
  static void CheckArguments(const CallArgs& call) {
    using Fn = detail::FnClass<F>;
    using Params = typename Fn::Params;
    CheckArity(Fn::inputs, call);
    [&]<size_t... I>(std::index_sequence<I...>) {
      [[maybe_unused]] typename Fn::Args values{ArgAt<std::tuple_element_t<I, Params>>(Fn::TextIndex(I), call)...};
    }(std::make_index_sequence<Fn::arity>{});
  }
  // The value of one parameter: parsed from its text, or a fresh value for an out parameter.
  template <class P>
  static std::decay_t<P> ArgAt(size_t text, const CallArgs& call) {
    if constexpr (detail::IsOutParam<P>) {
      return std::decay_t<P>{};
    } else {
      return ParseArg<std::decay_t<P>>(call.args[text], call);
    }
  }
  static void CheckArity(size_t arity, const CallArgs& call) {
    if (call.args.size() != arity)
      throw BadArguments{"takes " + std::to_string(arity) + " argument(s), got " + std::to_string(call.args.size())};
  }
  template <class T>
  static T ParseArg(const std::string& text, const CallArgs& call);
};

template <class T>
T Reflector::ParseArg(const std::string& text, const CallArgs& call) {
  if constexpr (std::is_same_v<T, bool>) {
    bool b;
    if (!ParseBool(text, b)) throw BadArguments{"not a boolean: " + text};
    return b;
  } else if constexpr (NamedEnum<T>) {
    std::underlying_type_t<T> v;
    if (ParseNumber(text, v)) return static_cast<T>(v);
    int named;
    if (!EnumValueOf(EnumNames(T{}), text, named)) throw BadArguments{"no value named " + text};
    return static_cast<T>(named);
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    using N = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    N v;
    std::string why;
    if (!ParseNumber(text, v, &why))
      throw BadArguments{(why == "out of range" ? "an integer out of the range of the parameter: " : "not an integer: ") + text};
    return static_cast<T>(v);
  } else if constexpr (IsVector<T>::value) {
    // A list: one word of comma-separated elements, "-" for none.
    T list;
    if (text == "-" || text.empty()) return list;
    size_t start = 0;
    for (;;) {
      size_t comma = text.find(',', start);
      list.push_back(ParseArg<typename IsVector<T>::type>(text.substr(start, comma - start), call));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return list;
  } else if constexpr (std::is_floating_point_v<T>) {
    T v;
    std::string why;
    if (!ParseNumber(text, v, &why)) throw BadArguments{"not a number the parameter can take (" + why + "): " + text};
    return v;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return text;
  } else if constexpr (std::is_same_v<T, Vector3>) {
    Vector3 v;
    if (!ParseVector3(text, v)) throw BadArguments{"not a vector x,y,z: " + text};
    return v;
  } else if constexpr (std::is_same_v<T, Vector2>) {
    Vector2 v;
    if (!ParseVector2(text, v)) throw BadArguments{"not a vector x,y: " + text};
    return v;
  } else if constexpr (requires(T& out, std::string& why) {
                         { ParseArgument(text, out, why) } -> std::same_as<bool>;
                       }) {
    // A type of a higher layer reads its own texts (found by argument-dependent lookup).
    T v{};
    std::string why;
    if (!ParseArgument(text, v, why)) throw BadArguments{why};
    return v;
  } else if constexpr (std::is_same_v<T, const AudioClip*>) {
    const AudioClip* c = FindClipByName(text);
    if (!c && text != "null") throw BadArguments{"no audio clip named " + text};
    return c;
  } else if constexpr (std::is_pointer_v<T>) {
    using P = std::remove_const_t<std::remove_pointer_t<T>>;
    if (text == "null") return nullptr;
    GameObject* go = call.resolve && *call.resolve ? (*call.resolve)(text) : nullptr;
    if (!go) throw BadArguments{"no object at " + text};
    if constexpr (std::is_same_v<P, GameObject>) {
      return go;
    } else {
      auto* c = dynamic_cast<P*>(FindComponentOfType(go, typeid(P)));
      if (!c) throw BadArguments{text + " has no " + P::StaticTypeName()};
      return c;
    }
  } else {
    static_assert(sizeof(T) == 0, "unsupported entry-point argument type");
  }
}

template <class T>
FieldHandle Reflector::Handle(T& v) {
  FieldHandle h;
  h.ptr = &v;
  if constexpr (std::is_same_v<T, bool>) {
    h.kind = FieldKind::Bool;
  } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int32_t>) {
    h.kind = FieldKind::Int;
  } else if constexpr (std::is_same_v<T, float>) {
    h.kind = FieldKind::Float;
  } else if constexpr (std::is_same_v<T, double>) {
    h.kind = FieldKind::Double;
  } else if constexpr (std::is_same_v<T, std::string>) {
    h.kind = FieldKind::String;
  } else if constexpr (std::is_same_v<T, Vector2>) {
    h.kind = FieldKind::Vector2;
  } else if constexpr (std::is_same_v<T, Vector3>) {
    h.kind = FieldKind::Vector3;
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    h.kind = FieldKind::Quaternion;
  } else if constexpr (std::is_same_v<T, Color>) {
    h.kind = FieldKind::Color;
  } else if constexpr (std::is_enum_v<T>) {
    h.kind = FieldKind::Enum;
    h.getEnum = [](void* p) { return static_cast<int>(*static_cast<T*>(p)); };
    h.setEnum = [](void* p, int x) { *static_cast<T*>(p) = static_cast<T>(x); };
    if constexpr (NamedEnum<T>) h.enumNames = EnumNames(T{});
  } else if constexpr (IsRef<T>::value) {
    using U = typename IsRef<T>::type;
    h.kind = FieldKind::Object;
    h.getObject = [](void* p) -> Object* { return static_cast<T*>(p)->get(); };
    h.setObject = [](void* p, GameObject* go) {
      if constexpr (std::is_same_v<U, GameObject>) {
        *static_cast<T*>(p) = go;
        return true;
      } else {
        U* c = go ? dynamic_cast<U*>(FindComponentOfType(go, typeid(U))) : nullptr;
        if (go && !c) return false;
        *static_cast<T*>(p) = c;
        return true;
      }
    };
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>) {
    // A plain pointer (static single instances): readable, never written by name.
    h.kind = FieldKind::Object;
    h.readOnly = true;
    h.getObject = [](void* p) -> Object* { return const_cast<Object*>(static_cast<const Object*>(*static_cast<T*>(p))); };
  } else if constexpr (std::is_pointer_v<T> && Reflectable<std::remove_cv_t<std::remove_pointer_t<T>>>) {
    // A record pointed to (null reads as null); the pointer itself is not written by name.
    using R = detail::ReflectClass<std::remove_cv_t<std::remove_pointer_t<T>>>;
    h.kind = FieldKind::Record;
    h.ptr = v ? static_cast<void*>(const_cast<R*>(static_cast<const R*>(v))) : nullptr;
    h.record = &RecordDescriptor<R>;
  } else if constexpr (requires { typename T::element_type; v.get(); }) {
    using E = std::remove_cv_t<typename T::element_type>;
    if constexpr (Reflectable<E> && !std::is_base_of_v<Object, E>) {
      // A record held by a smart pointer.
      auto* p = v.get();
      h = Handle(p);
    } else {
      // A shared asset: shown by name; a texture is also written by name.
      h.kind = FieldKind::Asset;
      h.assetName = [](void* p) -> const std::string* {
        auto* a = static_cast<T*>(p)->get();
        return a ? &a->name : nullptr;
      };
      if constexpr (std::is_same_v<T, std::shared_ptr<const Texture>>) {
        h.assetKind = "texture";
        h.setAsset = [](void* p, const std::string& name) {
          std::shared_ptr<const Texture> texture;
          if (name != "null" && !FindTextureByName(name, texture)) return false;
          *static_cast<T*>(p) = std::move(texture);
          return true;
        };
      } else {
        h.readOnly = true;
      }
    }
  } else if constexpr (std::is_pointer_v<T> && std::is_const_v<std::remove_pointer_t<T>>) {
    // Assets (clips, textures, templates): shown by name.
    h.kind = FieldKind::Asset;
    h.assetName = [](void* p) -> const std::string* {
      auto* a = *static_cast<T*>(p);
      return a ? &a->name : nullptr;
    };
    if constexpr (std::is_same_v<T, const AudioClip*>) {
      h.assetKind = "clip";
      h.setAsset = [](void* p, const std::string& name) {
        const AudioClip* clip = name == "null" ? nullptr : FindClipByName(name);
        if (!clip && name != "null") return false;
        *static_cast<T*>(p) = clip;
        return true;
      };
    }
  } else if constexpr (IsVector<T>::value) {
    h.kind = FieldKind::List;
    h.count = [](void* p) { return static_cast<T*>(p)->size(); };
    h.at = [](void* p, size_t i) { return Handle((*static_cast<T*>(p))[i]); };
    if constexpr (std::is_default_constructible_v<typename IsVector<T>::type>) {
      h.assign = [](void* p, size_t n, FunctionRef<bool(const FieldHandle&)> fill) {
        T scratch(n);
        if (!fill(Handle(scratch))) return false;
        *static_cast<T*>(p) = std::move(scratch);
        return true;
      };
    }
  } else if constexpr (Reflectable<T> && !std::is_base_of_v<Object, T>) {
    using R = detail::ReflectClass<T>;
    h.kind = FieldKind::Record;
    h.ptr = static_cast<void*>(static_cast<R*>(&v));
    h.record = &RecordDescriptor<R>;
  } else {
    static_assert(sizeof(T) == 0, "unsupported inspectable field type");
  }
  return h;
}

// ---------------------------------------------------------------- descriptors

// The fields and entry points of one type, by name, built once from its declaration.
class TypeDescriptor {
 public:
  struct FieldEntry {
    std::string name;
    FieldDesc desc;                        // declared by identifier
    ptrdiff_t offset = 0;                  // of the declaring object (or explicit value) in the owner
    FieldHandle (*make)(void*) = nullptr;  // an explicit member at `offset`
    bool readOnly = false;
    bool elsewhere = false;  // an explicit value outside the object: only Reflect() can reach it
  };

  struct MethodEntry {
    std::string name;
    MethodDesc desc;
    ptrdiff_t offset = 0;    // of the declaring object in the owner
    bool elsewhere = false;  // declared for another object: only Reflect() can reach it
  };

  // Describes the object at `sample` by running `reflect` on it; `size` bytes from `start` are the
  // object itself (explicitly declared values there are members, found by their offset).
  TypeDescriptor(std::string typeName, void* sample, const void* start, size_t size,
                 void (*reflect)(void*, Reflector&), void (*reflectDynamic)(void*, Reflector&));
  ~TypeDescriptor();
  TypeDescriptor(const TypeDescriptor&) = delete;
  TypeDescriptor& operator=(const TypeDescriptor&) = delete;

  const std::string& typeName() const { return typeName_; }

  // Hands the field `name` of `owner` to `use`; false when the object has no such field.
  bool VisitField(void* owner, std::string_view name, FieldUse use) const;
  // The same for a static field, which needs no object; false for any other.
  bool VisitStaticField(std::string_view name, FieldUse use) const;
  // Every field of `owner` (declared and dynamic), as its own Reflect() hands them over.
  void Describe(void* owner, Reflector& r) const;

  // The entry point `name`, or null; of overloads, the one that takes the fewest arguments. Resolved
  // once, it is called with Call().
  const MethodEntry* FindMethod(std::string_view name) const;
  // The entry point `name` for these arguments: of overloads, the one that takes as many, and then
  // the one whose parameters the texts read as. Null when there is none of that name; throws
  // BadArguments when no overload fits the texts, or several do.
  const MethodEntry* ResolveMethod(std::string_view name, const CallArgs& args) const;
  // Every entry point of that name, by the number of their arguments.
  std::span<const MethodEntry> Overloads(std::string_view name) const;
  size_t Arity(const MethodEntry& m) const;
  // Whether the entry point can be called later from its table entry alone (a delayed call).
  bool Callable(const MethodEntry& m) const;
  // Calls `m` of `owner`; throws BadArguments when the texts do not fit its parameters.
  void Call(void* owner, const MethodEntry& m, const CallArgs& args) const;
  // The thunk and member function of a callable entry point.
  const MethodDesc& Desc(const MethodEntry& m) const;
  // Calls the entry point `name`, also one that only the object's Reflect() can reach; false when
  // there is none.
  bool CallByName(void* owner, std::string_view name, const CallArgs& args) const;

  size_t fieldCount() const { return fields_.size(); }
  size_t methodCount() const { return methods_.size(); }

 private:
  class Builder;
  std::string typeName_;
  std::vector<FieldEntry> fields_;    // by name
  std::vector<MethodEntry> methods_;  // by name, overloads by the number of their arguments
  bool explicitEntries_ = false;      // some entries were declared explicitly: a miss asks Reflect() again
  void (*reflect_)(void*, Reflector&);
  void (*reflectDynamic_)(void*, Reflector&);
};

// Types of static values only (the engine's `Time`), reached by their name without an object.
void RegisterStaticType(const char* name, void (*reflect)(Reflector&));
const TypeDescriptor* FindStaticType(std::string_view name);

template <class D>
const TypeDescriptor* Reflector::RecordDescriptor(void* sample) {
  static const TypeDescriptor descriptor(
      "record", sample, sample, sizeof(D), [](void* p, Reflector& r) { static_cast<D*>(p)->Reflect(r); }, nullptr);
  return &descriptor;
}

// Finds one field by name while an object's Reflect() runs and hands it to `use` (a field may be a
// derived value that lives only that long).
class FieldFinder : public Reflector {
 public:
  FieldFinder(std::string name, std::function<void(const FieldHandle&)> use)
      : name_(std::move(name)), use_(std::move(use)) {}
  bool found = false;

 protected:
  bool WantsField(const char* n) override { return !found && name_ == n; }
  bool WantsMethod(const char*) override { return false; }
  void OnField(void* owner, const FieldDesc& f) override {
    found = true;
    f.visit(owner, [this](const FieldHandle& h) { use_(h); });
  }
  void OnValue(const char*, const FieldHandle& h, const void*, FieldHandle (*)(void*), bool) override {
    found = true;
    use_(h);
  }

 private:
  std::string name_;
  std::function<void(const FieldHandle&)> use_;
};

namespace detail {

// Applies `m(r, x)` to every further argument (up to 256).
#define QM_DETAIL_PARENS ()
#define QM_DETAIL_EXPAND(...) QM_DETAIL_EXPAND4(QM_DETAIL_EXPAND4(QM_DETAIL_EXPAND4(QM_DETAIL_EXPAND4(__VA_ARGS__))))
#define QM_DETAIL_EXPAND4(...) QM_DETAIL_EXPAND3(QM_DETAIL_EXPAND3(QM_DETAIL_EXPAND3(QM_DETAIL_EXPAND3(__VA_ARGS__))))
#define QM_DETAIL_EXPAND3(...) QM_DETAIL_EXPAND2(QM_DETAIL_EXPAND2(QM_DETAIL_EXPAND2(QM_DETAIL_EXPAND2(__VA_ARGS__))))
#define QM_DETAIL_EXPAND2(...) QM_DETAIL_EXPAND1(QM_DETAIL_EXPAND1(QM_DETAIL_EXPAND1(QM_DETAIL_EXPAND1(__VA_ARGS__))))
#define QM_DETAIL_EXPAND1(...) __VA_ARGS__
#define QM_DETAIL_FOR_EACH(m, r, ...) __VA_OPT__(QM_DETAIL_EXPAND(QM_DETAIL_FOR_EACH_STEP(m, r, __VA_ARGS__)))
#define QM_DETAIL_FOR_EACH_STEP(m, r, x, ...) \
  m(r, x) __VA_OPT__(QM_DETAIL_FOR_EACH_AGAIN QM_DETAIL_PARENS(m, r, __VA_ARGS__))
#define QM_DETAIL_FOR_EACH_AGAIN() QM_DETAIL_FOR_EACH_STEP

#define QM_DETAIL_SELF ::qm::detail::SelfOf<decltype(this)>
#define QM_DETAIL_FIELD(r, x) (r).Member<QM_DETAIL_SELF, &QM_DETAIL_SELF::x>(this, #x);
#define QM_DETAIL_READONLY(r, x) (r).ReadOnlyMember<QM_DETAIL_SELF, &QM_DETAIL_SELF::x>(this, #x);
#define QM_DETAIL_STATIC(r, x) (r).Static<QM_DETAIL_SELF, &QM_DETAIL_SELF::x>(this, #x);
#define QM_DETAIL_METHOD(r, x) (r).Entry<QM_DETAIL_SELF, &QM_DETAIL_SELF::x>(this, #x);
#define QM_DETAIL_UNPAREN(...) __VA_ARGS__
#define QM_DETAIL_PROPERTY(r, pair) QM_DETAIL_PROPERTY_I(r, QM_DETAIL_UNPAREN pair)
#define QM_DETAIL_PROPERTY_I(...) QM_DETAIL_PROPERTY_II(__VA_ARGS__)
#define QM_DETAIL_PROPERTY_II(r, get, set) \
  (r).Property<QM_DETAIL_SELF, &QM_DETAIL_SELF::get, &QM_DETAIL_SELF::set>(this, #get);

}  // namespace detail

// Fields read and written by name, named by their identifiers.
#define QM_FIELDS(r, ...) QM_DETAIL_FOR_EACH(QM_DETAIL_FIELD, r, __VA_ARGS__) static_assert(true)
// Members or getters shown by name but never written.
#define QM_READONLY(r, ...) QM_DETAIL_FOR_EACH(QM_DETAIL_READONLY, r, __VA_ARGS__) static_assert(true)
// Properties as (getter, setter) pairs, named by the getter: writes go through the setter.
#define QM_PROPERTIES(r, ...) QM_DETAIL_FOR_EACH(QM_DETAIL_PROPERTY, r, __VA_ARGS__) static_assert(true)
// Static members, read through the type.
#define QM_STATICS(r, ...) QM_DETAIL_FOR_EACH(QM_DETAIL_STATIC, r, __VA_ARGS__) static_assert(true)
// Entry points, named by their identifiers.
#define QM_METHODS(r, ...) QM_DETAIL_FOR_EACH(QM_DETAIL_METHOD, r, __VA_ARGS__) static_assert(true)
// Values of no object through free functions: getters only, or (getter, setter) pairs.
#define QM_DETAIL_STATIC_GETTER(r, get) (r).StaticProperty<&get>(#get);
#define QM_DETAIL_STATIC_PROPERTY(r, pair) QM_DETAIL_STATIC_PROPERTY_I(r, QM_DETAIL_UNPAREN pair)
#define QM_DETAIL_STATIC_PROPERTY_I(...) QM_DETAIL_STATIC_PROPERTY_II(__VA_ARGS__)
#define QM_DETAIL_STATIC_PROPERTY_II(r, get, set) (r).StaticProperty<&get, &set>(#get);
#define QM_STATIC_GETTERS(r, ...) QM_DETAIL_FOR_EACH(QM_DETAIL_STATIC_GETTER, r, __VA_ARGS__) static_assert(true)
#define QM_STATIC_PROPERTIES(r, ...) QM_DETAIL_FOR_EACH(QM_DETAIL_STATIC_PROPERTY, r, __VA_ARGS__) static_assert(true)

// The value names of an enumeration (see EnumNames.h), at namespace scope after it, each named once:
//   QM_ENUM(CollisionDetectionMode, Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative);
#define QM_DETAIL_ENUM_VALUE(E, x) ::qm::EnumName{#x, static_cast<int>(E::x)},
#define QM_ENUM(E, ...)                                                                                \
  inline std::span<const ::qm::EnumName> EnumNames(E) {                                                 \
    static constexpr ::qm::EnumName names[] = {QM_DETAIL_FOR_EACH(QM_DETAIL_ENUM_VALUE, E, __VA_ARGS__)}; \
    return names;                                                                                      \
  }                                                                                                    \
  static_assert(true)

// A field, or a read-only member or getter, whose name in the data model differs from its identifier.
#define QM_FIELD_NAMED(r, name, x) (r).Member<QM_DETAIL_SELF, &QM_DETAIL_SELF::x>(this, name)
#define QM_READONLY_NAMED(r, name, x) (r).ReadOnlyMember<QM_DETAIL_SELF, &QM_DETAIL_SELF::x>(this, name)

}  // namespace qm
