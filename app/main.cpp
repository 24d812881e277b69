// The quellmarsh executable: the tour (default), the scenario runner, and their options.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "app/App.h"
#include "app/Runner.h"
#include "app/Tour.h"

namespace {

// Turns the command line into an AppOptions, then plays either the tour or one scenario file with
// it. The checking helpers hand back a reason as text, empty on success, and main passes that to
// BadArguments. The profile directory is checked before --fresh may clear it, and a scenario is
// read in full before the App is built. The exit status is 2 for bad arguments or an unreadable
// file, 0 or 1 for a scenario, and RunTour's own result for the tour.
constexpr const char* kUsage =
    "usage: quellmarsh [tour] [options]\n"
    "       quellmarsh run FILE [options]\n"
    "\n"
    "  tour            play the built-in tour and print what the player sees (default)\n"
    "  run FILE        play a scenario file; ends with \"N passed, N failed\"\n"
    "\n"
    "options:\n"
    "  --profile DIR   profile directory (default $XDG_DATA_HOME/quellmarsh or ~/.local/share/quellmarsh)\n"
    "  --seed N        seed of the random generator (default 1)\n"
    "  --fps N         frames per second of the headless clock (default 60)\n"
    "  --set KEY=VALUE override a deployment setting (repeatable)\n"
    "  --fresh         start from an empty profile: removes the store, settings and banner cache first\n"
    "  --verbose       echo the game's log lines to standard error\n"
    "  --help          this text\n";

int BadArguments(const std::string& why) {
  std::cerr << "quellmarsh: " << why << " (see --help)\n";
  return 2;
}

// Leaves `out` untouched on failure, so callers may use it only after a true result.
bool ParseCount(const char* s, long long min, long long& out) {
  char* end = nullptr;
  // strtoll does not reset errno when it succeeds, so a stale value would reject a good number.
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  // errno catches overflow, `*end` trailing text ("60x" stops at the x), and `end == s` input
  // without digits.
  if (errno || !end || *end || end == s || v < min) return false;
  out = v;
  return true;
}

// Why `dir` cannot be the profile directory ("" when it can): something that is not a directory is
// there. A missing directory is made when the store first opens.
std::string NotAProfileDirectory(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    // Other errors, such as a plain file in the middle of the path, are reported.
    if (errno == ENOENT) return "";
    return "--profile " + dir + ": " + std::strerror(errno);
  }
  return S_ISDIR(st.st_mode) ? "" : "--profile " + dir + " is not a directory";
}

// Reads a scenario file (a regular file or a pipe, at most kMaxScenarioBytes); the reason when it
// cannot.
std::string ReadScenario(const std::string& file, std::string& text) {
  constexpr size_t kMaxScenarioBytes = 16u << 20;
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return "cannot read " + file + ": " + std::strerror(errno);
  // Turns away directories and devices; a device might never reach an end.
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return "cannot read " + file + ": it is not a file";
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot read " + file;
  text.clear();
  char chunk[65536];
  // The last, short read fails but still delivers bytes: 70000 bytes arrive as 65536, then 4464
  // through gcount(), and the next read gives 0 and ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    // Checked while reading because a pipe's size is not known beforehand.
    if (text.size() > kMaxScenarioBytes) return "cannot read " + file + ": it is longer than 16 MiB";
  }
  if (in.bad()) return "cannot read " + file;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  qm::AppOptions options;
  std::string mode = "tour", file;
  bool fresh = false, explicitProfile = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the next argument by advancing the loop's own `i`; null when there is none.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--profile") {
      const char* v = value("DIR");
      // An empty name is refused because an empty profileDir selects the default further down.
      if (!v || !*v) return BadArguments("--profile needs a directory");
      options.profileDir = v;
      explicitProfile = true;
    } else if (a == "--seed") {
      const char* v = value("N");
      long long n;
      if (!v || !ParseCount(v, 0, n)) return BadArguments("--seed needs a whole number");
      options.seed = static_cast<uint64_t>(n);
    } else if (a == "--fps") {
      const char* v = value("N");
      long long n;
      // The cap is tested after parsing has set `n`, and keeps the cast to int in range.
      if (!v || !ParseCount(v, 1, n) || n > 1000) return BadArguments("--fps needs a whole number from 1 to 1000");
      options.fps = static_cast<int>(n);
    } else if (a == "--set") {
      const char* v = value("KEY=VALUE");
      const char* eq = v ? std::strchr(v, '=') : nullptr;
      // Splits at the first '=': "A=B=C" sets A to "B=C", "A=" sets an empty value, and "=B" is
      // refused for want of a key.
      if (!eq || eq == v) return BadArguments("--set needs KEY=VALUE");
      options.settings[std::string(v, eq)] = eq + 1;
    } else if (a == "--fresh") {
      fresh = true;
    } else if (a == "--verbose") {
      options.echoLog = true;
    } else if (!a.empty() && a[0] == '-') {
      return BadArguments("unknown option " + a);
    } else if (a == "tour" && mode == "tour" && file.empty()) {
      mode = "tour";
    } else if (a == "run" && file.empty()) {
      mode = "run";
      if (i + 1 >= argc) return BadArguments("run needs a scenario FILE");
      file = argv[++i];
    } else {
      return BadArguments("unexpected argument " + a);
    }
  }
  if (options.profileDir.empty()) options.profileDir = qm::DefaultProfileDir();
  if (std::string why = NotAProfileDirectory(options.profileDir); !why.empty()) return BadArguments(why);
  if (fresh) {
    // Keeps a bare --fresh from wiping the player's default profile.
    if (!explicitProfile) return BadArguments("--fresh needs an explicit --profile");
    qm::ClearProfile(options.profileDir);
  }

  if (mode == "tour") return qm::RunTour(options, std::cout);

  std::string text;
  if (std::string why = ReadScenario(file, text); !why.empty()) return BadArguments(why);
  qm::App app(options);
  qm::Runner runner(app, std::cout);
  runner.RunText(text, file);
  runner.PrintSummary();
  // Status 1 means failed checks, as distinct from 2 for a command line that could not be used.
  return runner.failed() == 0 ? 0 : 1;
}
