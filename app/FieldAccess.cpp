/*
 * Turns a textual path into a typed handle on one field, then prints, compares, writes or dumps
 * the value behind it. WithField and WithStaticField start the walk; DescendObject takes the name
 * at the head of the path, DescendValue deals with what follows, and the two call each other until
 * the path is used up. The caller's callback then runs inside the visit, because the handle counts
 * as valid only for that long. Formatting, comparing and writing branch on the handle's kind and
 * agree on the text forms, so a change to one form concerns all three. Problems are reported as
 * false plus a text in `error`.
 */
#include "app/FieldAccess.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/NumberText.h"

namespace qm {

namespace {

// Declared ahead because DescendObject and DescendValue call each other.
bool DescendValue(const FieldHandle& h, std::string_view name, std::string_view rest, FieldUse use,
                  std::string& error);

// The field named first in `path` (up to a dot or a bracket) of the object `owner` described by
// `type`; what follows is applied to it. A record's fields come `below` the record's handle.
bool DescendObject(const TypeDescriptor& type, void* owner, std::string_view path, const FieldHandle* below,
                   FieldUse use, std::string& error) {
  // The separator stays at the front of `rest`, since DescendValue reads it to choose between an
  // index and a member. "Inputs.WantedRPM" gives "Inputs" and ".WantedRPM"; "cars[2].Price" gives
  // "cars" and "[2].Price".
  const size_t end = path.find_first_of(".[");
  const std::string_view name = path.substr(0, end);
  const std::string_view rest = end == std::string_view::npos ? std::string_view() : path.substr(end);
  // The comma operator runs the assignment first and then yields false, a form used throughout for
  // failing with a text. An empty path lands here, and so does one that begins with a dot or a
  // bracket.
  if (name.empty()) return error = "bad field path " + std::string(path), false;
  bool ok = false;
  // `found` says whether the name exists, `ok` whether the rest of the path could be followed.
  // Keeping them apart preserves the more precise error from deeper down, which "no field" would
  // otherwise overwrite.
  bool found = type.VisitField(owner, name, [&](const FieldHandle& h) {
    ok = DescendValue(below ? below->Below(h) : h, name, rest, use, error);
  });
  if (!found) return error = "no field " + std::string(name), false;
  return ok;
}

// One number of a vector, quaternion or colour (`.x`, `.r`), as a float field of its own.
bool VectorPart(const FieldHandle& h, std::string_view part, FieldHandle& out) {
  // Only a single letter is a part, so a path cannot go on past a number: "x.y" is refused here.
  if (part.size() != 1) return false;
  const char c = part[0];
  // Stays null for an unknown letter as well as for a kind without parts, so one test after the
  // switch covers both.
  float* number = nullptr;
  switch (h.kind) {
    case FieldKind::Vector2: {
      auto* v = static_cast<Vector2*>(h.ptr);
      number = c == 'x' ? &v->x : c == 'y' ? &v->y : nullptr;
      break;
    }
    case FieldKind::Vector3: {
      auto* v = static_cast<Vector3*>(h.ptr);
      number = c == 'x' ? &v->x : c == 'y' ? &v->y : c == 'z' ? &v->z : nullptr;
      break;
    }
    case FieldKind::Quaternion: {
      auto* q = static_cast<Quaternion*>(h.ptr);
      number = c == 'x' ? &q->x : c == 'y' ? &q->y : c == 'z' ? &q->z : c == 'w' ? &q->w : nullptr;
      break;
    }
    case FieldKind::Color: {
      auto* k = static_cast<Color*>(h.ptr);
      number = c == 'r' ? &k->r : c == 'g' ? &k->g : c == 'b' ? &k->b : c == 'a' ? &k->a : nullptr;
      break;
    }
    default: break;
  }
  if (!number) return false;
  // The new handle points into the vector itself, so writing through it changes that one number
  // and leaves its neighbours as they are.
  FieldHandle f;
  f.kind = FieldKind::Float;
  f.ptr = number;
  out = h.Below(f);
  return true;
}

// Uses up one step of `rest` per call, while `name` is carried along for the messages alone. For
// "cars[2].Price" the first call gets "[2].Price" and recurses with entry 2 and ".Price"; that
// entry is a record, so "Price" goes back to DescendObject with the entry's handle as `below`.
bool DescendValue(const FieldHandle& h, std::string_view name, std::string_view rest, FieldUse use,
                  std::string& error) {
  if (rest.empty()) {
    use(h);
    return true;
  }
  if (rest[0] == '[') {
    // The missing bracket must be tested before `close - 1` is used as a length. For "[12]"
    // `close` is 3, and the two characters from position 1 are the index.
    const size_t close = rest.find(']');
    long long i;
    if (close == std::string_view::npos || !ParseInt(std::string(rest.substr(1, close - 1)), i))
      return error = "bad index after " + std::string(name), false;
    if (h.kind != FieldKind::List) return error = std::string(name) + " is not a list", false;
    const size_t n = h.count(h.ptr);
    if (i < 0 || static_cast<size_t>(i) >= n)
      return error = std::string(name) + "[" + std::to_string(i) + "] is out of range (" + std::to_string(n) +
                     " entries)",
             false;
    return DescendValue(h.Below(h.at(h.ptr, static_cast<size_t>(i))), name, rest.substr(close + 1), use, error);
  }
  // Refuses a path that ends in a dot, and one with stray text after an index such as "cars[0]x".
  if (rest[0] != '.' || rest.size() == 1) return error = "bad field path after " + std::string(name), false;
  rest.remove_prefix(1);
  if (h.kind == FieldKind::Record) {
    // A record handle may hold a null pointer, so this comes before the record is asked for its
    // description.
    if (!h.ptr) return error = std::string(name) + " is null", false;
    return DescendObject(*h.record(h.ptr), h.ptr, rest, &h, use, error);
  }
  if (h.kind == FieldKind::Object) {
    // Fields of the referenced component, when the reference is to one.
    auto* c = dynamic_cast<Component*>(h.getObject(h.ptr));
    // A dynamic_cast of null gives null, so an empty reference and a reference to something other
    // than a component share this message.
    if (!c) return error = std::string(name) + " is null or not a component", false;
    // `below` is null because the component is an object in its own right, not a part of the field
    // that refers to it.
    return DescendObject(c->descriptor(), c, rest, nullptr, use, error);
  }
  if (FieldHandle part; VectorPart(h, rest, part)) {
    use(part);
    return true;
  }
  return error = std::string(name) + " has no fields", false;
}

// With `angles` the distance is the shorter way round the circle: 359 and 1 are 358 apart one way
// and 2 the other, so 2 counts. The limit is inclusive, so a tolerance of 0 accepts equal values.
// A NaN on either side never matches.
bool Near(double a, double b, double tol, bool angles) {
  if (angles) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d) <= tol;
  }
  return std::fabs(a - b) <= tol;
}

