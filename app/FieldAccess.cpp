#include "app/FieldAccess.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"

namespace qm {

namespace {

struct Segment {
  std::string name;
  std::vector<long long> indices;
};

bool ParsePath(const std::string& path, std::vector<Segment>& out) {
  size_t i = 0;
  while (i < path.size()) {
    Segment s;
    while (i < path.size() && path[i] != '.' && path[i] != '[') s.name += path[i++];
    while (i < path.size() && path[i] == '[') {
      size_t close = path.find(']', i);
      if (close == std::string::npos) return false;
      long long idx;
      if (!ParseInt(path.substr(i + 1, close - i - 1), idx)) return false;
      s.indices.push_back(idx);
      i = close + 1;
    }
    if (s.name.empty()) return false;
    out.push_back(std::move(s));
    if (i < path.size()) {
      if (path[i] != '.') return false;
      ++i;
    }
  }
  return !out.empty();
}

bool VectorPart(const FieldHandle& h, const std::string& name, FieldHandle& out);

// Applies the indices of a segment, then continues with the next segment or hands over the leaf.
bool Descend(const FieldHandle& h, const std::vector<Segment>& segs, size_t seg, size_t idx, const FieldUse& use,
             std::string& error);

bool Continue(void* record, void (*reflect)(void*, Reflector&), const std::vector<Segment>& segs, size_t seg,
              const FieldUse& use, std::string& error) {
  bool ok = false;
  FieldFinder finder(segs[seg].name, [&](const FieldHandle& h) { ok = Descend(h, segs, seg, 0, use, error); });
  reflect(record, finder);
  if (!finder.found) error = "no field " + segs[seg].name;
  return finder.found && ok;
}

bool Descend(const FieldHandle& h, const std::vector<Segment>& segs, size_t seg, size_t idx, const FieldUse& use,
             std::string& error) {
  if (idx < segs[seg].indices.size()) {
    if (h.kind != FieldKind::List) return error = segs[seg].name + " is not a list", false;
    long long i = segs[seg].indices[idx];
    size_t n = h.count(h.ptr);
    if (i < 0 || static_cast<size_t>(i) >= n)
      return error = segs[seg].name + "[" + std::to_string(i) + "] is out of range (" + std::to_string(n) + " entries)",
             false;
    return Descend(h.at(h.ptr, static_cast<size_t>(i)), segs, seg, idx + 1, use, error);
  }
  if (seg + 1 == segs.size()) {
    use(h);
    return true;
  }
  if (h.kind == FieldKind::Record) return Continue(h.ptr, h.reflect, segs, seg + 1, use, error);
  if (FieldHandle part; segs[seg + 1].indices.empty() && VectorPart(h, segs[seg + 1].name, part))
    return Descend(part, segs, seg + 1, 0, use, error);
  if (h.kind == FieldKind::Object) {
    // Fields of the referenced component, when the reference is to one.
    auto* c = dynamic_cast<Component*>(h.getObject(h.ptr));
    if (!c) return error = segs[seg].name + " is null or not a component", false;
    return Continue(
        c, [](void* p, Reflector& r) { static_cast<Component*>(p)->Reflect(r); }, segs, seg + 1, use, error);
  }
  return error = segs[seg].name + " has no fields", false;
}

// `.x`, `.y`, `.z`, `.w` of a vector or quaternion (`.r` ... `.a` of a colour) as a number field.
bool VectorPart(const FieldHandle& h, const std::string& name, FieldHandle& out) {
  if (name.size() != 1) return false;
  static const std::string kAxes = "xyzw", kChannels = "rgba";
  size_t i = kAxes.find(name[0]);
  size_t n = h.kind == FieldKind::Vector2 ? 2 : h.kind == FieldKind::Vector3 ? 3 : h.kind == FieldKind::Quaternion ? 4 : 0;
  if (h.kind == FieldKind::Color) i = kChannels.find(name[0]), n = 4;
  if (n == 0 || i == std::string::npos || i >= n) return false;
  out = FieldHandle{};
  out.kind = FieldKind::Float;
  out.ptr = static_cast<float*>(h.ptr) + i;  // the types are plain runs of floats
  out.readOnly = h.readOnly;
  return true;
}

bool Near(double a, double b, double tol, bool angles) {
  if (angles) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d) <= tol;
  }
  return std::fabs(a - b) <= tol;
}

const char* ObjectName(Object* o) {
  if (auto* go = dynamic_cast<GameObject*>(o)) return go->name.c_str();
  if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject()->name.c_str();
  return "?";
}

}  // namespace

std::string FormatNumber(double v) {
  if (std::fabs(v) < 5e-7) v = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

bool ParseVector(const std::string& text, float* out, int n) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (static_cast<int>(parts.size()) != n) return false;
  for (int i = 0; i < n; ++i) {
    double v;
    if (!ParseFloat(parts[i], v)) return false;
    out[i] = static_cast<float>(v);
  }
  return true;
}

bool WithField(Component* c, const std::string& path, const FieldUse& use, std::string& error) {
  std::vector<Segment> segs;
  if (!ParsePath(path, segs)) return error = "bad field path " + path, false;
  return Continue(
      c, [](void* p, Reflector& r) { static_cast<Component*>(p)->Reflect(r); }, segs, 0, use, error);
}

