// Deployment settings: settings.json in the profile directory, then overrides given on the command
// line or by a scenario, over the defaults that the application registers at start.
#pragma once
#include <map>
#include <string>

namespace qm {

class LogSink;

class Settings {
 public:
  // Reads settings.json; a missing file is fine, a bad one is logged and ignored.
  void LoadFile(const std::string& path, LogSink& log);
  void Set(const std::string& key, const std::string& value) { values_[key] = value; }
  // The value of `key` while neither the file nor an override gives one; registering it again
  // changes nothing.
  void SetDefault(const std::string& key, const std::string& value) { values_.try_emplace(key, value); }
  std::string Get(const std::string& key) const;
  bool GetBool(const std::string& key) const;
  double GetNumber(const std::string& key, double fallback) const;
  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  const std::map<std::string, std::string>& all() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace qm
