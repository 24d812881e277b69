/*
 * Runs scenario text line by line against the application and counts what passes and fails.
 * RunLine splits a line into words and Execute passes them to the command named first; commands
 * either drive the application or state an expectation. A command that cannot be carried out
 * throws, RunLine turns that into a counted and printed failure, and the next line still runs.
 * Rt() guards whatever needs a running application. The positions set by `mark` and the lock on
 * the store last from one line to the next, so the order of lines matters.
 */
#include "app/Runner.h"

#include <fnmatch.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <iostream>
#include <thread>

#include "app/FieldAccess.h"
#include "app/RunnerExtensions.h"
#include "engine/core/Layers.h"
#include "engine/core/NumberText.h"
#include "engine/packages/Joystick.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "engine/ui/HoldButton.h"
#include "engine/ui/UI.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// The ranges the runner's number arguments may take: a day of waiting, a world a thousand
// kilometres across.
constexpr double kMaxWaitSeconds = 86400;
// Wall-clock seconds, unlike those of `wait`, which are turned into frames.
constexpr double kMaxSettleSeconds = 3600;
// Bounds `steps` as well, where it counts physics steps. At 60 frames a second it is about 46
// hours of game time.
constexpr long long kMaxFrames = 10000000;
// At this distance neighbouring float values are 0.0625 apart.
constexpr float kWorldLimit = 1e6f;
// Axis and joystick values beyond 1 are the game's to clamp; only what no input can be is refused.
constexpr float kInputLimit = 1e6f;
// Applies in both directions, as a negative age puts a file's time in the future.
constexpr double kMaxAgeDays = 36500;
// `steps` gives up when this much frame time passes without a physics step (a time scale of 0).
constexpr double kMaxSecondsWithoutStep = 10;

// A number argument, within the range the command can take.
template <class T>
T NumberIn(const std::string& s, const char* what, T min, T max) {
  // The type follows from the bounds passed: 0LL asks for a whole number, 0.0 for a double. Errors
  // are thrown as runtime_error, which RunLine reports just like a Failure.
  T v{};
  std::string why;
  if (!ParseNumberIn(s, min, max, v, &why))
    throw std::runtime_error(std::string(what) + " must be a number from " + FormatNumber(static_cast<double>(min)) +
                             " to " + FormatNumber(static_cast<double>(max)) + ", got " + s + " (" + why + ")");
  return v;
}

float Coordinate(const std::string& s, const char* what) { return NumberIn(s, what, -kWorldLimit, kWorldLimit); }

// A path relative to the profile directory that cannot leave it.
std::string ProfileRelative(const std::string& rel) {
  // Glob patterns pass through here too, so a pattern that would climb out is refused before any
  // search.
  if (!ProfileDir::IsConfined(rel)) throw std::runtime_error("the path must stay inside the profile: " + rel);
  return rel;
}

// Files under the profile whose relative path matches a shell-style glob (`*` does not cross `/`).
// Links are neither followed nor matched.
std::vector<std::string> GlobProfile(const Environment& env, const std::string& pattern) {
  std::vector<std::string> out;
  // A profile held in memory has no directory and matches nothing, instead of searching some other
  // place.
  fs::path root(env.profileDir());
  // The calls that take `ec` report trouble through it instead of throwing, so an unreadable
  // directory ends the search with what was found so far.
  std::error_code ec;
  if (root.empty() || !fs::exists(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // symlink_status looks at the link and not at its target, so a link to a regular file does not
    // count as one.
    if (!fs::is_regular_file(it->symlink_status(ec))) continue;
    std::string rel = fs::relative(it->path(), root, ec).generic_string();
    if (fnmatch(pattern.c_str(), rel.c_str(), FNM_PATHNAME) == 0) out.push_back(rel);
  }
  return out;
}

// `\n` and `\t` become a newline and a tab, any other escaped character stands for itself, and a
// lone backslash at the end is kept. SplitWords has already halved doubled backslashes inside
// double quotes, so "\\n" in double quotes arrives as `\n` and turns into a newline, while in
// single quotes it ends up as a backslash and an n.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Judges by the path's wording alone, in any case, so eulerAngles.y and rotationSpeed both compare
// modulo 360. The cast matters because tolower is undefined for negative char values.
bool IsAngleField(const std::string& field) {
  std::string lower;
  for (char c : field) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("euler") != std::string::npos || lower.find("rotation") != std::string::npos;
}

}  // namespace

// Both references are kept, so the application and the stream must outlive the runner.
Runner::Runner(App& app, std::ostream& out) : app_(app), out_(out) {}

Runner::~Runner() = default;

// Quotes may open in the middle of a word: a"b c"d is the single word `ab cd`. Single quotes take
// everything literally, double quotes know `\"` and `\\`, and outside quotes a backslash is an
// ordinary character.
std::vector<std::string> Runner::SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string cur;
  bool inWord = false;
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      else if (quote == '"' && c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
        cur += line[++i];
      else cur += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      // Set even if nothing stands between the quotes, so `""` yields an empty argument instead of
      // none.
      inWord = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (inWord) words.push_back(cur), cur.clear(), inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  // Lines are split one at a time, so a quote cannot run on into the next line.
  if (quote) throw std::runtime_error("unterminated quote");
  if (inWord) words.push_back(cur);
  return words;
}

