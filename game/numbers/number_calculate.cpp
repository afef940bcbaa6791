/*
 * Adds, subtracts, multiplies and divides signed decimal texts of up to 100 digits. Each operation
 * cuts its operands to a checked integer part, works on magnitudes split into base-10000 groups
 * and handles the sign apart from them. Group 0 is the most significant and group 24 the least, so
 * carries and borrows move toward lower indexes while division walks upward. _subString and
 * stringFormat convert at the two ends, and no state is kept between calls.
 */
#include "game/numbers/number_calculate.h"

#include <algorithm>
#include <stdexcept>

namespace game {
namespace {

constexpr int32_t kGroupBase = 10000;
constexpr std::size_t kGroupDigits = 4;
constexpr std::size_t kMaxDigits = NumberCalculate::count * kGroupDigits;

bool IsDigit(char c) {
  // A plain range test copes with negative char values, which std::isdigit accepts only after a
  // cast to unsigned char.
  return c >= '0' && c <= '9';
}

[[noreturn]] void ThrowNotNumeral(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  throw std::invalid_argument("not a decimal number: \"" + shown + "\"");
}

[[noreturn]] void ThrowTooLong() {
  throw std::out_of_range("more than " + std::to_string(kMaxDigits) + " digits");
}

// The integer part of a numeral, checked: "-12.5" gives "-12", ".5" gives "0".
std::string IntegerPart(std::string_view text) {
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (negative) rest.remove_prefix(1);
  const auto point = rest.find('.');
  const std::string_view whole = rest.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
  // Rejects "", "-" and "."; both "5." and ".5" pass because one side has digits.
  if (whole.empty() && fraction.empty()) ThrowNotNumeral(text);
  // A second point lands in the fraction and fails this test, as in "1.2.3".
  if (!std::all_of(whole.begin(), whole.end(), IsDigit) ||
      !std::all_of(fraction.begin(), fraction.end(), IsDigit)) {
    ThrowNotNumeral(text);
  }
  // The sign is kept even on zero: "-.5" gives "-0", which the callers' arithmetic and Negate
  // bring back to "0".
  const std::string digits = whole.empty() ? "0" : std::string(whole);
  return negative ? "-" + digits : digits;
}

bool IsNegative(std::string_view text) {
  return !text.empty() && text.front() == '-';
}

// The result is a view into the caller's characters, so the string behind `text` must outlive it.
std::string_view Magnitude(std::string_view text) {
  return IsNegative(text) ? text.substr(1) : text;
}

// Expects a text from stringFormat, where zero is exactly "0"; a zero written "00" would get a
// sign.
std::string Negate(const std::string& magnitude) {
  return magnitude == "0" ? magnitude : "-" + magnitude;
}

std::string AddNonNegative(std::string_view a, std::string_view b) {
  const auto x = NumberCalculate::_subString(a, false);
  const auto y = NumberCalculate::_subString(b, false);
  NumberCalculate::Groups sum{};
  int32_t carry = 0;
  for (int32_t g = NumberCalculate::count - 1; g >= 0; --g) {
    // At most 9999 + 9999 + 1 = 19999, so the carry is 0 or 1.
    const int32_t value = x[g] + y[g] + carry;
    sum[g] = value % kGroupBase;
    carry = value / kGroupBase;
  }
  if (carry != 0) ThrowTooLong();
  return NumberCalculate::stringFormat(sum);
}

// Subtracts from the last group up. A borrow left after group 0 means a < b, so the operands are
// swapped and the result negated: 3 - 5 leaves a borrow, 5 - 3 gives "2", and the answer is "-2".
// The swapped call cannot borrow, so the recursion is one level deep.
std::string SubNonNegative(std::string_view a, std::string_view b) {
  const auto x = NumberCalculate::_subString(a, false);
  const auto y = NumberCalculate::_subString(b, false);
  NumberCalculate::Groups difference{};
  int32_t borrow = 0;
  for (int32_t g = NumberCalculate::count - 1; g >= 0; --g) {
    int32_t value = x[g] - y[g] - borrow;
    borrow = value < 0 ? 1 : 0;
    if (value < 0) value += kGroupBase;
    difference[g] = value;
  }
  if (borrow != 0) return Negate(SubNonNegative(b, a));
  return NumberCalculate::stringFormat(difference);
}

int64_t Absolute(int32_t i) {
  // Widened before negating, because the magnitude of the lowest int32_t, 2147483648, does not fit
  // in 32 bits.
  return i < 0 ? -static_cast<int64_t>(i) : i;
}

}  // namespace

// Cuts without checking: ".5" gives an empty text here, while IntegerPart gives "0".
std::string NumberCalculate::DelPoint(std::string_view text) {
  return std::string(text.substr(0, text.find('.')));
}

NumberCalculate::Groups NumberCalculate::_subString(std::string_view text, bool mul_div) {
  std::string digits(text);
  if (mul_div) std::erase(digits, '-');
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) ThrowNotNumeral(text);
  const auto first = digits.find_first_not_of('0');
  // Leading zeros go before the length check, so a long zero-padded text passes if its value fits.
  // An empty or all-zero text gives all-zero groups.
  digits.erase(0, first == std::string::npos ? digits.size() : first);
  if (digits.size() > kMaxDigits) ThrowTooLong();

