// The small services of the runtime: input, randomness, time and platform facades.
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace qm {

// ---------------------------------------------------------------- input

namespace {
// Indexed by the numeric value of KeyCode, so the order here has to follow the order of the
// enumerators.
const char* const kKeyNames[] = {
    "None", "Escape", "Space", "Return", "Tab", "Backspace", "LeftShift", "RightShift", "LeftControl", "RightControl",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Mouse0", "Mouse1"};
// Catches a missing or extra name when KeyCode changes, but not two names in the wrong order.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<int>(KeyCode::Count));
}  // namespace

// Names match exactly, case included. The loop starts at 1 because "None" and an unknown name end
// in the same result, KeyCode::None.
KeyCode KeyCodeFromName(const std::string& name) {
  for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i)
    if (name == kKeyNames[i]) return static_cast<KeyCode>(i);
  // A bare digit has no table entry of its own: "7" becomes Alpha0 + 7, which is Alpha7. This
  // relies on the ten Alpha codes being consecutive.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
  // Two aliases: "Back" is read as Escape and "Enter" as Return.
  if (name == "Back" || name == "Enter") return name == "Back" ? KeyCode::Escape : KeyCode::Return;
  return KeyCode::None;
}

// A value outside the enum's range gives "None" instead of reading past the table.
const char* KeyCodeName(KeyCode k) {
  const int i = static_cast<int>(k);
  return i >= 0 && i < static_cast<int>(KeyCode::Count) ? kKeyNames[i] : "None";
}

// The argument only selects the overload; its value is not used. The table is built on the first
// call and is static, so the returned span stays valid after the function ends.
std::span<const EnumName> EnumNames(KeyCode) {
  static const auto names = [] {
    std::array<EnumName, static_cast<size_t>(KeyCode::Count)> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = {kKeyNames[i], static_cast<int>(i)};
    return table;
  }();
  return names;
}

// An unknown axis name is ignored, and the value is stored as given, without clamping.
void InputState::SetAxis(const std::string& axis, float v) {
  if (axis == "Horizontal") horizontal_ = v;
  else if (axis == "Vertical") vertical_ = v;
}

float InputState::GetAxis(const std::string& axis) const {
  if (axis == "Horizontal") return horizontal_;
  if (axis == "Vertical") return vertical_;
  // An unknown axis reads as centred.
  return 0.0f;
}

// Turns the raw key states into edges by comparing them with the previous snapshot. A key with
// raw_ true for two snapshots gives down_ true in the first and false in the second; a press and
// release that both fall between two snapshots leaves no edge.
void InputState::Snapshot() {
  for (int i = 0; i < N; ++i) {
    down_[i] = raw_[i] && !held_[i];
    up_[i] = !raw_[i] && held_[i];
    // Must come last: the two lines above still need held_ as the previous snapshot left it.
    held_[i] = raw_[i];
  }
}

namespace Input {
// These functions forward to the input state of the current Runtime, so one must exist when they
// are called.
bool GetKey(KeyCode k) { return Runtime::Current()->input().GetKey(k); }
bool GetKeyDown(KeyCode k) { return Runtime::Current()->input().GetKeyDown(k); }
bool GetKeyUp(KeyCode k) { return Runtime::Current()->input().GetKeyUp(k); }
float GetAxis(const std::string& axis) { return Runtime::Current()->input().GetAxis(axis); }
}  // namespace Input

// ---------------------------------------------------------------- random

int RandomSource::Range(int min, int max) {
  // An empty or reversed range returns min without drawing a number, so it does not advance the
  // seeded sequence. It also ensures that max - 1 below cannot overflow.
  if (max <= min) return min;
  // The distribution includes both ends, hence max - 1: Range(0, 3) gives 0, 1 or 2.
  return std::uniform_int_distribution<int>(min, max - 1)(gen_);
}

float RandomSource::Range(float min, float max) {
  if (max <= min) return min;
  return std::uniform_real_distribution<float>(min, max)(gen_);
}

// Draws points in the surrounding cube until one falls inside the sphere, which keeps the points
// evenly spread. The sphere fills about 52% of the cube, so it takes about two tries on average,
// and the count of numbers drawn varies from call to call.
Vector3 RandomSource::insideUnitSphere() {
  for (;;) {
    // Braces evaluate their items from left to right, so x, y and z take their draws in a fixed
    // order and a seed keeps giving the same vector.
    Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

// The same rejection method in a square; about 79% of the points are accepted.
Vector2 RandomSource::insideUnitCircle() {
  for (;;) {
    Vector2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.x * v.x + v.y * v.y <= 1.0f) return v;
  }
}

namespace Random {
int Range(int min, int max) { return Runtime::Current()->random().Range(min, max); }
float Range(float min, float max) { return Runtime::Current()->random().Range(min, max); }
float value() { return Runtime::Current()->random().value(); }
Vector3 insideUnitSphere() { return Runtime::Current()->random().insideUnitSphere(); }
Vector2 insideUnitCircle() { return Runtime::Current()->random().insideUnitCircle(); }
}  // namespace Random

// ---------------------------------------------------------------- time

namespace Time {
float deltaTime() { return Runtime::Current()->time().deltaTime; }
float unscaledDeltaTime() { return Runtime::Current()->time().unscaledDeltaTime; }
float fixedDeltaTime() { return Runtime::Current()->time().fixedDeltaTime; }
void SetFixedDeltaTime(float s) {
  // Written as !(s > 0) so that NaN is refused too, since every comparison with it is false.
  // Infinity needs the second test.
  if (!(s > 0) || !std::isfinite(s)) return Debug::LogError("Time.fixedDeltaTime must be a positive number; kept " +
                                                             std::to_string(fixedDeltaTime()));
  Runtime::Current()->time().fixedDeltaTime = s;
}
double time() {
  auto& t = Runtime::Current()->time();
  // Code that runs inside a fixed step sees the fixed clock, other code the frame clock.
  return t.inFixedStep ? t.fixedTime : t.time;
}
double unscaledTime() { return Runtime::Current()->time().unscaledTime; }
// Reads the same stored value as unscaledTime, so the two always agree.
double realtimeSinceStartup() { return Runtime::Current()->time().unscaledTime; }
float timeScale() { return Runtime::Current()->time().timeScale; }
void SetTimeScale(float s) {
  if (std::isnan(s) || std::isinf(s)) return Debug::LogError("Time.timeScale must be a number; kept " + std::to_string(timeScale()));
  // A negative scale becomes 0. NaN had to be refused above, because it would pass this comparison
  // and be stored.
  Runtime::Current()->time().timeScale = s < 0 ? 0 : s;
}
long long frameCount() { return Runtime::Current()->time().frameCount; }
void Reflect(Reflector& r) {
  QM_STATIC_PROPERTIES(r, (timeScale, SetTimeScale), (fixedDeltaTime, SetFixedDeltaTime));
  QM_STATIC_GETTERS(r, deltaTime, unscaledDeltaTime, time, unscaledTime, realtimeSinceStartup);
}
}  // namespace Time

// ---------------------------------------------------------------- platform

namespace Application {
void Quit() { Runtime::Current()->Quit(); }
void OpenURL(const std::string& url) { Runtime::Current()->env().journal.Write(JournalEffect::OpenUrl, {url}); }
NetworkReachability internetReachability() {
  // The environment holds only a yes or no, so a reachable network is reported as local and the
  // carrier value is not returned.
  return Runtime::Current()->env().networkReachable ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                    : NetworkReachability::NotReachable;
}
std::string persistentDataPath() { return Runtime::Current()->env().profileDir(); }
}  // namespace Application

namespace Screen {
void SetSleepTimeout(int timeout) {
  Journal& journal = Runtime::Current()->env().journal;
  // NeverSleep is journalled as the word "never", other timeouts as their number.
  if (timeout == NeverSleep) journal.Write(JournalEffect::ScreenSleep, {"never"});
  else journal.Write(JournalEffect::ScreenSleep, {timeout});
}
}  // namespace Screen

namespace Handheld {
void Vibrate() { Runtime::Current()->env().journal.Write(JournalEffect::Vibrate); }
}  // namespace Handheld

// ---------------------------------------------------------------- argument parsing

bool ParseInt(const std::string& s, long long& out) { return ParseNumber(s, out); }

bool ParseFloat(const std::string& s, double& out) { return ParseNumber(s, out); }

// Accepts exactly four spellings; "TRUE" or "1" returns false and leaves out unchanged. The comma
// expressions set out and then return true.
bool ParseBool(const std::string& s, bool& out) {
  if (s == "true" || s == "True") return out = true, true;
  if (s == "false" || s == "False") return out = false, true;
  return false;
}

// Reads "x,y,z" without spaces, since ParseNumber accepts none. out is written only after all
// three parts have parsed, so a failure leaves it unchanged.
bool ParseVector3(const std::string& s, Vector3& out) {
  float v[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The third part runs to the end of the text, so in "1,2,3,4" it is "3,4", which is not a
    // number and is refused.
    size_t end = i < 2 ? s.find(',', start) : s.size();
    if (end == std::string::npos) return false;
    double d;
    if (!ParseFloat(s.substr(start, end - start), d)) return false;
    v[i] = static_cast<float>(d);
    start = end + 1;
  }
  out = {v[0], v[1], v[2]};
  return true;
}

bool ParseVector2(const std::string& s, Vector2& out) {
  // Splits at the first comma only: "1,2,3" leaves "2,3" for y and fails.
  const size_t comma = s.find(',');
  double x = 0, y = 0;
  if (comma == std::string::npos || !ParseFloat(s.substr(0, comma), x) || !ParseFloat(s.substr(comma + 1), y))
    return false;
  out = {static_cast<float>(x), static_cast<float>(y)};
  return true;
}

}  // namespace qm
