// The log and the journal: lines read back as written, the storage bound (newest records kept, the
// overflow told once), and writes that allocate nothing.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

// Values go in through braced lists of typed arguments and must come back as exact text lines,
// from the journal by effect and from the log by level. The storage underneath is checked by
// itself against a plain list of what was written, then through both front ends with bounds small
// enough to overflow. Record numbers count from zero over the whole run, so a dropped count is
// also the number of the oldest record kept. The last test runs a scene and checks that a frame
// writing to both makes no allocation once warmed up.
TEST(JournalLines, ReadBackInTheirPlatformForms) {
  struct Case {
    JournalEffect effect;
    std::vector<RecordArg> args;
    const char* line;
  } cases[] = {
      {JournalEffect::AudioOneShot, {"ClickSource", "click", 0.8f}, "audio-oneshot ClickSource click 0.8"},
      {JournalEffect::AudioOneShot, {"Gun", "shot", 1.0}, "audio-oneshot Gun shot 1"},
      {JournalEffect::Volume, {0.3333}, "volume 0.333"},
      {JournalEffect::Volume, {0.0626}, "volume 0.063"},
      {JournalEffect::Volume, {-0.0001}, "volume 0"},
      {JournalEffect::Volume, {2.5e6}, "volume 2500000"},
      {JournalEffect::AudioPlay, {"MusicSource", "menu"}, "audio-play MusicSource menu"},
      {JournalEffect::AudioStop, {"MusicSource"}, "audio-stop MusicSource"},
      {JournalEffect::SceneLoad, {1}, "scene-load 1"},
      {JournalEffect::Quit, {}, "quit"},
      {JournalEffect::ScreenSleep, {"never"}, "screen-sleep never"},
      {JournalEffect::ScreenSleep, {30}, "screen-sleep 30"},
      {JournalEffect::AdRequest, {"banner", 2, "ca-app-pub-1/2", "-"}, "ad-request banner 2 ca-app-pub-1/2 npa=-"},
      {JournalEffect::AdRequest, {"rewarded", 0, "", "1"}, "ad-request rewarded 0  npa=1"},
      {JournalEffect::AdHide, {"banner", 0}, "ad-hide banner 0"},
      {JournalEffect::AppOpenShow, {}, "appopen-show"},
      {JournalEffect::AnalyticsCollection, {"on"}, "analytics-collection on"},
      // An address from outside stays on one line.
      {JournalEffect::HttpGet, {"http://x/a\nb\x7f"}, "http-get http://x/a%0Ab%7F"},
      {JournalEffect::OpenUrl, {"market://details?id=a b"}, "open-url market://details?id=a b"},
      {JournalEffect::FileDelete, {"banner-cache/a_1.png"}, "file-delete banner-cache/a_1.png"},
      {JournalEffect::Line, {"custom effect 7"}, "custom effect 7"},
  };
  Journal journal;
  for (auto& c : cases) {
    journal.Clear();
    // A braced list has its length fixed at compile time, so the vector of a row has to be spelled
    // out by size. The default branch passes four arguments; a row with five would lose its last
    // one here.
    switch (c.args.size()) {  // the writers pass their arguments as a braced list
      case 0: journal.Write(c.effect); break;
      case 1: journal.Write(c.effect, {c.args[0]}); break;
      case 2: journal.Write(c.effect, {c.args[0], c.args[1]}); break;
      case 3: journal.Write(c.effect, {c.args[0], c.args[1], c.args[2]}); break;
      default: journal.Write(c.effect, {c.args[0], c.args[1], c.args[2], c.args[3]}); break;
    }
    // Comparing the whole list also proves that one write makes one line. Numbers keep at most
    // three decimals without trailing zeros: 0.0626 reads 0.063, and -0.0001 rounds to 0 and loses
    // its sign.
    EXPECT_EQ(journal.lines(), std::vector<std::string>{c.line});
  }
  // Widened to double, 0.8f is about 0.800000012; rounding to three decimals brings back the 0.8
  // that was written in the code.
  EXPECT_EQ(JournalNumber(0.8f), "0.8");
}

