// Value names of enumerations, for reading and writing them by name (fields, entry-point
// arguments, dumps). An enumeration gets names by declaring, next to itself,
//   std::span<const EnumName> EnumNames(MyEnum);
// which argument-dependent lookup finds.
#pragma once
#include <span>
#include <string_view>
#include <type_traits>

namespace qm {

struct EnumName {
  const char* name;
  int value;
};

template <class T>
concept NamedEnum = std::is_enum_v<T> && requires(T t) {
  { EnumNames(t) } -> std::convertible_to<std::span<const EnumName>>;
};

// The name of `value`, or null when it has none.
inline const char* EnumValueName(std::span<const EnumName> names, int value) {
  for (const EnumName& n : names)
    if (n.value == value) return n.name;
  return nullptr;
}

// The value named `name`; false when no value carries it.
inline bool EnumValueOf(std::span<const EnumName> names, std::string_view name, int& value) {
  for (const EnumName& n : names)
    if (name == n.name) return value = n.value, true;
  return false;
}

}  // namespace qm