// A component goes by the name of its GameObject, so a reference to either prints alike. The
// pointer belongs to the object's own name string and lasts no longer than that; FormatValue
// copies it at once.
const char* ObjectName(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o)) return go->name.c_str();
  if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject()->name.c_str();
  return "?";
}

}  // namespace

// Tiny values become 0, which also keeps "-0" out of the output. The rest get six significant
// digits, and from a million upwards the exponent form: 1234567 prints as 1.23457e+06.
std::string FormatNumber(double v) {
  if (std::fabs(v) < 5e-7) v = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Exactly `n` parts are required, so "1,2" fails for three, and this is checked before anything is
// converted. A part that is no number fails later, when earlier entries of `out` may already be
// overwritten; use `out` only after true.
bool ParseVector(const std::string& text, float* out, int n) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    // Without a further comma, npos minus `start` still exceeds what is left, so substr takes the
    // remaining text.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (static_cast<int>(parts.size()) != n) return false;
  for (int i = 0; i < n; ++i)
    if (!ParseNumber(parts[i], out[i])) return false;
  return true;
}

// True means that `use` was called; whether `use` itself succeeded is for the caller to record, as
// CmdSet does with a flag of its own.
bool WithField(Component* c, std::string_view path, FieldUse use, std::string& error) {
  return DescendObject(c->descriptor(), c, path, nullptr, use, error);
}