TEST(LogLines, PartsReadAsOneLine) {
  LogSink log;
  const std::string name = "TrafficCar7";
  // One argument of each accepted kind. The empty view adds nothing, not even a space, so the name
  // runs straight on into " hit at ".
  log.Write(LogLevel::Warning, {"Car ", name, std::string_view{}, " hit at ", 12.5f, " m/s, ", 3, " times, ", -4LL, ' ', size_t{9}});
  // Fixed keeps its decimals where a plain number drops them, so 2.0 with two reads 2.00. The tiny
  // negative rounds to 0.00 without a minus sign.
  log.Write(LogLevel::Info, {"speed ", RecordArg::Fixed(2.0, 2), ", nothing ", RecordArg::Fixed(-0.0001, 2)});
  log.Write(LogLevel::Error, std::string(RecordRing::kMaxTextBytes + 100, 'x'));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, LogLevel::Warning);
  EXPECT_EQ(lines[0].text, "Car TrafficCar7 hit at 12.5 m/s, 3 times, -4 9");
  EXPECT_EQ(lines[1].text, "speed 2.00, nothing 0.00");
  // A text longer than a record holds is kept in part and says it was cut.
  EXPECT_EQ(lines[2].text, std::string(RecordRing::kMaxTextBytes, 'x') + "...");
}

// The ring against a plain model: whatever the sizes, the kept records are the newest ones, whole,
// and the storage never grows.
TEST(RecordRing, KeepsTheNewestRecordsWhole) {
  // The texts average roughly 500 bytes, so 20000 of them come to about 10 MB and pass through
  // these 16 KiB hundreds of times.
  RecordRing ring(16 * 1024);
  std::deque<std::string> model;
  std::mt19937 gen(7);
  uint64_t dropped = 0;
  for (int i = 0; i < 20000; ++i) {
    // About a third of the texts may reach 2999 letters and the others stay under 40, so one
    // append may have to push out many short records. A text must fit a record's text limit, since
    // a cut one would no longer equal its model.
    const size_t len = gen() % 3 == 0 ? gen() % 3000 : gen() % 40;
    std::string text(len, static_cast<char>('a' + i % 26));
    text += std::to_string(i);
    // Append returns how many old records it pushed out; the sum must agree with the ring's own
    // count. The tag and the number are both derived from i, so a mixed-up record shows.
    dropped += ring.Append(static_cast<uint8_t>(i % 7), {text, i});
    model.push_back(text);
    ASSERT_LE(ring.bytesUsed(), ring.capacity());
  }
  ASSERT_EQ(ring.written(), 20000u);
  ASSERT_EQ(ring.droppedBefore(), dropped);
  // The kept records are one unbroken run ending at the newest.
  ASSERT_EQ(ring.first() + ring.size(), ring.written());
  ASSERT_GT(ring.size(), 10u);
  size_t checked = 0;
  // The record number n equals the i it was written with, and so its index in the model. Record
  // 19999, for example, has tag 0, since 19999 is 7 * 2857, and letters 'f'.
  ring.ForEach(ring.first(), [&](uint64_t n, const RecordView& r) {
    EXPECT_EQ(r.tag(), n % 7);
    std::string text;
    int64_t number = -1;
    r.ForEachArg([&](const RecordView::Arg& a) {
      if (a.kind == RecordArg::Kind::Text) text = a.text;
      else number = a.i;
    });
    EXPECT_EQ(text, model[n]);
    EXPECT_EQ(number, static_cast<int64_t>(n));
    ++checked;
  });
  EXPECT_EQ(checked, ring.size());
}

// Writes `n` numbered journal lines.
void Fill(Journal& journal, int from, int n) {
  for (int i = from; i < from + n; ++i) journal.Write(JournalEffect::AudioOneShot, {"Gun", "shot", i});
}

