// The platform log: lines with a level, kept by the host so tests and scenarios can read them back.
// A line is stored as it was written (its texts copied, its numbers as numbers) in a ring of
// kCapacityBytes allocated up front, and becomes text only when read. Writing never allocates.
//
// Capacity: 2 MiB, about 20,000 lines of 100 characters: ten minutes of play with traffic logs a few
// thousand lines at most (ad events, feed messages, the route builder's errors). A run that writes
// more keeps the newest lines, and says once, on stderr and in the log, that the oldest ones go.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/RecordRing.h"

namespace qm {

enum class LogLevel : uint8_t { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class LogSink {
 public:
  static constexpr size_t kCapacityBytes = size_t{2} << 20;

  explicit LogSink(size_t capacityBytes = kCapacityBytes);

  void Write(LogLevel level, std::string_view text);
  // A line made of its parts in order, with nothing formatted until it is read.
  void Write(LogLevel level, std::initializer_list<RecordArg> parts);
  bool echo = false;  // also print each line to stderr

  // Lines are numbered from 0 in the order they were written, whatever was dropped since.
  uint64_t written() const { return ring_.written(); }
  // Lines numbered below this were dropped to make room for newer ones.
  uint64_t droppedBefore() const { return ring_.droppedBefore(); }
  // The kept lines numbered `since` or later.
  std::vector<LogLine> lines(uint64_t since = 0) const;
  // Visits the kept lines numbered `since` or later: f(number, level, text). `text` is reused
  // between lines.
  template <class F>
  void ForEach(uint64_t since, F&& f) const {
    std::string text;
    ring_.ForEach(since, [&](uint64_t n, const RecordView& r) {
      text.clear();
      Format(r, text);
      f(n, static_cast<LogLevel>(r.tag()), text);
    });
  }
  // Drops every line; numbering goes on.
  void Clear();
  // Drops every line and sets a new capacity.
  void SetCapacity(size_t bytes);
  size_t capacity() const { return ring_.capacity(); }

  static void Format(const RecordView& record, std::string& out);

 private:
  void Written(size_t dropped);

  RecordRing ring_;
  std::string echoText_;
  bool toldOverflow_ = false;
};

namespace Debug {
void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

// Writes a line of texts and numbers straight into the log, without building a string on the way:
// Debug::Log("Car ", name, " hit at ", speed, " m/s"). Decimals read with up to three decimals
// (RecordArg::Fixed for a set number).
void Write(LogLevel level, std::initializer_list<RecordArg> parts);
template <class... A>
  requires(sizeof...(A) > 1)
void Log(const A&... parts) {
  Write(LogLevel::Info, {RecordArg(parts)...});
}
template <class... A>
  requires(sizeof...(A) > 1)
void LogWarning(const A&... parts) {
  Write(LogLevel::Warning, {RecordArg(parts)...});
}
template <class... A>
  requires(sizeof...(A) > 1)
void LogError(const A&... parts) {
  Write(LogLevel::Error, {RecordArg(parts)...});
}
}  // namespace Debug

}  // namespace qm