// Splits the path as DescendObject does, but there is no owner to pass. From the second step on
// the walk is the same, so a static reference can lead on into a live component.
bool WithStaticField(const TypeDescriptor& type, std::string_view path, FieldUse use, std::string& error) {
  const size_t end = path.find_first_of(".[");
  const std::string_view name = path.substr(0, end);
  const std::string_view rest = end == std::string_view::npos ? std::string_view() : path.substr(end);
  bool ok = false;
  if (!type.VisitStaticField(name, [&](const FieldHandle& h) { ok = DescendValue(h, name, rest, use, error); }))
    return error = type.typeName() + " has no static field " + std::string(name), false;
  return ok;
}

// ValueMatches compares against this text for the kinds it has no parser for, strings and
// references among them, so changing a form here also changes which expectations hold.
std::string FormatValue(const FieldHandle& h) {
  switch (h.kind) {
    case FieldKind::Int: return std::to_string(*static_cast<int*>(h.ptr));
    case FieldKind::Float: return FormatNumber(*static_cast<float*>(h.ptr));
    case FieldKind::Double: return FormatNumber(*static_cast<double*>(h.ptr));
    case FieldKind::Bool: return *static_cast<bool*>(h.ptr) ? "true" : "false";
    case FieldKind::String: return *static_cast<std::string*>(h.ptr);
    case FieldKind::Enum: {
      const int v = h.getEnum(h.ptr);
      // A value without a name prints as its number, a form that WriteInto and NumberMatches
      // accept too.
      const char* name = EnumValueName(h.enumNames, v);
      return name ? name : std::to_string(v);
    }
    case FieldKind::Vector2: {
      auto* v = static_cast<Vector2*>(h.ptr);
      return FormatNumber(v->x) + "," + FormatNumber(v->y);
    }
    case FieldKind::Vector3: {
      auto* v = static_cast<Vector3*>(h.ptr);
      return FormatNumber(v->x) + "," + FormatNumber(v->y) + "," + FormatNumber(v->z);
    }
    // Shown as Euler angles, the three-number form that can also be compared and written.
    case FieldKind::Quaternion: {
      Vector3 e = static_cast<Quaternion*>(h.ptr)->eulerAngles();
      return FormatNumber(e.x) + "," + FormatNumber(e.y) + "," + FormatNumber(e.z);
    }
    case FieldKind::Color: {
      auto* c = static_cast<Color*>(h.ptr);
      return FormatNumber(c->r) + "," + FormatNumber(c->g) + "," + FormatNumber(c->b) + "," + FormatNumber(c->a);
    }
    case FieldKind::Object: {
      Object* o = h.getObject(h.ptr);
      return o ? ObjectName(o) : "null";
    }
    case FieldKind::Asset: {
      const std::string* n = h.assetName(h.ptr);
      return n ? *n : "null";
    }
    // Just the count, in the `#N` form that ListMatches takes; FormatEntries spells out the
    // entries.
    case FieldKind::List: {
      std::string count = "#";
      count += std::to_string(h.count(h.ptr));
      return count;
    }
    case FieldKind::Record: return h.ptr ? "{record}" : "null";
  }
  return "?";
}