TEST(JournalBound, KeepsTheNewestEntriesAndSaysSoOnce) {
  LogSink log;
  Journal journal(&log, 64 * 1024);
  ::testing::internal::CaptureStderr();
  Fill(journal, 0, 10000);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(journal.written(), 10000u);
  const auto lines = journal.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), 10000u);
  EXPECT_EQ(journal.droppedBefore(), 10000u - lines.size());
  // With d entries dropped, numbers 0 to d - 1 are gone, so the oldest one left carries the number
  // d.
  EXPECT_EQ(lines.front(), "audio-oneshot Gun shot " + std::to_string(journal.droppedBefore()));
  EXPECT_EQ(lines.back(), "audio-oneshot Gun shot 9999");
  // One line on stderr and one in the log, however many entries went.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("journal: this run has outgrown the journal's 64 KiB"), std::string::npos) << err;
  const auto logged = log.lines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].level, LogLevel::Warning);
  EXPECT_EQ(logged[0].text + "\n", err);
}

TEST(LogBound, TheLogTellsItsOwnOverflowOnce) {
  LogSink log(32 * 1024);
  ::testing::internal::CaptureStderr();
  std::string toldAfterFirstDrop;
  for (int i = 0; i < 5000; ++i) {
    // Read before the write, so that the one write that first drops a record can be told from
    // later ones. The notice is then the newest line; by the end, later lines may have pushed it
    // out as well.
    const bool full = log.droppedBefore() > 0;
    log.Write(LogLevel::Info, {"line ", i});
    if (!full && log.droppedBefore() > 0) toldAfterFirstDrop = log.lines().back().text;
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(toldAfterFirstDrop + "\n", err);
  EXPECT_NE(err.find("log: this run has outgrown the log's 32 KiB"), std::string::npos) << err;
  EXPECT_EQ(log.lines().back().text, "line 4999");
  // The 5000 lines and the notice, which is itself a record of this log.
  EXPECT_EQ(log.written(), 5001u);
}

// A component that, every frame, plays a one-shot sound and logs a line with numbers.
class Gunner final : public Component {
  QM_COMPONENT(Gunner)
 public:
  const AudioClip* shot = AudioClip::Get("shot");
  int shots = 0;
  void Update() override {
    GetComponent<AudioSource>()->PlayOneShot(shot, 0.8f);
    // Counted before the line is logged, so the first one reads shot 1 at 0.25 s.
    ++shots;
    Debug::Log("Gunner fired shot ", shots, " at ", 0.25f * static_cast<float>(shots), " s");
  }
};

TEST(LogJournalWrites, AFrameThatPlaysASoundAndLogsALineAllocatesNothing) {
  if (!alloc::Available()) GTEST_SKIP() << "the sanitizer runtime owns the allocator";
  Environment env;
  Runtime rt(env);
  GameObject* go = rt.CreateGameObject("GunSource");
  go->AddComponent<AudioSource>();
  go->AddComponent<Gunner>();
  // Ten frames first, so that one-time allocations are over before counting starts. They also
  // count as shots: 10 + 100 gives shot 110, at 110 * 0.25 = 27.5 s.
  for (int i = 0; i < 10; ++i) rt.RunFrame();
  const uint64_t journalBefore = env.journal.written(), logBefore = env.log.written();
  alloc::Scope scope;
  for (int i = 0; i < 100; ++i) rt.RunFrame();
  // The count is read before the calls to lines() below, which build strings and would add to it.
  EXPECT_EQ(scope.count(), 0);
  EXPECT_EQ(env.journal.written() - journalBefore, 100u);
  EXPECT_EQ(env.log.written() - logBefore, 100u);
  EXPECT_EQ(env.journal.lines().back(), "audio-oneshot GunSource shot 0.8");
  EXPECT_EQ(env.log.lines().back().text, "Gunner fired shot 110 at 27.5 s");
}

}  // namespace
}  // namespace qm
