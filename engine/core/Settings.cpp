#include "engine/core/Settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

#ifndef QM_ASSETS_DIR
#define QM_ASSETS_DIR "assets"
#endif

namespace qm {

std::string Settings::AssetsDir() { return QM_ASSETS_DIR; }

Settings::Settings() {
  values_ = {
      {"store_url", "https://store.example.com"},
      {"developer_name", "Zarnok Games"},
      {"privacy_url", "https://example.com"},
      {"promo_feed_url", "file://" + AssetsDir() + "/promo/feed.json"},
      {"promo_backscreen_feed_url", "file://" + AssetsDir() + "/promo/backscreen.json"},
      {"installed_packages", ""},
      {"ad_test_mode", "false"},
      {"ad_unit_appopen", "ca-app-pub-0000000000000000/9000000000"},
  };
  const char* kinds[] = {"banner", "interstitial", "rewarded", "rewardedinterstitial"};
  for (int k = 0; k < 4; ++k)
    for (int n = 0; n < 3; ++n)
      values_["ad_unit_" + std::string(kinds[k]) + "_" + std::to_string(n)] =
          "ca-app-pub-0000000000000000/" + std::to_string(1000000000 + k * 10 + n);
}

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