namespace {

// The entries of a whole list written `[v1;v2;...]` (`[]`: none); false when `text` is not one.
bool SplitListText(const std::string& text, std::vector<std::string>& entries) {
  // The length is tested first because front() and back() need a string that is not empty.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
  entries.clear();
  const std::string inner = text.substr(1, text.size() - 2);
  // Without this early return the loop would add one empty entry, and `[]` would mean a list
  // holding an empty text. Every semicolon splits, so an entry cannot contain one.
  if (inner.empty()) return true;
  size_t start = 0;
  for (;;) {
    const size_t semi = inner.find(';', start);
    entries.push_back(inner.substr(start, semi - start));
    if (semi == std::string::npos) return true;
    start = semi + 1;
  }
}

// The same rotation: a quaternion and its negation turn alike.
bool SameRotation(const Quaternion& q, const float want[4], double tol) {
  const float got[4] = {q.x, q.y, q.z, q.w};
  // The second pass compares with the negated numbers: for a wanted 0,0,0,-1 and an actual 0,0,0,1
  // the first pass fails on w and the second matches. `want` is taken as written, without scaling
  // to length 1.
  for (float sign : {1.0f, -1.0f}) {
    bool all = true;
    for (int i = 0; i < 4; ++i) all = all && Near(got[i], sign * want[i], tol, false);
    if (all) return true;
  }
  return false;
}

// Bounds are strict and ignore `tol` and `angles`: `>5` does not hold for 5.
bool NumberMatches(const FieldHandle& h, const std::string& expected, double tol, bool angles, std::string& error) {
  // `<V` and `>V` hold when the number is below / above V.
  const char bound = !expected.empty() && (expected[0] == '<' || expected[0] == '>') ? expected[0] : 0;
  double want;
  int named;
  // A value name is looked up with the whole text, sign included, so a bound on an enumeration is
  // written with a number, as in `<3`.
  if (h.kind == FieldKind::Enum && EnumValueOf(h.enumNames, expected, named)) want = named;
  else if (!ParseFloat(bound ? expected.substr(1) : expected, want))
    return error = "not a number" + std::string(h.kind == FieldKind::Enum ? " or a value name" : "") +
                   " to compare with: " + expected,
           false;
  // All kinds are widened to double. A float 0.1 then differs from the parsed 0.1 by about 1.5e-9,
  // so exact tolerances rarely suit floats. The last branch is Double, since ValueMatches sends
  // just these four kinds here.
  const double got = h.kind == FieldKind::Int     ? *static_cast<int*>(h.ptr)
                     : h.kind == FieldKind::Float ? *static_cast<float*>(h.ptr)
                     : h.kind == FieldKind::Enum  ? h.getEnum(h.ptr)
                                                  : *static_cast<double*>(h.ptr);
  if (bound) return bound == '<' ? got < want : got > want;
  return Near(got, want, tol, angles);
}

// The tolerance applies to each component on its own, not to the distance between the two vectors.
bool VectorMatches(const FieldHandle& h, const std::string& expected, double tol, bool angles, std::string& error) {
  float want[4], got[4];
  int n = h.kind == FieldKind::Vector2 ? 2 : h.kind == FieldKind::Color ? 4 : 3;
  // Four numbers are tried first. A text with three fails here on its count and is then read as
  // Euler angles below.
  if (h.kind == FieldKind::Quaternion && ParseVector(expected, want, 4))
    return SameRotation(*static_cast<Quaternion*>(h.ptr), want, tol);
  if (!ParseVector(expected, want, n)) {
    static constexpr const char* kForms[] = {"a vector x,y", "a vector x,y,z", "a colour r,g,b,a"};
    const char* form = h.kind == FieldKind::Vector2      ? kForms[0]
                       : h.kind == FieldKind::Color      ? kForms[2]
                       : h.kind == FieldKind::Quaternion ? "Euler angles x,y,z or a quaternion x,y,z,w"
                                                         : kForms[1];
    return error = std::string("not ") + form + " to compare with: " + expected, false;
  }
  if (h.kind == FieldKind::Vector2) {
    auto* v = static_cast<Vector2*>(h.ptr);
    got[0] = v->x, got[1] = v->y;
  } else if (h.kind == FieldKind::Vector3) {
    auto* v = static_cast<Vector3*>(h.ptr);
    got[0] = v->x, got[1] = v->y, got[2] = v->z;
  } else if (h.kind == FieldKind::Quaternion) {
    Vector3 e = static_cast<Quaternion*>(h.ptr)->eulerAngles();
    got[0] = e.x, got[1] = e.y, got[2] = e.z;
    // Euler angles wrap whatever the caller asked for, so an expected -90 matches a reading of
    // 270.
    angles = true;
  } else {
    auto* c = static_cast<Color*>(h.ptr);
    got[0] = c->r, got[1] = c->g, got[2] = c->b, got[3] = c->a;
  }
  for (int i = 0; i < n; ++i)
    if (!Near(got[i], want[i], tol, angles)) return false;
  return true;
}

// `#N` compares the count; `[v1;v2;...]` every entry in order.
bool ListMatches(const FieldHandle& h, const std::string& expected, double tol, bool angles, std::string& error) {
  const size_t n = h.count(h.ptr);
  long long count;
  if (!expected.empty() && expected[0] == '#') {
    if (!ParseInt(expected.substr(1), count) || count < 0)
      return error = "a count is written #N, got " + expected, false;
    return static_cast<size_t>(count) == n;
  }
  std::vector<std::string> entries;
  if (!SplitListText(expected, entries))
    return error = "a list is compared as #N or [v1;v2;...], got " + expected, false;
  // A different length is a mismatch, not an error. The loop still visits the entries both sides
  // have, so a malformed one is reported even then.
  bool all = entries.size() == n;
  for (size_t i = 0; i < entries.size() && i < n; ++i) {
    if (ValueMatches(h.at(h.ptr, i), entries[i], tol, angles, error)) continue;
    // A text in `error` marks an entry that could not be read; with none, the entry simply differs
    // and the loop goes on.
    if (!error.empty()) return error = "entry " + std::to_string(i) + ": " + error, false;
    all = false;
  }
  return all;
}

}  // namespace

