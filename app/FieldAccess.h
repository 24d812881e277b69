// Reading, comparing, writing and dumping inspectable fields by path ("Inputs.WantedRPM",
// "Main_BannerURLs[0]", "_carsInGarageData[2].Price", "SelfVehicleData.IsOnRoad", "position.x").
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/Reflect.h"

namespace qm {

class Component;

// Finds the field at `path` in `c` and hands it to `use` while it is valid. False with `error` set
// when the path names nothing.
bool WithField(Component* c, std::string_view path, FieldUse use, std::string& error);

// The same for a static field of a type, reached without an object (`Time.timeScale`,
// `MyGameManager.Instance`).
bool WithStaticField(const TypeDescriptor& type, std::string_view path, FieldUse use, std::string& error);

// The value as the runner prints it (numbers in plain decimal, vectors "x,y,z", references by name).
std::string FormatValue(const FieldHandle& h);

// Whether the field reads `expected` (numbers within `tol`; `angles` compares modulo 360; a
// quaternion as Euler angles x,y,z or as x,y,z,w; a list as #N or [v1;v2;...]). False with `error`
// set when `expected` is no value of the field's kind.
bool ValueMatches(const FieldHandle& h, const std::string& expected, double tol, bool angles, std::string& error);

// A list as its entries "[v1;v2;...]"; any other field as FormatValue gives it.
std::string FormatEntries(const FieldHandle& h);

// Writes `text` into the field (a property through its setter); references are resolved as object
// paths, a whole list is written [v1;v2;...].
bool WriteValue(const FieldHandle& h, const std::string& text, const ObjectResolver& resolve, std::string& error);

// All fields of a component as JSON.
nlohmann::json DumpFields(Component* c);

// Parses "x,y,z" (or a single number for every component).
bool ParseVector(const std::string& text, float* out, int n);
std::string FormatNumber(double v);

}  // namespace qm
