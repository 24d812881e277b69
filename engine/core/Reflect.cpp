/*
 * Builds a name-sorted table of fields and entry points from one run of a type's Reflect() on a
 * sample object, then serves lookups and text-argument calls on other objects of that type from
 * it. Builder records each declaration as an offset from the sample, and a lookup adds that offset
 * to the owner it is given. What has no usable offset is reached by running Reflect() again on the
 * owner with a NameFinder. The table is complete when the constructor ends and does not change
 * afterwards, so entry pointers stay valid as long as their descriptor. A separate registry holds
 * descriptors of types whose values need no object.
 */
#include "engine/core/Reflect.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace qm {

namespace {

// The range is half open: for 64 bytes from address 1000, 1063 is inside and 1064 is not. A size
// of 0 contains nothing.
bool Inside(const void* p, const void* start, size_t size) {
  auto* b = static_cast<const char*>(start);
  auto* q = static_cast<const char*>(p);
  return q >= b && q < b + size;
}

ptrdiff_t OffsetIn(const void* p, const void* owner) {
  return static_cast<const char*>(p) - static_cast<const char*>(owner);
}

void* At(void* owner, ptrdiff_t offset) { return static_cast<char*>(owner) + offset; }

// The entries must already be sorted by name. Among equal names the first one is returned, which
// for overloads is the one sorted first.
template <class Entry>
const Entry* FindByName(const std::vector<Entry>& entries, std::string_view name) {
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const Entry& e, std::string_view n) { return std::string_view(e.name) < n; });
  return it != entries.end() && it->name == name ? &*it : nullptr;
}

// The signature covers the parameter types only, not the return type or constness. When either
// side has no signature, the same number of arguments counts as the same overload.
bool SameOverload(const MethodDesc& a, const MethodDesc& b) {
  return a.signature && b.signature ? *a.signature == *b.signature : a.arity == b.arity;
}

// Runs an object's Reflect() again for one field or entry point that only it can reach; of
// overloads, the one like `overload` (any, without one).
class NameFinder final : public Reflector {
 public:
  NameFinder(std::string_view name, FieldUse* use, const CallArgs* call, const MethodDesc* overload = nullptr)
      : name_(name), use_(use), call_(call), overload_(overload) {}
  bool found = false;

 protected:
  // Once something is found, later declarations of the name are refused, so the first one wins
  // here as it does in the table.
  bool WantsField(const char* n) override { return use_ && !found && name_ == n; }
  bool WantsMethod(const char* n) override { return call_ && !found && name_ == n; }
  void OnField(void* owner, const FieldDesc& f) override {
    found = true;
    f.visit(owner, *use_);
  }
  void OnValue(const char*, const FieldHandle& h, const void*, FieldHandle (*)(void*), bool) override {
    found = true;
    (*use_)(h);
  }
  void OnMethod(void* owner, const MethodDesc& m) override {
    // Leaving `found` false lets the search go on to the next overload declared under the same
    // name.
    if (overload_ && !SameOverload(m, *overload_)) return;
    found = true;
    m.call(owner, m.fn, *call_);
  }

 private:
  std::string_view name_;
  FieldUse* use_;
  const CallArgs* call_;
  const MethodDesc* overload_;
};

}  // namespace

// Collects a type's table from one run of Reflect() on a sample object. The first declaration of a
// name wins (of an entry point: of a name and parameter list, so overloads are kept), so a subclass
// that still runs its base's Reflect() itself changes nothing.
class TypeDescriptor::Builder final : public Reflector {
 public:
  Builder(TypeDescriptor& d, void* sample, const void* start, size_t size)
      : d_(d), sample_(sample), start_(start), size_(size) {}