void Runner::RunText(const std::string& text, const std::string& source) {
  source_ = source;
  lineNo_ = 0;
  size_t start = 0;
  // With `<=` a text that ends in a newline gives one last empty line, which RunLine skips. A last
  // line without a newline sets `start` to one past the size, and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++lineNo_;
    RunLine(text.substr(start, end - start));
    start = end + 1;
  }
}

// Blank lines and `#` lines return before currentLine_ changes. A `#` further along a line is an
// ordinary character, not a comment.
void Runner::RunLine(const std::string& raw) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return;
  currentLine_ = line.substr(first);
  try {
    Args w = SplitWords(line);
    if (w.empty()) return;
    Execute(w);
    // Runs after an expectation that did not hold too, since Fail only counts and prints; a
    // command that threw skips it. Whatever it throws counts against the same line.
    if (afterCommand) afterCommand(w);
  } catch (const Failure& f) {
    Fail(f.message);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// Does not throw, so code that calls it must return by itself if it is not to go on.
void Runner::Fail(const std::string& message) {
  ++failed_;
  out_ << source_ << ":" << lineNo_ << ": " << currentLine_ << "\n    " << message << "\n";
}

void Runner::Expect(bool holds, const std::string& message) {
  if (holds) Pass();
  else Fail(message);
}

void Runner::PrintSummary() { out_ << passed_ << " passed, " << failed_ << " failed\n"; }

// App::runtime() is null before a launch and also once a quit was requested, so commands stop at
// either. The resolver is set on each call because every launch makes a fresh runtime. Commands
// call this again after running a frame instead of keeping the reference, as that frame may have
// ended the application.
Runtime& Runner::Rt() {
  Runtime* rt = app_.runtime();
  if (!rt) throw Failure{"the application is not running (launch it first)"};
  rt->resolver = [this](const std::string& p) { return TryFindPath(p); };
  return *rt;
}

// ---------------------------------------------------------------- paths and targets

GameObject* Runner::FindPath(const std::string& path) {
  // The first step matches an object of that name anywhere, not just at the root, and each later
  // step matches at any depth below. `Canvas/Play` therefore finds Play inside Canvas/Menu, and a
  // longer path is only needed to settle a tie.
  Runtime& rt = Rt();
  std::vector<std::string> steps;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    steps.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Catches a leading, trailing or doubled slash, and an empty path, which splits into one empty
  // step.
  for (auto& s : steps)
    if (s.empty()) throw Failure{"bad path " + path};
  std::vector<GameObject*> matches;
  for (auto& go : rt.objects())
    if (go->name == steps[0] && !go->IsDestroyRequested()) matches.push_back(go.get());
  for (size_t i = 1; i < steps.size(); ++i) {
    std::vector<GameObject*> next;
    for (GameObject* m : matches) {
      std::vector<Transform*> stack(m->transform()->children().begin(), m->transform()->children().end());
      while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject* g = t->gameObject();
        // Skipping before the children are pushed drops the whole subtree of an object that is
        // about to go.
        if (g->IsDestroyRequested()) continue;
        // Matches can lie inside one another. If an A contains another A, a B below the inner one
        // is reached from both, and without the find it would be reported as two objects.
        if (g->name == steps[i] && std::find(next.begin(), next.end(), g) == next.end()) next.push_back(g);
        stack.insert(stack.end(), t->children().begin(), t->children().end());
      }
    }
    matches.swap(next);
  }
  // CmdExpect recognises a missing object by the opening words "no object", so the two must change
  // together.
  if (matches.empty()) throw Failure{"no object at " + path};
  if (matches.size() > 1) throw Failure{std::to_string(matches.size()) + " objects match " + path + "; name it by a longer path"};
  return matches[0];
}

// For callers that want a pointer and not an exception. Null stands for a missing object, an
// ambiguous or malformed path and an application that is not running, so the reason is lost.
GameObject* Runner::TryFindPath(const std::string& path) {
  try {
    return FindPath(path);
  } catch (const Failure&) {
    return nullptr;
  }
}

Component* Runner::FindTarget(const std::string& target) {
  Runtime& rt = Rt();
  // The last colon divides path and type, so object names may contain colons themselves.
  size_t colon = target.rfind(':');
  if (colon != std::string::npos) return FindComponentOn(target.substr(0, colon), target.substr(colon + 1));
  Component* found = nullptr;
  int count = 0;
  for (auto& go : rt.objects()) {
    if (go->IsDestroyRequested()) continue;
    // The type name must be equal, so a base type does not find its derived ones. Components on
    // inactive objects count as well.
    for (auto& c : go->components())
      if (target == c->TypeName() && !c->IsDestroyRequested()) found = c.get(), ++count;
  }
  if (count == 0) throw Failure{"no live " + target + " (use PATH:Type to name a component)"};
  if (count > 1) throw Failure{std::to_string(count) + " live " + target + " components; name one as PATH:" + target};
  return found;
}

