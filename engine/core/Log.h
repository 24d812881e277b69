// The platform log: plain lines, kept by the host so tests and scenarios can read them back.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class LogSink {
 public:
  void Write(LogLevel level, std::string_view text);
  const std::vector<LogLine>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  bool echo = false;  // also print each line to stderr

 private:
  std::vector<LogLine> lines_;
};

namespace Debug {
void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
}  // namespace Debug

}  // namespace qm