 protected:
  void OnField(void* owner, const FieldDesc& f) override {
    if (FindDeclared(d_.fields_, f.name)) return;
    FieldEntry& e = d_.fields_.emplace_back();
    e.name = f.name;
    e.desc = f;
    // Tested before the address, because a static property is declared with a null owner and would
    // otherwise be filed as lying elsewhere.
    if (f.isStatic) {
      e.offset = 0;  // reached without an object
    } else if (Inside(owner, start_, size_)) {
      // Measured from the sample pointer, not from the start of the object, since callers later
      // pass an owner of the same kind as the sample. The two can differ: with the object at 1000
      // and the sample pointer at 1016, a declaring part at 1040 gets offset 24 and one at 1008
      // gets -8.
      e.offset = OffsetIn(owner, sample_);
    } else {
      e.elsewhere = true;
      d_.explicitEntries_ = true;
    }
  }
  void OnValue(const char* name, const FieldHandle&, const void* address, FieldHandle (*make)(void*),
               bool readOnly) override {
    // Set even for a repeated name, so one explicit field is enough to make later misses run
    // Reflect() again.
    d_.explicitEntries_ = true;
    if (FindDeclared(d_.fields_, name)) return;
    FieldEntry& e = d_.fields_.emplace_back();
    e.name = name;
    if (Inside(address, start_, size_)) {
      e.offset = OffsetIn(address, sample_);
      e.make = make;
      e.readOnly = readOnly;
    } else {
      e.elsewhere = true;  // a value computed in Reflect(), or one the object points to
    }
  }
  void OnMethod(void* owner, const MethodDesc& m) override {
    if (std::any_of(d_.methods_.begin(), d_.methods_.end(),
                    [&](const MethodEntry& e) { return e.name == m.name && SameOverload(e.desc, m); }))
      return;
    MethodEntry& e = d_.methods_.emplace_back();
    e.name = m.name;
    e.desc = m;
    if (Inside(owner, start_, size_)) {
      e.offset = OffsetIn(owner, sample_);
    } else {
      e.elsewhere = true;
      d_.explicitEntries_ = true;
    }
  }

 private:
  template <class Entry>
  static bool FindDeclared(const std::vector<Entry>& entries, std::string_view name) {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
  }
  TypeDescriptor& d_;
  void* sample_;
  const void* start_;
  size_t size_;
};

// Only the declared part is tabulated. The dynamic function is stored but not run, because its
// fields belong to one object and not to the type.
TypeDescriptor::TypeDescriptor(std::string typeName, void* sample, const void* start, size_t size,
                               void (*reflect)(void*, Reflector&), void (*reflectDynamic)(void*, Reflector&))
    : typeName_(std::move(typeName)), reflect_(reflect), reflectDynamic_(reflectDynamic) {
  Builder builder(*this, sample, start, size);
  reflect_(sample, builder);
  auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
  std::sort(fields_.begin(), fields_.end(), byName);
  // The stable sort keeps overloads with equally many arguments in declaration order. Overloads()
  // and CountsTaken() depend on this grouping by name and then by count.
  std::stable_sort(methods_.begin(), methods_.end(), [](const MethodEntry& a, const MethodEntry& b) {
    return a.name != b.name ? a.name < b.name : a.desc.arity < b.desc.arity;
  });
  // Names handed over may not outlive Reflect(); the table's own copies stay put from now on.
  for (FieldEntry& e : fields_) e.desc.name = e.name.c_str();
  // This must follow the sorting: moving an entry can move the characters of a short string, which
  // would leave an earlier pointer dangling.
  for (MethodEntry& e : methods_) e.desc.name = e.name.c_str();
}

TypeDescriptor::~TypeDescriptor() = default;

bool TypeDescriptor::VisitStaticField(std::string_view name, FieldUse use) const {
  const FieldEntry* e = FindByName(fields_, name);
  if (!e || !e->desc.isStatic || e->elsewhere) return false;
  e->desc.visit(nullptr, use);
  return true;
}

