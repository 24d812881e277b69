/*
 * Flattens a JSON object into key and text pairs and answers lookups from three maps in order of
 * precedence. A load replaces only the file's map, so defaults and overrides outlive it. Values
 * stay texts; the typed getters convert them on each call.
 */
#include "engine/core/Settings.h"

#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/ProfileDir.h"

namespace qm {

void Settings::LoadFile(const ProfileDir& profile, LogSink& log) {
  // Cleared before the early returns, so a profile without the file also drops what an earlier
  // read gave.
  file_.clear();
  if (!profile.available() || !profile.Exists(kFileName)) return;
  std::string text, error;
  if (!profile.ReadFile(kFileName, kMaxFileBytes, text, error)) {
    log.Write(LogLevel::Error, "settings: " + error + "; using the built-in settings");
    return;
  }
  LoadText(text, kFileName, log);
}

bool Settings::LoadText(std::string_view text, const std::string& source, LogSink& log) {
  nlohmann::json j;
  std::string why;
  if (!ReadJson(text, JsonLimits{kMaxFileBytes, kMaxFileDepth}, j, why) || !j.is_object()) {
    log.Write(LogLevel::Error, "settings: " + source + (why.empty() ? " is not a JSON object" : " cannot be read: " + why) +
                                   "; using the built-in settings");
    return false;
  }
  std::map<std::string, std::string> read;
  for (auto& [key, value] : j.items()) {
    // The number 0.5 becomes "0.5" and an array its compact JSON, such as [1,2]; a null or nested
    // object is skipped and the other keys still load.
    if (value.is_string()) read[key] = value.get<std::string>();
    else if (value.is_boolean()) read[key] = value.get<bool>() ? "true" : "false";
    else if (value.is_number() || value.is_array())
      read[key] = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else log.Write(LogLevel::Warning, "settings: ignoring " + key + " (not a text, number or boolean)");
  }
  file_ = std::move(read);
  return true;
}

std::string Settings::Get(const std::string& key) const {
  for (const auto* layer : {&overrides_, &file_, &values_})
    if (auto it = layer->find(key); it != layer->end()) return it->second;
  // An unknown key reads the same as one set to an empty text; Has tells them apart.
  return std::string();
}

bool Settings::Has(const std::string& key) const {
  return overrides_.count(key) != 0 || file_.count(key) != 0 || values_.count(key) != 0;
}

std::map<std::string, std::string> Settings::all() const {
  std::map<std::string, std::string> merged = values_;
  // The reverse of the order in Get: later layers overwrite, so overrides go last.
  for (const auto* layer : {&file_, &overrides_})
    for (const auto& [key, value] : *layer) merged[key] = value;
  return merged;
}

// The match is exact: "True" and "on" read as false, as does a missing key.
bool Settings::GetBool(const std::string& key) const {
  std::string v = Get(key);
  return v == "true" || v == "1" || v == "yes";
}

double Settings::GetNumber(const std::string& key, double fallback) const {
  double v = fallback;
  return ParseNumber(Get(key), v) ? v : fallback;
}

}  // namespace qm