  Groups groups{};
  std::size_t end = digits.size();
  // Takes four digits at a time from the right: "1234567" puts 4567 in group 24 and 123 in group
  // 23.
  for (int32_t g = count - 1; g >= 0 && end > 0; --g) {
    const std::size_t begin = end > kGroupDigits ? end - kGroupDigits : 0;
    int32_t value = 0;
    for (std::size_t k = begin; k < end; ++k) value = value * 10 + (digits[k] - '0');
    groups[g] = value;
    end = begin;
  }
  return groups;
}

std::string NumberCalculate::stringFormat(const Groups& groups) {
  std::string text;
  for (const int32_t group : groups) {
    // The first non-zero group is written plainly and later ones are padded to four digits, so 12
    // followed by 34 reads "120034".
    if (text.empty()) {
      if (group != 0) text = std::to_string(group);
    } else {
      const std::string part = std::to_string(group);
      text.append(kGroupDigits - std::min(kGroupDigits, part.size()), '0').append(part);
    }
  }
  return text.empty() ? "0" : text;
}

std::string NumberCalculate::add(std::string_view a, std::string_view b) {
  const std::string x = IntegerPart(a);
  const std::string y = IntegerPart(b);
  // Equal signs add magnitudes; mixed signs become a subtraction whose operand order yields the
  // sign, so -3 + 5 runs as 5 - 3.
  if (IsNegative(x) && IsNegative(y)) return Negate(AddNonNegative(Magnitude(x), Magnitude(y)));
  if (IsNegative(x)) return SubNonNegative(y, Magnitude(x));
  if (IsNegative(y)) return SubNonNegative(x, Magnitude(y));
  return AddNonNegative(x, y);
}

std::string NumberCalculate::sub(std::string_view a, std::string_view b) {
  const std::string x = IntegerPart(a);
  const std::string y = IntegerPart(b);
  if (IsNegative(x) && IsNegative(y)) return SubNonNegative(Magnitude(y), Magnitude(x));
  if (IsNegative(x)) return Negate(AddNonNegative(Magnitude(x), y));
  if (IsNegative(y)) return AddNonNegative(x, Magnitude(y));
  return SubNonNegative(x, y);
}

std::string NumberCalculate::mul(std::string_view a, int32_t i) {
  const std::string x = IntegerPart(a);
  const Groups groups = _subString(x, true);
  const int64_t factor = Absolute(i);
  Groups product{};
  int64_t carry = 0;
  for (int32_t g = count - 1; g >= 0; --g) {
    // The factor can reach 2147483648, so the product needs 64 bits. For 123456 * 7, 3456 * 7 =
    // 24192 leaves 4192 and carries 2, then 12 * 7 + 2 = 86 gives "864192".
    const int64_t value = carry + factor * groups[g];
    product[g] = static_cast<int32_t>(value % kGroupBase);
    carry = value / kGroupBase;
  }
  if (carry != 0) ThrowTooLong();
  const std::string magnitude = stringFormat(product);
  return IsNegative(x) != (i < 0) ? Negate(magnitude) : magnitude;
}

std::string NumberCalculate::div(std::string_view a, int32_t i) {
  if (i == 0) throw std::domain_error("除零错误！");
  const std::string x = IntegerPart(a);
  const Groups groups = _subString(x, true);
  const int64_t divisor = Absolute(i);
  Groups quotient{};
  int64_t remain = 0;
  for (int32_t g = 0; g < count; ++g) {
    // The remainder is always below the divisor, so each quotient group stays below 10000. For
    // 100000 / 7, group value 10 gives 1 and remainder 3, then 30000 / 7 = 4285, and the text is
    // "14285".
    const int64_t value = groups[g] + remain;
    quotient[g] = static_cast<int32_t>(value / divisor);
    remain = (value % divisor) * kGroupBase;
  }
  const std::string magnitude = stringFormat(quotient);
  return IsNegative(x) != (i < 0) ? Negate(magnitude) : magnitude;
}

}  // namespace game