// Tries the table first, then Reflect() if the entry lies elsewhere or the type has explicit
// entries, and last the dynamic fields. A declared field therefore hides a dynamic one of the same
// name.
bool TypeDescriptor::VisitField(void* owner, std::string_view name, FieldUse use) const {
  if (const FieldEntry* e = FindByName(fields_, name); e && !e->elsewhere) {
    void* at = At(owner, e->offset);
    if (!e->make) {
      e->desc.visit(at, use);
      return true;
    }
    FieldHandle h = e->make(at);
    // Combined rather than assigned, because Handle() itself marks some kinds read-only, such as a
    // plain pointer to an Object.
    h.readOnly = h.readOnly || e->readOnly;
    use(h);
    return true;
  } else if (e || explicitEntries_) {
    NameFinder finder(name, &use, nullptr);
    reflect_(owner, finder);
    if (finder.found) return true;
  }
  if (reflectDynamic_) {
    NameFinder finder(name, &use, nullptr);
    reflectDynamic_(owner, finder);
    return finder.found;
  }
  return false;
}

// Nothing filters repeated names here, so a reflector passed in sees every declaration, the
// repeats included.
void TypeDescriptor::Describe(void* owner, Reflector& r) const {
  reflect_(owner, r);
  if (reflectDynamic_) reflectDynamic_(owner, r);
}

const TypeDescriptor::MethodEntry* TypeDescriptor::FindMethod(std::string_view name) const {
  return FindByName(methods_, name);
}

size_t TypeDescriptor::Arity(const MethodEntry& m) const { return m.desc.arity; }
// A delayed call hands its object straight to the thunk without adding an offset, so only entries
// at offset 0 qualify. Call() does add it and has no such limit.
bool TypeDescriptor::Callable(const MethodEntry& m) const { return !m.elsewhere && m.offset == 0; }
const MethodDesc& TypeDescriptor::Desc(const MethodEntry& m) const { return m.desc; }

std::span<const TypeDescriptor::MethodEntry> TypeDescriptor::Overloads(std::string_view name) const {
  const MethodEntry* first = FindMethod(name);
  if (!first) return {};
  const MethodEntry* last = first;
  while (last != methods_.data() + methods_.size() && last->name == name) ++last;
  return {first, last};
}

namespace {

// Whether the texts read as the parameters of `m`; the reason when they do not.
bool Reads(const TypeDescriptor::MethodEntry& m, const CallArgs& args, std::string* why) {
  try {
    // The check parses without calling, and the call parses the same texts again, so an argument
    // parser may run several times for one call.
    m.desc.check(args);
    return true;
  } catch (const BadArguments& b) {
    if (why) *why += (why->empty() ? "" : "; ") + b.why;
    return false;
  }
}

// "0, 1 or 2": the argument counts the overloads take (they are sorted by it).
std::string CountsTaken(std::span<const TypeDescriptor::MethodEntry> overloads) {
  std::string counts;
  for (size_t i = 0; i < overloads.size(); ++i) {
    if (i > 0 && overloads[i].desc.arity == overloads[i - 1].desc.arity) continue;
    // The comparison with the last entry recognises the final count even when several overloads
    // share it: counts 0, 2, 2 give "0 or 2", and 0, 1, 1, 2 give "0, 1 or 2".
    const bool lastCount = i + 1 == overloads.size() || overloads.back().desc.arity == overloads[i].desc.arity;
    counts += (counts.empty() ? "" : lastCount ? " or " : ", ") + std::to_string(overloads[i].desc.arity);
  }
  return counts;
}

}  // namespace

