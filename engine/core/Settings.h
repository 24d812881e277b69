// Deployment settings: built-in defaults, then settings.json in the profile directory, then
// overrides given on the command line or by a scenario.
#pragma once
#include <map>
#include <string>

namespace qm {

class LogSink;

class Settings {
 public:
  Settings();
  // Reads settings.json; a missing file is fine, a bad one is logged and ignored.
  void LoadFile(const std::string& path, LogSink& log);
  void Set(const std::string& key, const std::string& value) { values_[key] = value; }
  std::string Get(const std::string& key) const;
  bool GetBool(const std::string& key) const;
  double GetNumber(const std::string& key, double fallback) const;
  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  const std::map<std::string, std::string>& all() const { return values_; }

  // Where the bundled assets live (sample feed, banner images).
  static std::string AssetsDir();

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace qm
