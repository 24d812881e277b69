// The platform journal: one entry for every effect the game has outside its own objects (scene
// loads, quitting, links, sounds, adverts, web requests, file deletions). An entry is stored as its
// effect and arguments in a ring of kCapacityBytes allocated up front, and reads as the effect's line
// ("audio-oneshot ClickSource click 0.8") only when read, so writing one never allocates.
//
// Capacity: 4 MiB, about 80,000 one-shot sounds. Ten minutes of play with traffic, gunfire and the
// helicopter write some 30,000 entries at 50 sounds a second. A run that writes more keeps the newest
// entries, and says once, on stderr and in the log, that the oldest ones go.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/RecordRing.h"

namespace qm {

class LogSink;

// Each effect's line, with its arguments in order:
enum class JournalEffect : uint8_t {
  Line,                 // the whole line as one text
  SceneLoad,            // scene-load INDEX
  Quit,                 // quit
  OpenUrl,              // open-url URL
  Vibrate,              // vibrate
  ScreenSleep,          // screen-sleep never|SECONDS
  Volume,               // volume MASTER
  AudioOneShot,         // audio-oneshot SOURCE CLIP VOLUME
  AudioPlay,            // audio-play SOURCE CLIP
  AudioStop,            // audio-stop SOURCE
  AdInit,               // ad-init
  AdRequest,            // ad-request KIND SLOT UNITID npa=VALUE
  AdShow,               // ad-show KIND SLOT
  AdHide,               // ad-hide KIND SLOT
  AdDestroy,            // ad-destroy KIND SLOT
  AppOpenLoad,          // appopen-load
  AppOpenShow,          // appopen-show
  AnalyticsCollection,  // analytics-collection on|off
  HttpGet,              // http-get URL
  FileDelete,           // file-delete PATH
  Count
};

class Journal {
 public:
  static constexpr size_t kCapacityBytes = size_t{4} << 20;

  // `log` hears, once, that the journal has outgrown its storage.
  explicit Journal(LogSink* log = nullptr, size_t capacityBytes = kCapacityBytes);

  void Write(JournalEffect effect, std::initializer_list<RecordArg> args = {});
  void Write(std::string_view line) { Write(JournalEffect::Line, {line}); }
  // Optional, e.g. the tour's timeline: hears each line as it is written.
  std::function<void(const std::string&)> listener;

  // Entries are numbered from 0 in the order they were written, whatever was dropped since.
  uint64_t written() const { return ring_.written(); }
  // Entries numbered below this were dropped to make room for newer ones.
  uint64_t droppedBefore() const { return ring_.droppedBefore(); }
  // The lines of the kept entries numbered `since` or later.
  std::vector<std::string> lines(uint64_t since = 0) const;
  // Visits the kept entries numbered `since` or later: f(number, line). `line` is reused.
  template <class F>
  void ForEach(uint64_t since, F&& f) const {
    std::string line;
    ring_.ForEach(since, [&](uint64_t n, const RecordView& r) {
      line.clear();
      Format(r, line);
      f(n, static_cast<const std::string&>(line));
    });
  }
  // Drops every entry; numbering goes on.
  void Clear();
  // Drops every entry and sets a new capacity.
  void SetCapacity(size_t bytes);
  size_t capacity() const { return ring_.capacity(); }

  // The line of an entry. Texts are kept on one line: control characters read as %XX.
  static void Format(const RecordView& entry, std::string& out);

 private:
  RecordRing ring_;
  LogSink* log_;
  std::string listenerLine_;
  bool toldOverflow_ = false;
};

// Formats a volume or other small decimal the way journal lines write them: up to three decimals,
// trailing zeros dropped ("0.8", "1").
std::string JournalNumber(double v);

}  // namespace qm