// `PATH:Type`, or `PATH:Type[N]` for the N-th (from 0) of several components of one type on the
// object, in the order they were added.
Component* Runner::FindComponentOn(const std::string& path, std::string type) {
  GameObject* go = FindPath(path);
  // Stays -1 when no index is written. That keeps a bare type, which must be unique, apart from an
  // explicit `[0]`.
  long long index = -1;
  if (const size_t open = type.find('['); open != std::string::npos) {
    // For "Wheel[2]" the bracket is at 5 and the size is 8, so one character is read as the index.
    if (type.back() != ']' || !ParseInt(type.substr(open + 1, type.size() - open - 2), index) || index < 0)
      throw Failure{"bad component index in " + path + ":" + type + " (PATH:Type[N] names the N-th, from 0)"};
    type.resize(open);
  }
  // Holds live components only, so the indexes of later ones shift down when an earlier one is
  // being destroyed. DumpObject numbers them the same way.
  std::vector<Component*> of;
  for (auto& c : go->components())
    if (type == c->TypeName() && !c->IsDestroyRequested()) of.push_back(c.get());
  const std::string n = std::to_string(of.size());
  if (of.empty()) throw Failure{path + " has no " + type};
  if (index < 0 && of.size() > 1)
    throw Failure{path + " has " + n + " " + type + " components; name one as " + path + ":" + type + "[0] to [" +
                  std::to_string(of.size() - 1) + "]"};
  if (index >= static_cast<long long>(of.size()))
    throw Failure{path + " has " + n + " " + type + " component(s), so " + type + "[" + std::to_string(index) +
                  "] names none"};
  return of[index < 0 ? 0 : static_cast<size_t>(index)];
}

bool Runner::WithTargetField(const std::string& target, const std::string& field, FieldUse use, std::string& error) {
  Rt();  // fields, static ones too, are read while the application runs
  if (target.find(':') != std::string::npos) return WithField(FindTarget(target), field, use, error);
  // A type of static values only (Time), or a component type with no live component: its statics.
  if (const TypeDescriptor* type = FindStaticType(target)) return WithStaticField(*type, field, use, error);
  try {
    return WithField(FindTarget(target), field, use, error);
  } catch (const Failure&) {
    // Reached when FindTarget finds no live component of the type or more than one. If the statics
    // do not help either, the first failure is thrown on, since it explains the target, and
    // staticError is dropped. A live component that merely lacks the field returns false above and
    // does not get here.
    const TypeDescriptor* type = FindTypeDescriptor(target);
    std::string staticError;
    if (type && WithStaticField(*type, field, use, staticError)) return true;
    throw;
  }
}

// The dot is searched for after the last colon, so dots in object names do no harm:
// `Car.v2:Engine.Inputs.RPM` gives `Car.v2:Engine` and `Inputs.RPM`. Without a colon the first dot
// divides, as in `Time.timeScale`.
void Runner::SplitTargetField(const std::string& words, std::string& target, std::string& field) {
  size_t colon = words.rfind(':');
  size_t dot = words.find('.', colon == std::string::npos ? 0 : colon);
  if (dot == std::string::npos || dot == 0 || dot + 1 == words.size())
    throw Failure{"expected TARGET.NAME, got " + words};
  target = words.substr(0, dot);
  field = words.substr(dot + 1);
}

// ---------------------------------------------------------------- dispatch

void Runner::Execute(const Args& w) {
  const std::string& c = w[0];
  // `n` counts the words after the command, and the check must come before a handler reads w[1] or
  // w[2]. Handlers called without it test the number of words themselves.
  auto need = [&](size_t n) {
    if (w.size() < n + 1) throw Failure{c + " needs " + std::to_string(n) + " argument(s)"};
  };
  if (c == "launch") {
    app_.Launch();
  } else if (c == "quit") {
    // Called for its check alone, so that `quit` fails when nothing is running.
    Rt();
    app_.End();
  } else if (c == "pause" || c == "resume") {
    Rt().SetPaused(c == "pause");
  } else if (c == "wait") {
    CmdWait(w);
  } else if (c == "frames") {
    CmdFrames(w);
  } else if (c == "steps") {
    CmdSteps(w);
  } else if (c == "settle") {
    CmdSettle(w);
  } else if (c == "press") {
    need(1), CmdPress(w);
  } else if (c == "call") {
    need(1), CmdCall(w);
  } else if (c == "key" || c == "hold" || c == "release") {
    need(1), CmdKey(w);
  } else if (c == "axis") {
    need(2);
    if (w[1] != "Horizontal" && w[1] != "Vertical") throw Failure{"unknown axis " + w[1]};
    Rt().input().SetAxis(w[1], NumberIn(w[2], "the axis value", -kInputLimit, kInputLimit));
  } else if (c == "joystick") {
    need(2), CmdJoystick(w);
  } else if (c == "teleport") {
    need(2), CmdTeleport(w);
  } else if (c == "set") {
    need(2), CmdSet(w);
  } else if (c == "store") {
    need(1), CmdStore(w);
  } else if (c == "setting") {
    // Goes straight to the environment without Rt(), so it needs no running application; `network`
    // and the profile commands work the same way.
    need(2), app_.env().settings.Set(w[1], w[2]);
  } else if (c == "file") {
    need(2), CmdFile(w);
  } else if (c == "network") {
    need(1);
    if (w[1] != "on" && w[1] != "off") throw Failure{"network takes on or off"};
    app_.env().networkReachable = w[1] == "on";
  } else if (c == "adnet") {
    need(1);
    std::string error;
    if (!AdnetCommand(app_, Args(w.begin() + 1, w.end()), error)) throw Failure{error};
  } else if (c == "expect") {
    need(1), CmdExpect(w);
  } else if (c == "mark") {
    // Remembers how many lines had been written, not the lines, so the expectations that follow
    // consider only what came later.
    logMark_ = app_.env().log.written();
    journalMark_ = app_.env().journal.written();
  } else if (c == "dump") {
    CmdDump(w);
  } else if (c == "snapshot") {
    need(1);
    std::string error;
    if (!SnapshotCommand(app_, w[1], error)) throw Failure{error};
  } else if (c == "echo") {
    std::string text;
    for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
    out_ << text << "\n";
  } else {
    throw Failure{"unknown command " + c};
  }
}

