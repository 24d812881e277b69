/*
 * Reads JSON text under limits and prints a parsed document under limits. ReadJson checks the
 * size, then the nesting with a flat scan, and only then lets the parser see the text. InspectJson
 * walks the document recursively with an Inspector, whose cut_ flag ends all output once the byte
 * budget is spent.
 */
#include "engine/core/BoundedJson.h"

#include <algorithm>

namespace qm {

namespace {

// The deepest nesting of arrays and objects in `text`, counted without parsing: brackets inside
// strings do not count. Stops counting once past `limit`.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  // The scan ends at limit + 1 at the latest, which is enough for the caller's "deeper than" test.
  for (size_t i = 0; i < text.size() && deepest <= limit; ++i) {
    char c = text[i];
    if (inString) {
      // Steps over the escaped character, so the quote in \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

class Inspector {
 public:
  Inspector(size_t maxBytes, int maxDepth) : maxBytes_(maxBytes), maxDepth_(maxDepth) {}

  void Write(const nlohmann::json& v, int depth) {
    if (Full()) return;
    // Invalid UTF-8 is replaced, where dump's default handler would throw.
    if (!v.is_structured()) return Append(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    const bool array = v.is_array();
    // Bounds the recursion as well as the text: with maxDepth_ 1, [[1],2] prints as [[...],2]. An
    // empty array at that depth also shows as "[...]".
    if (depth >= maxDepth_) return Append(array ? "[...]" : "{...}");
    Append(array ? "[" : "{");
    bool first = true;
    for (auto it = v.begin(); it != v.end() && !Full(); ++it) {
      if (!first) Append(",");
      first = false;
      if (!array) Append(nlohmann::json(it.key()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ":");
      Write(*it, depth + 1);
    }
    Append(array ? "]" : "}");
  }

  std::string Take() { return std::move(out_); }

 private:
  bool Full() const { return cut_; }
  void Append(const std::string& s) {
    if (cut_) return;
    // The dots come on top of the budget: with maxBytes_ 4, [1,2,3] becomes "[1,2...".
    if (out_.size() + s.size() > maxBytes_) {
      out_.append(s, 0, maxBytes_ > out_.size() ? maxBytes_ - out_.size() : 0);
      out_ += "...";
      cut_ = true;
      return;
    }
    out_ += s;
  }

  size_t maxBytes_;
  int maxDepth_;
  std::string out_;
  bool cut_ = false;
};

}  // namespace

bool ReadJson(std::string_view text, const JsonLimits& limits, nlohmann::json& out, std::string& why) {
  if (text.size() > limits.maxBytes) {
    why = "it is longer than " + std::to_string(limits.maxBytes) + " bytes";
    return false;
  }
  if (NestingDepth(text, limits.maxDepth) > limits.maxDepth) {
    why = "it is nested deeper than " + std::to_string(limits.maxDepth) + " levels";
    return false;
  }
  try {
    out = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Only a failed parse resets the output to null; the two limit checks above return with it
    // untouched.
    out = nullptr;
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its tag
    std::string_view what = e.what();
    size_t tag = what.find("] ");
    why = "it is not JSON (" + std::string(tag == std::string_view::npos ? what : what.substr(tag + 2)) + ")";
    return false;
  }
  return true;
}

std::string InspectJson(const nlohmann::json& doc, size_t maxBytes, int maxDepth) {
  Inspector inspector(maxBytes, maxDepth);
  inspector.Write(doc, 0);
  return inspector.Take();
}

}  // namespace qm