// False means either a mismatch or an unusable `expected`, and `error` alone tells them apart, so
// it must be empty on entry.
bool ValueMatches(const FieldHandle& h, const std::string& expected, double tol, bool angles, std::string& error) {
  switch (h.kind) {
    case FieldKind::Int:
    case FieldKind::Float:
    case FieldKind::Double:
    case FieldKind::Enum: return NumberMatches(h, expected, tol, angles, error);
    case FieldKind::Vector2:
    case FieldKind::Vector3:
    case FieldKind::Quaternion:
    case FieldKind::Color: return VectorMatches(h, expected, tol, angles, error);
    case FieldKind::List: return ListMatches(h, expected, tol, angles, error);
    case FieldKind::Bool: {
      bool want;
      if (!ParseBool(expected, want)) return error = "not a boolean to compare with: " + expected, false;
      return *static_cast<bool*>(h.ptr) == want;
    }
    // Plain text comparison: a reference matches by object name, an empty one matches "null", and
    // `tol` and `angles` have no effect.
    default: return FormatValue(h) == expected;
  }
}

// Lists within lists come out nested, as in "[[1;2];[3]]", and an empty list gives "[]".
std::string FormatEntries(const FieldHandle& h) {
  if (h.kind != FieldKind::List) return FormatValue(h);
  std::string out = "[";
  const size_t n = h.count(h.ptr);
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ';';
    out += FormatEntries(h.at(h.ptr, i));
  }
  out += ']';
  return out;
}

namespace {
// Needed early because WriteValue calls WriteInto from outside this namespace, and WriteInto and
// WriteList call each other.
bool WriteInto(const FieldHandle& h, const std::string& text, const ObjectResolver& resolve, std::string& error);
bool WriteList(const FieldHandle& h, const std::string& text, const ObjectResolver& resolve, std::string& error);
}  // namespace

// Commit runs once, after the whole value is in place, and not at all for a refused text. List
// entries go through WriteInto instead, so they do not commit one by one.
bool WriteValue(const FieldHandle& h, const std::string& text, const ObjectResolver& resolve, std::string& error) {
  if (h.readOnly) return error = "the field is read-only", false;
  if (!WriteInto(h, text, resolve, error)) return false;
  h.Commit();
  return true;
}