// ---------------------------------------------------------------- time

void Runner::RunFrames(long long n) {
  // A frame may end the application, so this is checked before each one; the remaining frames are
  // then dropped without a failure.
  for (long long i = 0; i < n && app_.running(); ++i) app_.Frame();
}

void Runner::CmdWait(const Args& w) {
  if (w.size() < 2) throw Failure{"wait needs SECONDS"};
  double seconds = NumberIn(w[1], "wait", 0.0, kMaxWaitSeconds);
  Runtime& rt = Rt();
  // No frames run in the background, so the time passes as real time instead.
  if (rt.paused()) {
    rt.AdvanceRealTime(seconds);
    return;
  }
  const double fps = app_.options().fps;
  // Rounds up to whole frames: 1.01 s at 60 frames a second is 60.6 and runs 61. The small
  // deduction absorbs rounding noise; 0.07 s at 100 frames a second multiplies to
  // 7.000000000000001, which would otherwise run 8 frames.
  RunFrames(static_cast<long long>(std::ceil(seconds * fps - 1e-6)));
}

void Runner::CmdFrames(const Args& w) {
  if (w.size() < 2) throw Failure{"frames needs N"};
  long long n = NumberIn(w[1], "frames", 0LL, kMaxFrames);
  // Refused instead of ignored, because a scenario would otherwise go on as if the frames had run.
  if (Rt().paused()) throw Failure{"no frames run while the application is in the background"};
  RunFrames(n);
}

// Whole frames, the last of them held to the steps still owed, so a frame that would run two steps
// runs only the one asked for. Without a step for kMaxSecondsWithoutStep of frames it gives up.
void Runner::CmdSteps(const Args& w) {
  if (w.size() < 2) throw Failure{"steps needs N"};
  const long long n = NumberIn(w[1], "steps", 0LL, kMaxFrames);
  if (Rt().paused()) throw Failure{"no frames run while the application is in the background"};
  // 600 frames at 60 frames a second, counted in a row and not over the whole command.
  const long long idleLimit = static_cast<long long>(kMaxSecondsWithoutStep * app_.options().fps);
  // A goal on the world's running step counter, so what is still owed is always `until - done`.
  const long long until = Rt().GetModule<PhysicsWorld>().stepCount() + n;
  long long idle = 0;
  while (app_.running()) {
    Runtime& rt = Rt();
    const long long done = rt.GetModule<PhysicsWorld>().stepCount();
    if (done >= until) return;
    if (idle >= idleLimit)
      throw Failure{"no physics step ran in " + FormatNumber(kMaxSecondsWithoutStep) + " s of frames (Time.timeScale " +
                    FormatNumber(rt.time().timeScale) + ", Time.fixedDeltaTime " +
                    FormatNumber(rt.time().fixedDeltaTime) + "); " + std::to_string(until - done) + " of " +
                    std::to_string(n) + " steps did not run"};
    // Set again for each pass, as it holds for the next frame only. With frames of 1/30 s and a
    // fixed step of 0.02 s a frame can be due two steps; if one is owed, it runs one.
    rt.LimitFixedStepsOfNextFrame(until - done);
    app_.Frame();
    // Any step resets the count. The running test comes first because Rt() throws once the
    // application has ended.
    idle = app_.running() && Rt().GetModule<PhysicsWorld>().stepCount() == done ? idle + 1 : 0;
  }
}

