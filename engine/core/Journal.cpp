/*
 * Records effects in a ring and turns them back into text lines. Write stores the effect's number
 * and arguments, and renders a line at once only for a listener; later reads go through the same
 * Format, so both give the same text. The first entry dropped for room brings one warning, and
 * Clear or SetCapacity arms that warning again.
 */
#include "engine/core/Journal.h"

#include <cstdio>

#include "engine/core/Log.h"

namespace qm {

namespace {

// Each effect's line; every % takes the next argument.
constexpr const char* kLines[] = {
    "%",
    "scene-load %",
    "quit",
    "open-url %",
    "vibrate",
    "screen-sleep %",
    "volume %",
    "audio-oneshot % % %",
    "audio-play % %",
    "audio-stop %",
    "ad-init",
    "ad-request % % % npa=%",
    "ad-show % %",
    "ad-hide % %",
    "ad-destroy % %",
    "appopen-load",
    "appopen-show",
    "analytics-collection %",
    "http-get %",
    "file-delete %",
};
// kLines is indexed by the effect's number, so its order must follow the enum. This check catches
// a missing or extra line, but not two that are swapped.
static_assert(std::size(kLines) == static_cast<size_t>(JournalEffect::Count));

// A journal entry is one line whatever a text holds (an address from a feed, say).
void AppendOneLine(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Read as unsigned, bytes from 0x80 up are not negative and so pass the control test unchanged,
  // which keeps UTF-8 text whole.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      // A newline, 0x0A, has the high half 0 and the low half 10, and so becomes %0A.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

// Only texts can hold control characters, so numbers go straight to the shared formatting. A text
// marked as cut ends in dots.
void AppendArg(std::string& out, const RecordView::Arg& a) {
  if (a.kind != RecordArg::Kind::Text) return AppendRecordArg(out, a);
  AppendOneLine(out, a.text);
  if (a.cut) out += "...";
}

}  // namespace

Journal::Journal(LogSink* log, size_t capacityBytes) : ring_(capacityBytes), log_(log) {}

void Journal::Write(JournalEffect effect, std::initializer_list<RecordArg> args) {
  // A number outside the enum is stored as a plain line, whose pattern is a single place for an
  // argument.
  if (effect >= JournalEffect::Count) effect = JournalEffect::Line;
  const size_t dropped = ring_.Append(static_cast<uint8_t>(effect), args);
  if (listener) {
    listenerLine_.clear();
    Format(ring_.last(), listenerLine_);
    listener(listenerLine_);
  }
  if (dropped && !toldOverflow_) {
    toldOverflow_ = true;
    char line[160];
    // The shift turns bytes into KiB: the default 4 MiB reads as 4096.
    std::snprintf(line, sizeof line,
                  "journal: this run has outgrown the journal's %zu KiB; from now on the oldest entries are dropped",
                  ring_.capacity() >> 10);
    if (!log_ || !log_->echo) std::fprintf(stderr, "%s\n", line);  // an echoing log prints it itself
    if (log_) log_->Write(LogLevel::Warning, line);
  }
}

void Journal::Format(const RecordView& entry, std::string& out) {
  // A tag without a pattern falls back to entry 0, the plain line.
  const uint8_t tag = entry.tag() < std::size(kLines) ? entry.tag() : 0;
  const char* pattern = kLines[tag];
  // `pattern` moves on across the arguments. For "audio-play % %" with Horn and beep, the first
  // pass writes "audio-play Horn" and the second " beep"; a third argument would find the pattern
  // used up and follow after a space.
  entry.ForEachArg([&](const RecordView::Arg& a) {
    while (*pattern && *pattern != '%') out += *pattern++;
    if (*pattern == '%') ++pattern;
    else out += ' ';  // more arguments than the line has places: each goes on the end
    AppendArg(out, a);
  });
  for (; *pattern; ++pattern)
    if (*pattern != '%') out += *pattern;  // an argument left out reads as nothing
}

std::vector<std::string> Journal::lines(uint64_t since) const {
  std::vector<std::string> out;
  ForEach(since, [&](uint64_t, const std::string& line) { out.push_back(line); });
  return out;
}

void Journal::Clear() {
  ring_.Clear();
  toldOverflow_ = false;
}

void Journal::SetCapacity(size_t bytes) {
  ring_.Reset(bytes);
  toldOverflow_ = false;
}

std::string JournalNumber(double v) {
  std::string s;
  AppendDecimal(s, v);
  return s;
}

}  // namespace qm
