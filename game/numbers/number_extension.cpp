/*
 * Turns integer texts, integers and floating values into short labels such as "1.23M". Integers
 * become text and go to GetToLargeNum, which checks the text, drops leading zeros and builds the
 * label with a suffix from SuffixForDigits. Floating values pass through ShortenFloating, which
 * sends only finite magnitudes of 1000 or more to that same step. Unusable input ends in a report
 * and "0".
 */
#include "game/numbers/number_extension.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>

namespace game {
namespace {

void Report(const NumberExtension::Log& log, const std::string& line) {
  if (log) {
    log(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// "0", after reporting the text that is not a decimal integer.
std::string NotInteger(std::string_view text, const NumberExtension::Log& log) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  Report(log, "short form: not a decimal integer: \"" + shown + "\"; shown as 0");
  return "0";
}

// Shortest text of a floating value that reads back as the same value ("12.5", "0.1").
template <typename T>
std::string ShortestText(T value) {
  // 9 significant digits identify any finite float and 17 any finite double, so the loop finds a
  // match by then. NaN equals nothing and simply runs to the limit.
  constexpr int kMaxDigits = std::is_same_v<T, float> ? 9 : 17;
  char buffer[64];
  for (int digits = 1; digits <= kMaxDigits; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    const double back = std::strtod(buffer, nullptr);
    // Compared in T, so the float 0.1 stops at "0.1" instead of needing the longer digits of its
    // double value.
    if (static_cast<T>(back) == value) break;
  }
  const std::string text(buffer);
  return text == "-0" ? "0" : text;
}

std::string ShortenFloating(double value, const std::string& plain,
                            const NumberExtension::Log& log) {
  if (!std::isfinite(value)) {
    Report(log, "short form: not a finite number: " + plain + "; shown as 0");
    return "0";
  }
  if (value > -1000.0 && value < 1000.0) return plain;
  // Exact digits of the rounded value (|value| >= 1000 here, so "%.0f" prints no point).
  char buffer[400];
  // The largest double has 309 integer digits, so sign and terminator fit in the buffer. The
  // rounding comes before the truncation: 999999.5 becomes 1000000 and reads "1.00M".
  std::snprintf(buffer, sizeof buffer, "%.0f", std::round(value));
  return NumberExtension::GetToLargeNum(buffer);
}

}  // namespace

std::string NumberExtension::SuffixForDigits(std::size_t digit_count) {
  // Below four digits the unsigned subtraction in the next step would wrap around. Seven digits
  // give index 1, "M"; 328 give index 108, just past the table, and "e327".
  if (digit_count < 4) throw std::invalid_argument("a suffix needs at least four digits");
  const std::size_t index = (digit_count - 4) / 3;
  if (index < kSuffixCount) return std::string(toLargeNumSign[index]);
  return "e" + std::to_string(3 * index + 3);
}

std::string NumberExtension::GetToLargeNum(std::string_view text, const Log& log) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  if (digits.empty()) return NotInteger(text, log);
  for (const char c : digits) {
    if (c < '0' || c > '9') return NotInteger(text, log);
  }
  const auto first = digits.find_first_not_of('0');
  // Returns before the sign is written, so "-000" gives "0".
  if (first == std::string_view::npos) return "0";
  digits.remove_prefix(first);

  std::string result = negative ? "-" : "";
  if (digits.size() <= 3) return result.append(digits);
  // The leading (D - 4) % 3 + 1 digits, a point and the next two digits; the rest is dropped
  // (truncated, never rounded).
  const std::size_t integer_digits = (digits.size() - 4) % 3 + 1;
  result.append(digits.substr(0, integer_digits));
  result.push_back('.');
  result.append(digits.substr(integer_digits, 2));
  result.append(SuffixForDigits(digits.size()));
  return result;
}

std::string NumberExtension::ToLargeNum(std::string_view text, const Log& log) {
  return GetToLargeNum(text, log);
}

std::string NumberExtension::ToLargeNum(int32_t value) {
  // The sign is handled as text, so the lowest value needs no negation that could overflow.
  return GetToLargeNum(std::to_string(value));
}

std::string NumberExtension::ToLargeNum(int64_t value) {
  return GetToLargeNum(std::to_string(value));
}

std::string NumberExtension::ToLargeNum(float value, const Log& log) {
  return ShortenFloating(static_cast<double>(value), ShortestText(value), log);
}

std::string NumberExtension::ToLargeNum(double value, const Log& log) {
  return ShortenFloating(value, ShortestText(value), log);
}

}  // namespace game
