// Properties by name: a value read through a getter and written through a setter, so a write by
// name has the setter's effects (a component switched on runs OnEnable, an engine force drives the
// rotors). The value lives only while the reflector looks at it.
#pragma once
#include "engine/core/Component.h"

namespace qm {

template <class T, class Get, class Set>
void ReflectProperty(Reflector& r, const char* name, Get&& get, Set&& set) {
  T value = get();
  const T before = value;
  r.Field(name, value);
  if (!(value == before)) set(value);
}

// The component's enabled flag, written through SetEnabled.
inline void ReflectEnabled(Reflector& r, Component& c) {
  r.Property<Component, &Component::enabled, &Component::SetEnabled>(&c, "enabled");
}

}  // namespace qm
