// Deployment settings: settings.json in the profile directory, then overrides given on the command
// line or by a scenario, over the defaults that the application registers at start.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace qm {

class LogSink;
class ProfileDir;

class Settings {
 public:
  static constexpr const char* kFileName = "settings.json";
  // The settings file is written by people: a small, flat JSON object.
  static constexpr size_t kMaxFileBytes = 1u << 20;
  static constexpr int kMaxFileDepth = 16;

  // Reads settings.json of the profile, replacing what an earlier read gave. A missing file is fine;
  // one that cannot be read as settings (a link, a pipe, a folder, too long, nested too deep, not a
  // JSON object) is one log line, and the built-in settings stay.
  void LoadFile(const ProfileDir& profile, LogSink& log);
  // The same from the text of a settings file; `source` names it in log lines.
  bool LoadText(std::string_view text, const std::string& source, LogSink& log);
  // An override: it stays when the file is read again.
  void Set(const std::string& key, const std::string& value) { overrides_[key] = value; }
  // The value of `key` while neither the file nor an override gives one; registering it again
  // changes nothing.
  void SetDefault(const std::string& key, const std::string& value) { values_.try_emplace(key, value); }
  std::string Get(const std::string& key) const;
  bool GetBool(const std::string& key) const;
  double GetNumber(const std::string& key, double fallback) const;
  bool Has(const std::string& key) const;
  std::map<std::string, std::string> all() const;

 private:
  std::map<std::string, std::string> values_;     // the application's defaults
  std::map<std::string, std::string> file_;       // from settings.json
  std::map<std::string, std::string> overrides_;  // --set, a scenario's `setting`
};

}  // namespace qm
