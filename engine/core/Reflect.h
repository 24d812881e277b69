// Inspectable fields and entry points by name. A component describes itself once, in Reflect(); the
// same description serves button bindings, delayed calls by name, the scenario runner and dumps.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"

namespace qm {

class GameObject;
class Component;
class Reflector;
struct AudioClip;
struct Texture;

enum class FieldKind { Int, Float, Double, Bool, String, Vector2, Vector3, Quaternion, Color, Enum, Object, List, Record, Asset };

// A type-erased view of one field; cheap to copy (no allocation).
struct FieldHandle {
  FieldKind kind = FieldKind::Int;
  void* ptr = nullptr;
  // Object references: read the target (null when gone), write from an object (false if unsuitable).
  Object* (*getObject)(void*) = nullptr;
  bool (*setObject)(void*, GameObject*) = nullptr;
  // Enums: read and write as an integer; named enums also by their value names.
  int (*getEnum)(void*) = nullptr;
  void (*setEnum)(void*, int) = nullptr;
  std::span<const EnumName> enumNames;
  // Lists.
  size_t (*count)(void*) = nullptr;
  FieldHandle (*at)(void*, size_t) = nullptr;
  // Records.
  void (*reflect)(void*, Reflector&) = nullptr;
  // Assets (clips, textures): their name, or empty.
  const std::string* (*assetName)(void*) = nullptr;
  bool readOnly = false;
};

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

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using type = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using type = T; };
template <class T>
concept Reflectable = requires(T& t, Reflector& r) { t.Reflect(r); };

GameObject* GameObjectOf(Object* o);
Component* FindComponentOfType(GameObject* go, const std::type_info& type);

class Reflector {
 public:
  virtual ~Reflector() = default;

  // A field of the data model. `T` may be a number, bool, text, vector, quaternion, colour, enum,
  // Ref<GameObject> or Ref<component>, a pointer to a clip or texture, a list of any of these, or a
  // record that has its own Reflect().
  template <class T>
  void Field(const char* name, T& value) {
    if (WantsField(name)) OnField(name, Handle(value));
  }
  template <class T>
  void ReadOnly(const char* name, const T& value) {
    if (!WantsField(name)) return;
    FieldHandle h = Handle(const_cast<T&>(value));
    h.readOnly = true;
    OnField(name, h);
  }

  // An entry point. Arguments are parsed from texts when it is called by name.
  template <class C, class R, class... A>
  void Method(const char* name, C* self, R (C::*fn)(A...)) {
    if (!WantsMethod(name)) return;
    OnMethod(name, sizeof...(A), [self, fn](const CallArgs& call) {
      if (call.args.size() != sizeof...(A))
        throw BadArguments{"takes " + std::to_string(sizeof...(A)) + " argument(s), got " +
                           std::to_string(call.args.size())};
      Invoke(self, fn, call, std::index_sequence_for<A...>{});
    });
  }

  template <class T>
  static FieldHandle Handle(T& v);

 protected:
  virtual bool WantsField(const char*) { return true; }
  virtual bool WantsMethod(const char*) { return true; }
  virtual void OnField(const char*, const FieldHandle&) {}
  virtual void OnMethod(const char*, size_t /*arity*/, std::function<void(const CallArgs&)>) {}

 private:
  template <class C, class R, class... A, size_t... I>
  static void Invoke(C* self, R (C::*fn)(A...), const CallArgs& call, std::index_sequence<I...>) {
    (self->*fn)(ParseArg<std::decay_t<A>>(call.args[I], call)...);
  }
  template <class T>
  static T ParseArg(const std::string& text, const CallArgs& call);
};

// Parsing helpers shared with the scenario runner.
bool ParseInt(const std::string& s, long long& out);
bool ParseFloat(const std::string& s, double& out);
bool ParseBool(const std::string& s, bool& out);
const AudioClip* FindClipByName(const std::string& name);

template <class T>
T Reflector::ParseArg(const std::string& text, const CallArgs& call) {
  if constexpr (std::is_same_v<T, bool>) {
    bool b;
    if (!ParseBool(text, b)) throw BadArguments{"not a boolean: " + text};
    return b;
  } else if constexpr (NamedEnum<T>) {
    long long v;
    if (ParseInt(text, v)) return static_cast<T>(v);
    int named;
    if (!EnumValueOf(EnumNames(T{}), text, named)) throw BadArguments{"no value named " + text};
    return static_cast<T>(named);
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    long long v;
    if (!ParseInt(text, v)) throw BadArguments{"not an integer: " + text};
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
    double v;
    if (!ParseFloat(text, v)) throw BadArguments{"not a number: " + text};
    return static_cast<T>(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return text;
  } else if constexpr (std::is_same_v<T, const AudioClip*>) {
    const AudioClip* c = FindClipByName(text);
    if (!c && text != "null") throw BadArguments{"no audio clip named " + text};
    return c;
  } else if constexpr (std::is_pointer_v<T>) {
    using P = std::remove_const_t<std::remove_pointer_t<T>>;
    if (text == "null") return nullptr;
    GameObject* go = call.resolve ? (*call.resolve)(text) : nullptr;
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
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_pointer_t<T>>) {
    // A plain pointer (static single instances): readable, never written by name.
    h.kind = FieldKind::Object;
    h.readOnly = true;
    h.getObject = [](void* p) -> Object* { return *static_cast<T*>(p); };
  } else if constexpr (std::is_pointer_v<T> && std::is_const_v<std::remove_pointer_t<T>>) {
    // Assets (clips, textures, templates): shown by name.
    h.kind = FieldKind::Asset;
    h.assetName = [](void* p) -> const std::string* {
      auto* a = *static_cast<T*>(p);
      return a ? &a->name : nullptr;
    };
  } else if constexpr (IsVector<T>::value) {
    h.kind = FieldKind::List;
    h.count = [](void* p) { return static_cast<T*>(p)->size(); };
    h.at = [](void* p, size_t i) { return Handle((*static_cast<T*>(p))[i]); };
  } else if constexpr (Reflectable<T>) {
    h.kind = FieldKind::Record;
    h.reflect = [](void* p, Reflector& r) { static_cast<T*>(p)->Reflect(r); };
  } else {
    static_assert(sizeof(T) == 0, "unsupported inspectable field type");
  }
  return h;
}

// Finds one field by name and hands it to `use` while the component's Reflect() runs (a field may
// be a derived value that lives only that long).
class FieldFinder : public Reflector {
 public:
  FieldFinder(std::string name, std::function<void(const FieldHandle&)> use)
      : name_(std::move(name)), use_(std::move(use)) {}
  bool found = false;

 protected:
  bool WantsField(const char* n) override { return !found && name_ == n; }
  bool WantsMethod(const char*) override { return false; }
  void OnField(const char*, const FieldHandle& h) override {
    found = true;
    use_(h);
  }

 private:
  std::string name_;
  std::function<void(const FieldHandle&)> use_;
};

// Finds one entry point by name.
class MethodFinder : public Reflector {
 public:
  explicit MethodFinder(std::string name) : name_(std::move(name)) {}
  bool found = false;
  size_t arity = 0;
  std::function<void(const CallArgs&)> call;

 protected:
  bool WantsField(const char*) override { return false; }
  bool WantsMethod(const char* n) override { return !found && name_ == n; }
  void OnMethod(const char*, size_t a, std::function<void(const CallArgs&)> fn) override {
    found = true, arity = a, call = std::move(fn);
  }

 private:
  std::string name_;
};

}  // namespace qm
