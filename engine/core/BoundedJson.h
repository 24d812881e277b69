// JSON from outside the game (the settings file, the cross-promotion feeds), read within limits of
// size and nesting, and written out for inspection within a limit of size: no document can exhaust
// the stack or the memory of the game, whatever it holds.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qm {

struct JsonLimits {
  size_t maxBytes = 8u << 20;
  int maxDepth = 64;  // arrays and objects inside one another
};

// Parses `text`; false with `why` set when it is longer or nested deeper than the limits, or is not
// JSON.
bool ReadJson(std::string_view text, const JsonLimits& limits, nlohmann::json& out, std::string& why);

// The document as compact JSON text, for inspection: arrays and objects nested deeper than
// `maxDepth` are shown as "[...]" and "{...}", and the text stops after about `maxBytes`, ending in
// "...".
std::string InspectJson(const nlohmann::json& doc, size_t maxBytes = 16u << 10, int maxDepth = 32);

}  // namespace qm