namespace {
// Numbers, vectors and colours are parsed into locals and stored only on success, so a bad text
// leaves such a field as it was.
bool WriteInto(const FieldHandle& h, const std::string& text, const ObjectResolver& resolve, std::string& error) {
  auto bad = [&](const char* what) { return error = "not " + std::string(what) + ": " + text, false; };
  // Numbers must be finite and fit the field.
  std::string why;
  // Tells a number that does not fit from text that is no number: 99999999999 for an int gives
  // "not an integer the field can hold (out of range)". It compares `why` word for word, so these
  // two phrases must stay the same as ParseNumber's.
  auto badNumber = [&](const char* what) {
    if (why != "out of range" && why != "not a finite number") return bad(what);
    return error = "not " + std::string(what) + " the field can hold (" + why + "): " + text, false;
  };
  switch (h.kind) {
    case FieldKind::Int:
    case FieldKind::Enum: {
      // An enumeration by its value's name, or by any number (also one that names no value).
      int v;
      const bool named = h.kind == FieldKind::Enum && EnumValueOf(h.enumNames, text, v);
      if (!named && !ParseNumber(text, v, &why))
        return badNumber(h.kind == FieldKind::Enum ? "a value name or an integer" : "an integer");
      // An enumeration goes through its setter, since its underlying type need not be int.
      if (h.kind == FieldKind::Int) *static_cast<int*>(h.ptr) = v;
      else h.setEnum(h.ptr, v);
      return true;
    }
    case FieldKind::Float: {
      float v;
      if (!ParseNumber(text, v, &why)) return badNumber("a number");
      *static_cast<float*>(h.ptr) = v;
      return true;
    }
    case FieldKind::Double: {
      double v;
      if (!ParseNumber(text, v, &why)) return badNumber("a number");
      *static_cast<double*>(h.ptr) = v;
      return true;
    }
    case FieldKind::Bool:
      if (!ParseBool(text, *static_cast<bool*>(h.ptr))) return bad("a boolean");
      return true;
    case FieldKind::String: *static_cast<std::string*>(h.ptr) = text; return true;
    case FieldKind::Vector2: {
      float v[2];
      if (!ParseVector(text, v, 2)) return bad("a vector x,y");
      *static_cast<Vector2*>(h.ptr) = {v[0], v[1]};
      return true;
    }
    case FieldKind::Vector3: {
      float v[3];
      if (!ParseVector(text, v, 3)) return bad("a vector x,y,z");
      *static_cast<Vector3*>(h.ptr) = {v[0], v[1], v[2]};
      return true;
    }
    case FieldKind::Quaternion: {
      float v[4];
      if (ParseVector(text, v, 3)) {
        *static_cast<Quaternion*>(h.ptr) = Quaternion::Euler(v[0], v[1], v[2]);
        return true;
      }
      if (!ParseVector(text, v, 4)) return bad("Euler angles x,y,z or a quaternion x,y,z,w");
      // Kept as a rotation: scaled to length 1, in double so that large components cannot overflow.
      double len = 0;
      for (float c : v) len += static_cast<double>(c) * c;
      len = std::sqrt(len);
      // Any length up to 1e-6 is refused, as there is no direction to scale up, and the negated
      // test would catch a NaN as well. Otherwise 0,0,3,4 has length 5 and is stored as
      // 0,0,0.6,0.8.
      if (!(len > 1e-6)) return error = "a rotation quaternion cannot be 0,0,0,0", false;
      *static_cast<Quaternion*>(h.ptr) = {static_cast<float>(v[0] / len), static_cast<float>(v[1] / len),
                                          static_cast<float>(v[2] / len), static_cast<float>(v[3] / len)};
      return true;
    }
    case FieldKind::Color: {
      float v[4];
      if (!ParseVector(text, v, 4)) return bad("a colour r,g,b,a");
      *static_cast<Color*>(h.ptr) = {v[0], v[1], v[2], v[3]};
      return true;
    }
    case FieldKind::Object: {
      GameObject* go = nullptr;
      // The word "null" clears the reference, so an object of that name cannot be assigned by it.
      if (text != "null") {
        go = resolve ? resolve(text) : nullptr;
        if (!go) return error = "no object at " + text, false;
      }
      // The setter receives the GameObject even when the field holds a component, and its refusal
      // is what "does not fit" reports.
      if (!h.setObject || !h.setObject(h.ptr, go)) return error = text + " does not fit the field", false;
      return true;
    }
    case FieldKind::List: return WriteList(h, text, resolve, error);
    case FieldKind::Asset:
      if (!h.setAsset) return error = "this kind of asset cannot be set from a scenario", false;
      if (!h.setAsset(h.ptr, text)) return error = std::string("no ") + h.assetKind + " named " + text, false;
      return true;
    default: return error = "this kind of field cannot be set from a scenario", false;
  }
}

// A whole list `[v1;v2;...]`: written only when every entry can be, so a bad entry changes nothing.
bool WriteList(const FieldHandle& h, const std::string& text, const ObjectResolver& resolve, std::string& error) {
  std::vector<std::string> entries;
  if (!SplitListText(text, entries))
    return error = "a whole list is written [v1;v2;...] ([] for none), got " + text, false;
  if (!h.assign) return error = "this list cannot be written whole", false;
  // The entries are written by index into the scratch list that `assign` hands over. For a list of
  // ints, "[1;2;x]" stops at the third entry with "entry 2: not an integer: x".
  return h.assign(h.ptr, entries.size(), [&](const FieldHandle& scratch) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (!WriteInto(scratch.at(scratch.ptr, i), entries[i], resolve, error))
        return error = "entry " + std::to_string(i) + ": " + error, false;
    return true;
  });
}
}  // namespace

