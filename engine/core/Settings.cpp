#include "engine/core/Settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace qm {

void Settings::LoadFile(const std::string& path, LogSink& log) {
  std::ifstream in(path);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    log.Write(LogLevel::Error, "settings: " + path + " is not a JSON object; using the built-in settings");
    return;
  }
  for (auto& [key, value] : j.items()) {
    if (value.is_string()) values_[key] = value.get<std::string>();
    else if (value.is_boolean()) values_[key] = value.get<bool>() ? "true" : "false";
    else if (value.is_number() || value.is_array()) values_[key] = value.dump();
    else log.Write(LogLevel::Warning, "settings: ignoring " + key + " (not a text, number or boolean)");
  }
}

std::string Settings::Get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

bool Settings::GetBool(const std::string& key) const {
  std::string v = Get(key);
  return v == "true" || v == "1" || v == "yes";
}

double Settings::GetNumber(const std::string& key, double fallback) const {
  try {
    std::string v = Get(key);
    return v.empty() ? fallback : std::stod(v);
  } catch (...) {
    return fallback;
  }
}

}  // namespace qm