void Runner::CmdSettle(const Args& w) {
  double limit = w.size() > 1 ? NumberIn(w[1], "settle", 0.0, kMaxSettleSeconds) : 10.0;
  Runtime& rt = Rt();
  if (rt.paused()) throw Failure{"no frames run while the application is in the background"};
  // A steady clock does not jump when the system time is changed. An application that is not busy
  // returns without running a frame.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
  while (app_.running() && Rt().Busy()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw Failure{"still busy after " + FormatNumber(limit) + " s (web requests or ad-network events pending)"};
    app_.Frame();
    // Transfers run on the wall clock; keep game time from racing ahead of them.
    if (app_.running() && Rt().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// ---------------------------------------------------------------- input

void Runner::CmdPress(const Args& w) {
  GameObject* go = FindPath(w[1]);
  if (!go->activeInHierarchy()) throw Failure{w[1] + " is not active, so it cannot be pressed"};
  auto* button = go->GetComponent<Button>();
  // A Button on the same object takes precedence, and the hold control is used only without one.
  if (auto* hold = go->GetComponent<HoldButton>(); hold && !button) {
    // A tap: touched and let go with the next frame's input.
    std::string error;
    // Lift is tried only if Touch succeeded, and `error` then belongs to whichever of them
    // refused. No frame runs here, unlike in `key`.
    if (!hold->Touch(&error) || !hold->Lift(&error)) throw Failure{error};
    return;
  }
  if (!button) throw Failure{w[1] + " is not a control"};
  std::string error;
  if (!button->Press(&error)) throw Failure{error};
}

void Runner::CmdCall(const Args& w) {
  std::string target, op;
  SplitTargetField(w[1], target, op);
  Component* c = FindTarget(target);
  std::string error;
  // Everything after the target is passed on as arguments. Execute made sure of two words, so with
  // none left the span is empty and not out of bounds.
  if (!Rt().CallEntryPoint(c, op, std::span<const std::string>(w.data() + 2, w.size() - 2), &error))
    throw Failure{error};
}

void Runner::CmdKey(const Args& w) {
  KeyCode k = KeyCodeFromName(w[1]);
  const bool holding = w[0] == "hold" || w[0] == "release";
  // Key names win: only a word that names no key is looked up as the path of an on-screen control.
  if (k == KeyCode::None && holding) return CmdHoldControl(w);
  if (k == KeyCode::None) throw Failure{"unknown key " + w[1]};
  Runtime& rt = Rt();
  if (holding) {
    // The key stays down until `release`, however many frames run in between.
    rt.input().SetKey(k, w[0] == "hold");
    return;
  }
  if (rt.paused()) throw Failure{"no frames run while the application is in the background"};
  // Down for one frame and up for the next, so the game can see both the press and the release.
  // The first frame may end the application, hence the check before the second half.
  rt.input().SetKey(k, true);
  app_.Frame();
  if (app_.running()) {
    Rt().input().SetKey(k, false);
    app_.Frame();
  }
}

// The joystick of the controls now shown: the one on-screen joystick active in the scene.
void Runner::CmdJoystick(const Args& w) {
  const float x = NumberIn(w[1], "X", -kInputLimit, kInputLimit), y = NumberIn(w[2], "Y", -kInputLimit, kInputLimit);
  Joystick* shown = nullptr;
  int count = 0;
  for (auto& go : Rt().objects()) {
    if (go->IsDestroyRequested() || !go->activeInHierarchy()) continue;
    if (auto* j = go->GetComponent<Joystick>(); j && j->enabled()) shown = j, ++count;
  }
  if (count == 0) throw Failure{"no on-screen joystick is shown"};
  if (count > 1) throw Failure{std::to_string(count) + " on-screen joysticks are shown"};
  // Exactly 0,0 means letting go, which is not the same call as holding the stick at its centre.
  if (x == 0 && y == 0) shown->Release();
  else shown->Hold(x, y);
}

// `hold PATH` / `release PATH` of an on-screen hold control (a pedal, a steering arrow).
void Runner::CmdHoldControl(const Args& w) {
  GameObject* go = nullptr;
  // The word may have been meant as a key, so the path error is wrapped in a message that mentions
  // both.
  try {
    go = FindPath(w[1]);
  } catch (const Failure& f) {
    throw Failure{"unknown key or control " + w[1] + " (" + f.message + ")"};
  }
  auto* control = go->GetComponent<HoldButton>();
  if (!control) throw Failure{w[1] + " is not a hold control"};
  std::string error;
  if (!(w[0] == "hold" ? control->Touch(&error) : control->Lift(&error))) throw Failure{error};
}

void Runner::CmdTeleport(const Args& w) {
  GameObject* go = FindPath(w[1]);
  Transform* t = go->transform();
  // Three or four numbers after the path, else ONTO [DY].
  if (w.size() >= 5) {
    Vector3 at{Coordinate(w[2], "X"), Coordinate(w[3], "Y"), Coordinate(w[4], "Z")};
    // Read before anything moves, so a bad YAW leaves the object where it was.
    float yaw = w.size() > 5 ? NumberIn(w[5], "YAW", -36000.0f, 36000.0f) : 0.0f;
    t->SetPosition(at);
    // Without YAW the old rotation stays; with it, any tilt is reset to 0 as well.
    if (w.size() > 5) t->SetRotation(Quaternion::Euler(0, yaw, 0));
  } else {
    GameObject* onto = FindPath(w[2]);
    float dy = w.size() > 3 ? Coordinate(w[3], "DY") : 0.0f;
    // Only the heading is taken over, so the object stands upright even if the one it is put onto
    // is tilted.
    Vector3 heading = onto->transform()->eulerAngles();
    t->SetPosition(onto->transform()->position() + Vector3{0, dy, 0});
    t->SetRotation(Quaternion::Euler(0, heading.y, 0));
  }
  // Comes after position and rotation are both set, so the runtime is told of the final placement.
  Rt().NotifyTeleported(go);
}

void Runner::CmdSet(const Args& w) {
  std::string target, field;
  SplitTargetField(w[1], target, field);
  const std::string& value = w[2];
  // GameObject and Transform get their special treatment only after a colon; a bare type name
  // leaves `type` empty and takes the general route below.
  size_t colon = target.rfind(':');
  std::string type = colon == std::string::npos ? "" : target.substr(colon + 1);
  if (type == "GameObject") {
    GameObject* go = FindPath(target.substr(0, colon));
    bool b;
    // A value that is no boolean falls through to the "cannot set" message at the end of the
    // block.
    if (field == "activeSelf" && ParseBool(value, b)) return go->SetActive(b);
    if (field == "tag") return void(go->tag = value);
    if (field == "layer") {
      long long n;
      int layer = ParseInt(value, n) ? static_cast<int>(n) : LayerNames::Find(value);
      if (layer < 0 || layer > 31) throw Failure{"no layer " + value};
      return void(go->layer = layer);
    }
    throw Failure{"cannot set GameObject." + field + " to " + value};
  }
  std::string error;
  // Two things can go wrong: the path may lead nowhere, which the field lookup returns, or the
  // value may be refused, which only this flag shows.
  bool wrote = false;
  ObjectResolver resolve = [this](const std::string& p) { return TryFindPath(p); };
  auto write = [&](const FieldHandle& h) { wrote = WriteValue(h, value, resolve, error); };
  if (type == "Transform") {
    Transform* t = FindPath(target.substr(0, colon))->transform();
    float v[3] = {};
    // These five are set whole through the Transform's own setters. Anything else, such as
    // position.x, is written as a field, and `v` is then unused.
    const bool whole = field == "position" || field == "eulerAngles" || field == "localPosition" ||
                       field == "localEulerAngles" || field == "localScale";
    if (whole && !ParseVector(value, v, 3)) throw Failure{"expected x,y,z, got " + value};
    Vector3 vec{v[0], v[1], v[2]};
    if (field == "position") t->SetPosition(vec);
    else if (field == "eulerAngles") t->SetEulerAngles(vec);
    else if (field == "localPosition") t->SetLocalPosition(vec);
    else if (field == "localEulerAngles") t->SetLocalEulerAngles(vec);
    else if (field == "localScale") t->SetLocalScale(vec);
    else if (!WithField(t, field, write, error) || !wrote) throw Failure{"cannot set Transform." + field + ": " + error};
    // Every write to a Transform counts as a teleport, a change of scale included.
    Rt().NotifyTeleported(t->gameObject());
    return;
  }
  if (!WithTargetField(target, field, write, error)) throw Failure{error};
  if (!wrote) throw Failure{field + ": " + error};
}

// ---------------------------------------------------------------- profile

void Runner::CmdStore(const Args& w) {
  Environment& env = app_.env();
  if (w[1] == "lock" || w[1] == "unlock") return StoreLockCommand(w[1] == "lock");
  if (w[1] != "clear" && (w[1] != "set" || w.size() < 4))
    throw Failure{"store set KEY VALUE, store clear, store lock or store unlock"};
  Store& store = Store::Of(env);
  // notKept() gives a reason when the store is not kept. Stopping here avoids a write that would
  // look as if it had worked.
  if (!store.notKept().empty()) throw Failure{"the store cannot be written: " + store.notKept()};
  bool written = false;
  if (w[1] == "clear") {
    // The `s:` prefix decides the type in the branches below: `store set K 42` stores a number,
    // `store set K s:42` the text 42.
    written = store.DeleteAll();
  } else if (const std::string& v = w[3]; v.rfind("s:", 0) == 0) {
    written = store.SetString(w[2], v.substr(2));
  } else {
    int n = 0;
    std::string why;
    if (!ParseNumber(v, n, &why))
      throw Failure{"store values are 32-bit integers, or texts written s:TEXT; got " + v + " (" + why + ")"};
    written = store.SetInt(w[2], n);
  }
  if (!written) throw Failure{"the store write failed (see the log)"};
}

// Another program takes the store file (`store lock`) or lets it go (`store unlock`). The game's own
// connection closes first, as a closed app holds none; it opens again when next used.
void Runner::StoreLockCommand(bool lock) {
  Environment& env = app_.env();
  if (env.profileDir().empty()) throw Failure{"this run has no profile directory"};
  if (!lock) {
    // storeLock_ is set exactly while the lock is held, so locking twice or unlocking twice is
    // reported as a mistake in the scenario.
    if (!storeLock_) throw Failure{"store unlock: the store is not locked"};
    storeLock_.reset();
    return;
  }
  if (storeLock_) throw Failure{"store lock: the store is locked already"};
  Store::CloseOf(env);
  std::string error;
  storeLock_ = StoreLock::Take(env.ProfilePath(Store::kFileName), error);
  // storeLock_ is null after a failed attempt, so a later `store lock` can try again. The game's
  // connection has been closed by then in either case.
  if (!storeLock_) throw Failure{"store lock: " + error};
}

void Runner::CmdFile(const Args& w) {
  Environment& env = app_.env();
  if (env.profileDir().empty()) throw Failure{"this run has no profile directory"};
  if (w[1] == "put") {
    if (w.size() < 4) throw Failure{"file put RELPATH TEXT"};
    const std::string text = Unescape(w[3]);
    std::string error;
    if (!env.profile().WriteFile(ProfileRelative(w[2]),
                                 std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()), error))
      throw Failure{"cannot write " + w[2] + ": " + error};
    // A store file changed under the game's connection is read afresh.
    if (w[2].rfind(Store::kFileName, 0) == 0) Store::CloseOf(env);
  } else if (w[1] == "age") {
    if (w.size() < 4) throw Failure{"file age RELPATH DAYS"};
    // The age counts back from now: 2 days set the time 172800 seconds earlier.
    double days = NumberIn(w[3], "DAYS", -kMaxAgeDays, kMaxAgeDays);
    auto files = GlobProfile(env, ProfileRelative(w[2]));
    // Treated as a failure, so that a mistyped pattern does not pass for a finished command.
    if (files.empty()) throw Failure{"no file matches " + w[2]};
    // Worked out once, so all matching files get the same time. The cast is needed because
    // fractional seconds do not convert to the clock's ticks by themselves.
    auto when = std::chrono::system_clock::now() - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                       std::chrono::duration<double>(days * 86400.0));
    // Stops at the first file that cannot be changed; those before it keep their new time.
    for (auto& f : files) {
      std::string error;
      if (!env.profile().SetLastWriteTime(f, when, error)) throw Failure{"cannot age " + f + ": " + error};
    }
  } else {
    throw Failure{"file put RELPATH TEXT, or file age RELPATH DAYS"};
  }
}

// ---------------------------------------------------------------- expectations

void Runner::CmdExpect(const Args& w) {
  const std::string& what = w[1];
  // Checks the number of words at the moment one is used, since the expectations differ in how
  // many they take.
  auto arg = [&](size_t i) -> const std::string& {
    if (w.size() <= i) throw Failure{"expect " + what + " needs more arguments"};
    return w[i];
  };
  if (what == "active" || what == "inactive") {
    GameObject* go = FindPath(arg(2));
    bool active = go->activeInHierarchy();
    Expect(active == (what == "active"), arg(2) + " is " + (active ? "active" : "inactive"));
  } else if (what == "text") {
    GameObject* go = FindPath(arg(2));
    auto* t = go->GetComponent<Text>();
    if (!t) throw Failure{arg(2) + " is not a text label"};
    Expect(t->text == arg(3), arg(2) + " holds \"" + t->text + "\"");
  } else if (what == "exists" || what == "missing") {
    // Once the application has ended, none of its objects exists.
    bool exists = app_.running();
    try {
      if (exists) FindPath(arg(2));
    } catch (const Failure& f) {
      // Only a missing object settles the question. A malformed or ambiguous path is thrown on and
      // fails `missing` as well as `exists`.
      if (f.message.rfind("no object", 0) != 0) throw;
      exists = false;
    }
    const char* why = exists ? " exists" : app_.running() ? " does not exist" : " does not exist: the application is not running";
    Expect(exists == (what == "exists"), arg(2) + why);
  } else if (what == "field") {
    CmdExpectField(w);
  } else if (what == "store") {
    CmdExpectStore(w);
  } else if (what == "file" || what == "nofile") {
    // An expectation about files reads the profile directly, so it can follow `quit`.
    auto files = GlobProfile(app_.env(), ProfileRelative(arg(2)));
    Expect(files.empty() == (what == "nofile"),
           files.empty() ? "no file matches " + arg(2) : std::to_string(files.size()) + " file(s) match " + arg(2));
  } else if (what == "log" || what == "nolog" || what == "logcount" || what == "event" || what == "noevent" ||
             what == "eventcount") {
    CmdExpectLines(w);
  } else {
    throw Failure{"unknown expectation " + what};
  }
}

// Lines since the mark that contain a text. When lines of the window were dropped to make room, an
// expectation that the kept lines cannot settle fails and says so.
void Runner::CmdExpectLines(const Args& w) {
  const std::string& what = w[1];
  // Holds for log, nolog and logcount, and for none of the event forms.
  const bool isLog = what.find("log") != std::string::npos;
  const bool isCount = what == "logcount" || what == "eventcount";
  if (w.size() < (isCount ? 4u : 3u)) throw Failure{"expect " + what + " needs more arguments"};
  const std::string& text = w[2];
  long long count = 0;
  std::string last;
  // Counts lines, not occurrences, so a text found twice in one line counts once. `last` keeps the
  // latest line whether it matches or not, to show in the message.
  auto see = [&](const std::string& line) {
    count += line.find(text) != std::string::npos;
    last = line;
  };
  uint64_t mark, droppedBefore;
  if (isLog) {
    const LogSink& log = app_.env().log;
    mark = logMark_, droppedBefore = log.droppedBefore();
    log.ForEach(mark, [&](uint64_t, LogLevel, const std::string& line) { see(line); });
  } else {
    const Journal& journal = app_.env().journal;
    mark = journalMark_, droppedBefore = journal.droppedBefore();
    journal.ForEach(mark, [&](uint64_t, const std::string& line) { see(line); });
  }
  const std::string kind = isLog ? "log line" : "journal line";
  // With a mark at 100 and everything before 130 dropped, 30 lines are lost; a mark at 130 or
  // later loses none. The comparison comes first because the unsigned difference would wrap round.
  const uint64_t lost = droppedBefore > mark ? droppedBefore - mark : 0;
  auto undecided = [&] {
    Fail(std::string("cannot tell: the ") + (isLog ? "log" : "journal") + " outgrew its storage and dropped " +
         std::to_string(lost) + " " + kind + "(s) since the mark; " + std::to_string(count) +
         " of the kept ones contain \"" + text + "\" (a mark nearer to the expectation keeps the window whole)");
  };
  if (isCount) {
    long long want;
    if (!ParseInt(w[3], want)) throw Failure{"the count must be a whole number"};
    // The kept lines give only a lower limit. With 3 wanted, 3 kept and some lost, a dropped line
    // might have been a fourth; with 4 kept the answer is already no, whatever was lost.
    if (lost && count <= want) return undecided();
    return Expect(count == want, std::to_string(count) + " " + kind + "(s) contain \"" + text + "\", expected " + w[3]);
  }
  const bool want = what == "log" || what == "event";
  // One kept match settles both forms, however many lines were dropped; only a count of zero
  // leaves the question open.
  if (lost && count == 0) return undecided();
  std::string message = want ? "no " + kind + " since the mark contains \"" + text + "\""
                             : std::to_string(count) + " " + kind + "(s) contain \"" + text + "\"";
  if (want && count == 0 && !last.empty()) message += " (last: \"" + last + "\")";
  Expect((count > 0) == want, message);
}

void Runner::CmdExpectStore(const Args& w) {
  if (w.size() < 4) throw Failure{"expect store KEY VALUE|absent"};
  auto v = Store::Of(app_.env()).Get(w[2]);
  const std::string& want = w[3];
  // Tested before the value's type, so a stored text "absent" has to be written `s:absent`.
  if (want == "absent") return Expect(!v, w[2] + " is stored");
  if (!v) return Fail(w[2] + " is absent");
  if (auto* i = std::get_if<long long>(&*v)) {
    long long n;
    // A wanted text that is no number counts as a mismatch with the stored number, not as an
    // error.
    return Expect(ParseInt(want, n) && n == *i, w[2] + " holds " + std::to_string(*i));
  }
  const std::string& s = std::get<std::string>(*v);
  // The prefix is optional here, unlike in `store set`, because the type of the stored value is
  // already known.
  std::string text = want.rfind("s:", 0) == 0 ? want.substr(2) : want;
  Expect(s == text, w[2] + " holds \"" + s + "\"");
}

void Runner::CmdExpectField(const Args& w) {
  if (w.size() < 4) throw Failure{"expect field TARGET.FIELD VALUE [~TOL]"};
  std::string target, field;
  SplitTargetField(w[2], target, field);
  std::string want = w[3];
  // A leading `!` turns the expectation round: `!0` holds for anything that does not read 0.
  bool negate = !want.empty() && want[0] == '!';
  if (negate) want = want.substr(1);
  double tol = 1e-4;
  if (w.size() > 4) {
    if (w[4].empty() || w[4][0] != '~') throw Failure{"the tolerance is written ~TOL"};
    tol = NumberIn(w[4].substr(1), "the tolerance", 0.0, 1e30);
  }
  size_t colon = target.rfind(':');
  // A GameObject is not a component, so its few fields are read here and compared as exact text;
  // the tolerance plays no part.
  if (colon != std::string::npos && target.substr(colon + 1) == "GameObject") {
    GameObject* go = FindPath(target.substr(0, colon));
    std::string got;
    if (field == "activeSelf") got = go->activeSelf() ? "true" : "false";
    else if (field == "activeInHierarchy") got = go->activeInHierarchy() ? "true" : "false";
    else if (field == "tag") got = go->tag;
    else if (field == "layer") got = LayerNames::Get(go->layer).empty() ? std::to_string(go->layer) : LayerNames::Get(go->layer);
    else if (field == "name") got = go->name;
    else throw Failure{"GameObject has no field " + field};
    // A layer reads as its name, and its number names it too.
    const bool holds = got == want || (field == "layer" && want == std::to_string(go->layer));
    return Expect(holds != negate, field + " reads " + got);
  }
  std::string error, got;
  bool matches = false;
  bool angles = IsAngleField(field);
  if (!WithTargetField(target, field, [&](const FieldHandle& h) {
        // Comparing and printing both happen inside the callback, while the handle is valid.
        matches = ValueMatches(h, want, tol, angles, error);
        // A list shows its entries if the expectation spelled them out, otherwise just its count.
        got = want.rfind('[', 0) == 0 ? FormatEntries(h) : FormatValue(h);
        if (h.kind == FieldKind::Quaternion) {
          auto* q = static_cast<const Quaternion*>(h.ptr);
          got += " (x,y,z,w " + FormatNumber(q->x) + "," + FormatNumber(q->y) + "," + FormatNumber(q->z) + "," +
                 FormatNumber(q->w) + ")";
        }
      }, error))
    throw Failure{error};
  // The path was found but the wanted text does not suit the field. This must come before the
  // negation, or a malformed value after `!` would pass.
  if (!error.empty()) throw Failure{error};
  Expect(matches != negate, field + " reads " + got);
}

// ---------------------------------------------------------------- output

namespace {
nlohmann::json DumpObject(GameObject* go) {
  nlohmann::json j;
  j["name"] = go->name;
  j["active"] = go->activeInHierarchy();
  j["activeSelf"] = go->activeSelf();
  j["tag"] = go->tag;
  j["layer"] = LayerNames::Get(go->layer).empty() ? std::to_string(go->layer) : LayerNames::Get(go->layer);
  // Several components of one type are told apart as targets name them: Type[0], Type[1], ...
  nlohmann::json comps = nlohmann::json::object();
  // Counted in a first pass, because whether the first of a type needs an index depends on those
  // after it.
  std::map<std::string, int> ofType;
  for (auto& c : go->components())
    if (!c->IsDestroyRequested()) ++ofType[c->TypeName()];
  std::map<std::string, int> seen;
  for (auto& c : go->components()) {
    if (c->IsDestroyRequested()) continue;
    const std::string type = c->TypeName();
    const int n = seen[type]++;
    // A single Wheel keeps its plain name, two become Wheel[0] and Wheel[1]. Equal keys would
    // overwrite each other in the JSON object.
    comps[ofType[type] > 1 ? type + "[" + std::to_string(n) + "]" : type] = DumpFields(c.get());
  }
  j["components"] = comps;
  nlohmann::json kids = nlohmann::json::array();
  for (Transform* t : go->transform()->children()) kids.push_back(DumpObject(t->gameObject()));
  j["children"] = kids;
  return j;
}
}  // namespace

void Runner::CmdDump(const Args& w) {
  if (w.size() > 1) {
    out_ << DumpObject(FindPath(w[1])).dump(2) << "\n";
    return;
  }
  // Starts from the live objects without a parent; DumpObject adds everything below them, so
  // nothing is listed twice.
  nlohmann::json roots = nlohmann::json::array();
  for (auto& go : Rt().objects())
    if (!go->transform()->parent() && !go->IsDestroyRequested()) roots.push_back(DumpObject(go.get()));
  out_ << roots.dump(2) << "\n";
}

}  // namespace qm
