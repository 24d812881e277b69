/*
 * Stores log lines as records in a ring and makes text of them when they are read or echoed. The
 * Debug functions hand their parts to the log of the current runtime's environment, or print them
 * to stderr when no runtime is current. The warning about dropped lines is itself a line in the
 * same ring.
 */
#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Runtime.h"

namespace qm {

LogSink::LogSink(size_t capacityBytes) : ring_(capacityBytes) {}

// Wraps the text as a single part, so both overloads share one path.
void LogSink::Write(LogLevel level, std::string_view text) { Write(level, {RecordArg(text)}); }

void LogSink::Write(LogLevel level, std::initializer_list<RecordArg> parts) {
  const size_t dropped = ring_.Append(static_cast<uint8_t>(level), parts);
  if (echo) {
    echoText_.clear();
    Format(ring_.last(), echoText_);
    // The prefix is for stderr alone; a stored line carries its level in the record's tag.
    std::fprintf(stderr, "%s%s\n", level == LogLevel::Error ? "error: " : "", echoText_.c_str());
  }
  if (dropped && !toldOverflow_) {
    // Must be set before the warning is written: that Write comes back through this function and
    // may drop lines itself, and without the flag it would warn again without end.
    toldOverflow_ = true;
    char line[160];
    std::snprintf(line, sizeof line,
                  "log: this run has outgrown the log's %zu KiB; from now on the oldest lines are dropped",
                  ring_.capacity() >> 10);
    if (!echo) std::fprintf(stderr, "%s\n", line);  // an echoing log prints it as it writes it
    Write(LogLevel::Warning, line);
  }
}

std::vector<LogLine> LogSink::lines(uint64_t since) const {
  std::vector<LogLine> out;
  ForEach(since, [&](uint64_t, LogLevel level, const std::string& text) { out.push_back({level, text}); });
  return out;
}

void LogSink::Clear() {
  ring_.Clear();
  toldOverflow_ = false;
}

void LogSink::SetCapacity(size_t bytes) {
  ring_.Reset(bytes);
  toldOverflow_ = false;
}

// Parts are joined with nothing between them, so callers put the spaces into their texts.
void LogSink::Format(const RecordView& record, std::string& out) {
  record.ForEachArg([&](const RecordView::Arg& a) { AppendRecordArg(out, a); });
}

namespace Debug {

void Write(LogLevel level, std::initializer_list<RecordArg> parts) {
  if (Runtime* rt = Runtime::Current()) return rt->env().log.Write(level, parts);
  // No application to keep it: straight to stderr.
  static thread_local std::string text;
  // The buffer keeps its storage from one call to the next, one per thread, so the last line has
  // to be emptied out first.
  text.clear();
  for (const RecordArg& part : parts) AppendRecordArg(text, part);
  text += '\n';
  // The line and its newline go out in one call, by length, so a zero byte in a text does not cut
  // it short.
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// A single text comes here; the templates of the same name take two or more parts.
void Log(std::string_view text) { Write(LogLevel::Info, {text}); }
void LogWarning(std::string_view text) { Write(LogLevel::Warning, {text}); }
void LogError(std::string_view text) { Write(LogLevel::Error, {text}); }

}  // namespace Debug

}  // namespace qm
