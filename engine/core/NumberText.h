// Numbers read from text that comes from outside (scenario files, entry-point arguments, settings):
// plain decimal forms only, the whole text, finite, and within the range of the type that receives
// them. Anything else is refused with a reason, never cut, wrapped or turned into NaN.
#pragma once
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace qm {

template <class T>
bool ParseNumber(std::string_view text, T& out, std::string* why = nullptr) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "a number type");
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  // A leading "+" is allowed, as in "+5"; from_chars takes only "-".
  if (!text.empty() && text[0] == '+' && text.size() > 1 && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return refuse("empty");
  const char* end = text.data() + text.size();
  if constexpr (std::is_integral_v<T>) {
    T v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
    if (ec == std::errc::result_out_of_range || (std::is_unsigned_v<T> && text[0] == '-'))
      return refuse("out of range");
    if (ec != std::errc() || ptr != end) return refuse("not a whole number");
    out = v;
  } else {
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return refuse("out of range");
    if (ec != std::errc() || ptr != end) return refuse("not a number");
    if (!std::isfinite(v)) return refuse("not a finite number");
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) return refuse("out of range");
    out = static_cast<T>(v);
  }
  return true;
}

// The same, and within [min, max].
template <class T>
bool ParseNumberIn(std::string_view text, T min, T max, T& out, std::string* why = nullptr) {
  T v{};
  if (!ParseNumber(text, v, why)) return false;
  if (v < min || v > max) {
    if (why) *why = "out of range";
    return false;
  }
  out = v;
  return true;
}

}  // namespace qm