std::string FormatValue(const FieldHandle& h) {
  switch (h.kind) {
    case FieldKind::Int: return std::to_string(*static_cast<int*>(h.ptr));
    case FieldKind::Float: return FormatNumber(*static_cast<float*>(h.ptr));
    case FieldKind::Double: return FormatNumber(*static_cast<double*>(h.ptr));
    case FieldKind::Bool: return *static_cast<bool*>(h.ptr) ? "true" : "false";
    case FieldKind::String: return *static_cast<std::string*>(h.ptr);
    case FieldKind::Enum: {
      const int v = h.getEnum(h.ptr);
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
    case FieldKind::List: {
      std::string count = "#";
      count += std::to_string(h.count(h.ptr));
      return count;
    }
    case FieldKind::Record: return "{record}";
  }
  return "?";
}

bool ValueMatches(const FieldHandle& h, const std::string& expected, double tol, bool angles) {
  switch (h.kind) {
    case FieldKind::Int:
    case FieldKind::Float:
    case FieldKind::Double:
    case FieldKind::Enum: {
      // `<V` and `>V` hold when the number is below / above V.
      const char bound = !expected.empty() && (expected[0] == '<' || expected[0] == '>') ? expected[0] : 0;
      double want;
      int named;
      if (h.kind == FieldKind::Enum && EnumValueOf(h.enumNames, expected, named)) want = named;
      else if (!ParseFloat(bound ? expected.substr(1) : expected, want)) return false;
      double got = h.kind == FieldKind::Int     ? *static_cast<int*>(h.ptr)
                   : h.kind == FieldKind::Float ? *static_cast<float*>(h.ptr)
                   : h.kind == FieldKind::Enum  ? h.getEnum(h.ptr)
                                                : *static_cast<double*>(h.ptr);
      if (bound) return bound == '<' ? got < want : got > want;
      return Near(got, want, tol, angles);
    }
    case FieldKind::Vector2:
    case FieldKind::Vector3:
    case FieldKind::Quaternion:
    case FieldKind::Color: {
      int n = h.kind == FieldKind::Vector2 ? 2 : h.kind == FieldKind::Color ? 4 : 3;
      float want[4], got[4];
      if (!ParseVector(expected, want, n)) return false;
      if (h.kind == FieldKind::Vector2) {
        auto* v = static_cast<Vector2*>(h.ptr);
        got[0] = v->x, got[1] = v->y;
      } else if (h.kind == FieldKind::Vector3) {
        auto* v = static_cast<Vector3*>(h.ptr);
        got[0] = v->x, got[1] = v->y, got[2] = v->z;
      } else if (h.kind == FieldKind::Quaternion) {
        Vector3 e = static_cast<Quaternion*>(h.ptr)->eulerAngles();
        got[0] = e.x, got[1] = e.y, got[2] = e.z;
        angles = true;
      } else {
        auto* c = static_cast<Color*>(h.ptr);
        got[0] = c->r, got[1] = c->g, got[2] = c->b, got[3] = c->a;
      }
      for (int i = 0; i < n; ++i)
        if (!Near(got[i], want[i], tol, angles)) return false;
      return true;
    }
    case FieldKind::List:
      if (!expected.empty() && expected[0] == '#') return FormatValue(h) == expected;
      return false;
    default: return FormatValue(h) == expected;
  }
}

bool WriteValue(const FieldHandle& h, const std::string& text, const ObjectResolver& resolve, std::string& error) {
  if (h.readOnly) return error = "the field is read-only", false;
  auto bad = [&](const char* what) { return error = "not " + std::string(what) + ": " + text, false; };
  switch (h.kind) {
    case FieldKind::Int:
    case FieldKind::Enum: {
      long long v;
      int named;
      if (h.kind == FieldKind::Enum && EnumValueOf(h.enumNames, text, named)) v = named;
      else if (!ParseInt(text, v)) return bad(h.kind == FieldKind::Enum ? "a value name or an integer" : "an integer");
      if (h.kind == FieldKind::Int) *static_cast<int*>(h.ptr) = static_cast<int>(v);
      else h.setEnum(h.ptr, static_cast<int>(v));
      return true;
    }
    case FieldKind::Float:
    case FieldKind::Double: {
      double v;
      if (!ParseFloat(text, v)) return bad("a number");
      if (h.kind == FieldKind::Float) *static_cast<float*>(h.ptr) = static_cast<float>(v);
      else *static_cast<double*>(h.ptr) = v;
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
      float v[3];
      if (!ParseVector(text, v, 3)) return bad("Euler angles x,y,z");
      *static_cast<Quaternion*>(h.ptr) = Quaternion::Euler(v[0], v[1], v[2]);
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
      if (text != "null") {
        go = resolve ? resolve(text) : nullptr;
        if (!go) return error = "no object at " + text, false;
      }
      if (!h.setObject || !h.setObject(h.ptr, go)) return error = text + " does not fit the field", false;
      return true;
    }
    default: return error = "this kind of field cannot be set from a scenario", false;
  }
}

namespace {
nlohmann::json DumpHandle(const FieldHandle& h);

class DumpReflector : public Reflector {
 public:
  nlohmann::json out = nlohmann::json::object();

 protected:
  bool WantsMethod(const char*) override { return false; }
  void OnField(const char* name, const FieldHandle& h) override { out[name] = DumpHandle(h); }
};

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
      DumpReflector d;
      h.reflect(h.ptr, d);
      return d.out;
    }
    default: return FormatValue(h);
  }
}
}  // namespace

nlohmann::json DumpFields(Component* c) {
  DumpReflector d;
  c->Reflect(d);
  return d.out;
}

}  // namespace qm