const TypeDescriptor::MethodEntry* TypeDescriptor::ResolveMethod(std::string_view name, const CallArgs& args) const {
  std::span<const MethodEntry> overloads = Overloads(name);
  if (overloads.size() <= 1) return overloads.empty() ? nullptr : &overloads[0];  // its own call says what does not fit
  const size_t k = args.args.size();
  size_t sameCount = 0, fits = 0;
  const MethodEntry* chosen = nullptr;
  for (const MethodEntry& m : overloads) {
    if (m.desc.arity != k) continue;
    ++sameCount;
    // Counting goes on after the first fit to detect ambiguity. A std::string parameter reads any
    // text, so with overloads taking an int and a std::string, "abc" selects the second while "7"
    // fits both and is refused.
    if (Reads(m, args, nullptr) && ++fits == 1) chosen = &m;
  }
  if (fits == 1) return chosen;
  const std::string of = " of " + std::to_string(k) + " argument(s)";
  if (sameCount == 0) throw BadArguments{"its overloads take " + CountsTaken(overloads) + " argument(s), got " + std::to_string(k)};
  if (fits > 1) throw BadArguments{"ambiguous: the arguments read as " + std::to_string(fits) + " of its overloads" + of};
  std::string why;
  // Reached only when no overload fits, so each one of this argument count adds its reason.
  // Collecting them in a second pass spares successful calls the message building.
  for (const MethodEntry& m : overloads)
    if (m.desc.arity == k) Reads(m, args, &why);
  if (sameCount == 1) throw BadArguments{"its overload" + of + ": " + why};
  throw BadArguments{"none of its " + std::to_string(sameCount) + " overloads" + of + " reads them (" + why + ")"};
}

void TypeDescriptor::Call(void* owner, const MethodEntry& m, const CallArgs& args) const {
  if (!m.elsewhere) return m.desc.call(At(owner, m.offset), m.desc.fn, args);
  // The description is passed along so that the rerun calls this very overload and not the first
  // one of the name.
  NameFinder finder(m.name, nullptr, &args, &m.desc);
  reflect_(owner, finder);
}

bool TypeDescriptor::CallByName(void* owner, std::string_view name, const CallArgs& args) const {
  if (const MethodEntry* m = ResolveMethod(name, args)) {
    Call(owner, *m, args);
    return true;
  }
  if (!explicitEntries_) return false;
  // Without a table entry there is no overload to match, so the first entry point declared under
  // the name is called.
  NameFinder finder(name, nullptr, &args);
  reflect_(owner, finder);
  return finder.found;
}

namespace {
struct StaticType {
  std::string name;
  void (*reflect)(Reflector&);
  std::unique_ptr<TypeDescriptor> descriptor;  // built when first asked for
};
// A function-local static is built on first use, so registration works during the start-up of
// other source files too.
std::vector<StaticType>& StaticTypes() {
  static std::vector<StaticType> types = [] {
    std::vector<StaticType> builtIn;
    // Pushed one by one because an initializer list would have to copy the entries, and a
    // unique_ptr cannot be copied.
    builtIn.push_back({"Time", &Time::Reflect, nullptr});
    return builtIn;
  }();
  return types;
}
}  // namespace

void RegisterStaticType(const char* name, void (*reflect)(Reflector&)) {
  // Registering a known name replaces its function and destroys its descriptor, so pointers
  // obtained earlier from FindStaticType() for that name become invalid. The next lookup builds a
  // new one.
  for (StaticType& t : StaticTypes())
    if (t.name == name) return void((t.reflect = reflect, t.descriptor.reset()));
  // Growing the vector may move the entries, but descriptors live on the heap and keep their
  // addresses.
  StaticTypes().push_back({name, reflect, nullptr});
}

const TypeDescriptor* FindStaticType(std::string_view name) {
  for (StaticType& t : StaticTypes()) {
    if (t.name != name) continue;
    if (!t.descriptor) {
      // Described once with the entry itself as the object; every field of such a type is static.
      t.descriptor = std::make_unique<TypeDescriptor>(
          t.name, &t, nullptr, 0, [](void* p, Reflector& r) { static_cast<StaticType*>(p)->reflect(r); }, nullptr);
    }
    return t.descriptor.get();
  }
  return nullptr;
}

}  // namespace qm