namespace {
nlohmann::json DumpHandle(const FieldHandle& h);

// Gathers what Describe reports into one JSON object. DumpHandle makes a new one for each record,
// so nested names do not mix with the outer ones.
class DumpReflector : public Reflector {
 public:
  nlohmann::json out = nlohmann::json::object();

 protected:
  // A name already collected is turned down, so the first field described under it wins.
  bool WantsField(const char* name) override { return !out.contains(name); }
  bool WantsMethod(const char*) override { return false; }
  void OnField(void* owner, const FieldDesc& f) override {
    f.visit(owner, [&](const FieldHandle& h) { out[f.name] = DumpHandle(h); });
  }
  void OnValue(const char* name, const FieldHandle& h, const void*, FieldHandle (*)(void*), bool) override {
    out[name] = DumpHandle(h);
  }
};

// Numbers and booleans stay JSON values without the rounding of FormatValue. Object references are
// written by name and not followed, so components that refer to each other cannot send the dump
// round in circles.
nlohmann::json DumpHandle(const FieldHandle& h) {
  switch (h.kind) {
    case FieldKind::Int: return *static_cast<int*>(h.ptr);
    case FieldKind::Float: return *static_cast<float*>(h.ptr);
    case FieldKind::Double: return *static_cast<double*>(h.ptr);
    case FieldKind::Bool: return *static_cast<bool*>(h.ptr);
    case FieldKind::Enum: {
      if (const char* name = EnumValueName(h.enumNames, h.getEnum(h.ptr))) return name;
      return h.getEnum(h.ptr);
    }
    case FieldKind::List: {
      nlohmann::json a = nlohmann::json::array();
      size_t n = h.count(h.ptr);
      for (size_t i = 0; i < n; ++i) a.push_back(DumpHandle(h.at(h.ptr, i)));
      return a;
    }
    case FieldKind::Record: {
      if (!h.ptr) return nullptr;
      DumpReflector d;
      h.record(h.ptr)->Describe(h.ptr, d);
      return d.out;
    }
    default: return FormatValue(h);
  }
}
}  // namespace

nlohmann::json DumpFields(Component* c) {
  DumpReflector d;
  c->descriptor().Describe(c, d);
  return d.out;
}

}  // namespace qm
