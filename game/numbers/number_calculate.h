// Arithmetic on decimal integer texts held as 25 groups of four digits (at most 100 digits).
// A fraction in an input is cut off, not rounded ("12.99" counts as 12).
//
// Inputs must be decimal numerals: an optional "-", digits, optionally "." and more digits.
// Anything else is rejected with std::invalid_argument; an input or a result of more than 100
// digits with std::out_of_range, and a division by zero with std::domain_error - nothing is
// silently cut. A zero result is always "0", never "-0".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

class NumberCalculate {
 public:
  // Groups of four digits per number.
  static constexpr int32_t count = 25;
  using Groups = std::array<int32_t, count>;

  // The part before the first "."; a text without "." is returned unchanged.
  static std::string DelPoint(std::string_view text);

  static std::string add(std::string_view a, std::string_view b);
  static std::string sub(std::string_view a, std::string_view b);
  static std::string mul(std::string_view a, int32_t i);
  // Truncated toward zero.
  static std::string div(std::string_view a, int32_t i);

  // The groups of an integer text, least significant group last. With `mul_div` every "-" is
  // removed first; otherwise the text must be digits only.
  static Groups _subString(std::string_view text, bool mul_div);
  // The text of the groups without leading zeros; "0" when all are zero.
  static std::string stringFormat(const Groups& groups);
};

}  // namespace game
