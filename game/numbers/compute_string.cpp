/*
 * Normalises decimal numerals, splits them into a sign and a digit text, runs schoolbook
 * arithmetic on the digits and wraps the result in a new immutable value. Constructors taking text
 * check it through NormaliseInteger or NormaliseFraction; integer operators pass their results to
 * FromCanonical unchecked, so the digit helpers themselves must keep leading zeros and "-0" out.
 * Fractions are scaled to integers with a common count of fraction digits, computed by the same
 * helpers, and normalised again once the point is back in place.
 */
#include "game/numbers/compute_string.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace game::Sqrt {
namespace {

// ASCII white space only; any other blank character stays in the text and gets it rejected as a
// non-numeral.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kDivideByZero = "除零错误！";

// Returns a view into the caller's text, so the result must not outlive it. Blank text gives an
// empty view.
std::string_view StripWhiteSpace(std::string_view text) {
  const auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True for an empty text as well, which is how a blank text or a lone sign passes the checks and
// ends up as zero.
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsDigit);
}

// Quotes at most the first 40 bytes, so a huge rejected input does not produce an equally huge
// message.
[[noreturn]] void ThrowNotNumeral(std::string_view kind, std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  throw std::invalid_argument("not a decimal " + std::string(kind) + ": \"" + shown + "\"");
}

[[noreturn]] void ThrowDivideByZero() {
  throw std::domain_error(std::string(kDivideByZero));
}

// Magnitudes are digit texts without sign and without leading zeros ("0" for zero).

std::string StripLeadingZeros(std::string_view digits) {
  const auto first = digits.find_first_not_of('0');
  // Covers both an all-zero text and an empty one, so the result has at least one digit.
  if (first == std::string_view::npos) return "0";
  return std::string(digits.substr(first));
}

// Without leading zeros the longer text is the larger number ("10" > "9"), and at equal length
// character order is numeric order. A leading zero in either argument would break the length test.
int CompareMagnitudes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Adds from the last digits backwards, collecting the sum least significant digit first, then
// reverses it. "95" + "7": 12 writes 2 and carries 1, 10 writes 0 and carries 1, the last carry
// writes 1; "201" reversed is "102".
std::string AddMagnitudes(std::string_view a, std::string_view b) {
  std::string sum;
  sum.reserve(std::max(a.size(), b.size()) + 1);
  int carry = 0;
  for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
    int s = carry;
    if (i < a.size()) s += a[a.size() - 1 - i] - '0';
    if (i < b.size()) s += b[b.size() - 1 - i] - '0';
    sum.push_back(static_cast<char>('0' + s % 10));
    carry = s / 10;
  }
  // The carry is at most 1, since 9 + 9 + 1 = 19, so one extra character is enough.
  if (carry != 0) sum.push_back(static_cast<char>('0' + carry));
  std::reverse(sum.begin(), sum.end());
  return StripLeadingZeros(sum);
}

// a - b for a >= b.
std::string SubtractMagnitudes(std::string_view a, std::string_view b) {
  std::string difference;
  difference.reserve(a.size());
  int borrow = 0;
  // Runs over the digits of a alone and drops a borrow left at the end, so a < b would give a
  // wrong result. "102" - "7" yields 5, 9, 0, reversed "095", which the final strip turns into
  // "95".
  for (std::size_t i = 0; i < a.size(); ++i) {
    int t = (a[a.size() - 1 - i] - '0') - borrow;
    if (i < b.size()) t -= b[b.size() - 1 - i] - '0';
    borrow = t < 0 ? 1 : 0;
    if (t < 0) t += 10;
    difference.push_back(static_cast<char>('0' + t));
  }
  std::reverse(difference.begin(), difference.end());
  return StripLeadingZeros(difference);
}

// Column k sums the digit products whose places add up to k, and carries are resolved afterwards.
// "12" * "34" gives the columns 8, 10, 3, 0; resolving them writes 8, 0, 4, 0, reversed "0408" and
// stripped to "408".
std::string MultiplyMagnitudes(std::string_view a, std::string_view b) {
  if (a == "0" || b == "0") return "0";
  std::vector<uint32_t> columns(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const uint32_t da = static_cast<uint32_t>(a[a.size() - 1 - i] - '0');
    if (da == 0) continue;
    for (std::size_t j = 0; j < b.size(); ++j) {
      columns[i + j] += da * static_cast<uint32_t>(b[b.size() - 1 - j] - '0');
    }
    // Keep every column small enough that the next row cannot overflow it.
    if (i % 1024 == 1023) {
      // One row adds at most 9 * 9 = 81 to a column, so 1024 rows add at most 82944, far below the
      // uint32_t limit. This pass leaves one digit per column; no carry is lost at the end,
      // because the partial product fits in a.size() + b.size() digits.
      uint64_t carry = 0;
      for (auto& column : columns) {
        const uint64_t value = column + carry;
        column = static_cast<uint32_t>(value % 10);
        carry = value / 10;
      }
    }
  }
  std::string product;
  product.reserve(columns.size());
  uint64_t carry = 0;
  for (const auto column : columns) {
    const uint64_t value = column + carry;
    product.push_back(static_cast<char>('0' + value % 10));
    carry = value / 10;
  }
  while (carry != 0) {
    product.push_back(static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
  std::reverse(product.begin(), product.end());
  return StripLeadingZeros(product);
}

// Truncated quotient a / b for b != 0: long division, one quotient digit per dividend digit
// found by subtracting b from the running remainder at most nine times.
std::string DivideMagnitudes(std::string_view a, std::string_view b) {
  if (CompareMagnitudes(a, b) < 0) return "0";
  const std::size_t m = b.size();
  // The remainder stays below 10 * b, so m + 1 digits (most significant first) hold it.
  std::vector<int8_t> remainder(m + 1, 0);
  // The divisor gets a leading 0 so that its digits line up with the remainder's m + 1 places.
  std::vector<int8_t> divisor(m + 1, 0);
  for (std::size_t k = 0; k < m; ++k) divisor[k + 1] = static_cast<int8_t>(b[k] - '0');
  // Compares from the most significant digit. Equality counts as "not below", so a remainder equal
  // to b is subtracted once more and the remainder ends up smaller than b.
  const auto not_below_divisor = [&] {
    for (std::size_t k = 0; k <= m; ++k) {
      if (remainder[k] != divisor[k]) return remainder[k] > divisor[k];
    }
    return true;
  };
  std::string quotient;
  quotient.reserve(a.size());
  for (const char digit : a) {
    // Computes remainder * 10 + digit. The digit rotated out of the front is 0, because the
    // remainder is below b here and fits in m digits; its slot is then overwritten by the new
    // digit.
    std::rotate(remainder.begin(), remainder.begin() + 1, remainder.end());
    remainder[m] = static_cast<int8_t>(digit - '0');
    char q = '0';
    // "100" / "7": 1 gives 0, 10 gives 1 with remainder 3, 30 gives 4 with remainder 2, so the
    // quotient is "014", stripped to "14". With b zero this loop would not end, which is why
    // callers test the divisor first.
    while (not_below_divisor()) {
      int borrow = 0;
      // The index is unsigned, so it is tested before being decremented; k runs from m down to 0
      // inside the body.
      for (std::size_t k = m + 1; k-- > 0;) {
        int t = remainder[k] - divisor[k] - borrow;
        borrow = t < 0 ? 1 : 0;
        remainder[k] = static_cast<int8_t>(t < 0 ? t + 10 : t);
      }
      ++q;
    }
    quotient.push_back(q);
  }
  return StripLeadingZeros(quotient);
}

// An integer body taken apart for the magnitude helpers; SignedText puts sign and digits back
// together.
struct Signed {
  bool negative = false;
  std::string magnitude;
};

// Drops the sign of a zero result. Operators recognise zero by comparing the body with "0", so a
// "-0" would slip past those tests.
std::string SignedText(bool negative, const std::string& magnitude) {
  return negative && magnitude != "0" ? "-" + magnitude : magnitude;
}

// Removes "+" before looking for "-", so "+-7" reads as "-7" while "-+7" is rejected. " -007 "
// becomes "-7"; a blank text or a lone sign becomes "0".
std::optional<std::string> NormaliseInteger(std::string_view text) {
  std::string_view rest = StripWhiteSpace(text);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && rest.front() == '-') {
    negative = true;
    rest.remove_prefix(1);
  }
  if (!AllDigits(rest)) return std::nullopt;
  return SignedText(negative, StripLeadingZeros(rest));
}

// Validates first, then cuts trailing fraction zeros, then leading zeros: "-007.50" becomes
// "-007.5" and then "-7.5".
std::optional<std::string> NormaliseFraction(std::string_view text) {
  std::string_view rest = StripWhiteSpace(text);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  {
    std::string_view digits = rest;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    const auto point = digits.find('.');
    // Without a point, npos makes this check the whole text. A second point, as in "1.2.3", fails
    // the check of the fraction part below.
    if (!AllDigits(digits.substr(0, point))) return std::nullopt;
    if (point != std::string_view::npos && !AllDigits(digits.substr(point + 1))) {
      return std::nullopt;
    }
  }
  std::string s(rest);
  // Trailing zeros are cut only when there is a point, so "100" keeps its zeros while "1.00"
  // shrinks to "1." and then to "1".
  if (const auto point = s.find('.'); point != std::string::npos) {
    while (s.size() > point + 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // Leading zeros go, except the one that stands before the point or alone at the end.
  std::string out;
  out.reserve(s.size());
  // Set by the first character kept other than a leading zero or the minus. The point sets it too,
  // so the zero after the point in "0.05" survives, while the minus does not, so "-007" still
  // loses its zeros.
  bool significant = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (!significant && c == '0') {
      if (i + 1 == s.size() || s[i + 1] == '.') out.push_back(c);
      continue;
    }
    out.push_back(c);
    if (c != '-') significant = true;
  }
  // Texts such as "-" or "." have no digit left here, and "-0.0" arrives as "-0"; all become plain
  // "0".
  if (out == "-0" || std::none_of(out.begin(), out.end(), IsDigit)) return "0";
  return out;
}

Signed SplitInteger(const std::string& body) {
  if (!body.empty() && body.front() == '-') return {true, body.substr(1)};
  return {false, body};
}

// A fraction as an integer magnitude and the count of its fractional digits.
struct Scaled {
  bool negative = false;
  std::string magnitude;
  std::size_t fraction_digits = 0;
};

// "-1.25" splits into negative, "125" and 2 fraction digits.
Scaled SplitFraction(const std::string& body) {
  Scaled result;
  std::string_view rest = body;
  if (!rest.empty() && rest.front() == '-') {
    result.negative = true;
    rest.remove_prefix(1);
  }
  std::string digits;
  if (const auto point = rest.find('.'); point != std::string_view::npos) {
    result.fraction_digits = rest.size() - point - 1;
    digits = std::string(rest.substr(0, point)) + std::string(rest.substr(point + 1));
  } else {
    digits = std::string(rest);
  }
  // The zeros of ".05" go, leaving "5", but fraction_digits stays 2, so the value is still fully
  // described.
  result.magnitude = StripLeadingZeros(digits);
  return result;
}

// Rescales to fraction_digits places, which must not be fewer than the value has, or the unsigned
// difference wraps. 1.5 with three places becomes "1500". Zero stays "0", since "000" would break
// the length comparison.
std::string PadFraction(const Scaled& value, std::size_t fraction_digits) {
  if (value.magnitude == "0") return "0";
  return value.magnitude + std::string(fraction_digits - value.fraction_digits, '0');
}

// The text of magnitude * 10^-fraction_digits with its sign.
std::string PlacePoint(bool negative, const std::string& magnitude, std::size_t fraction_digits) {
  const std::string sign = negative && magnitude != "0" ? "-" : "";
  if (fraction_digits == 0) return sign + magnitude;
  // Too few digits to reach past the point: "5" with 3 fraction digits becomes "0.005". Trailing
  // zeros may remain in the result; callers pass it through the ComputeStringFloat constructor,
  // which removes them.
  if (magnitude.size() <= fraction_digits) {
    return sign + "0." + std::string(fraction_digits - magnitude.size(), '0') + magnitude;
  }
  const std::size_t split = magnitude.size() - fraction_digits;
  return sign + magnitude.substr(0, split) + "." + magnitude.substr(split);
}

// For two negatives the order of the magnitudes is reversed: -5 against -3 gives 1 for the digits
// and so -1. A zero must not be flagged negative, or it would compare below a positive zero.
int CompareSigned(bool left_negative, const std::string& left, bool right_negative,
                  const std::string& right) {
  if (left_negative != right_negative) return left_negative ? -1 : 1;
  const int c = CompareMagnitudes(left, right);
  return left_negative ? -c : c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ComputeStringInt

ComputeStringInt::ComputeStringInt() : ComputeStringInt(FromCanonical("0")) {}

// Null is tested first because building a string_view from a null pointer is undefined.
ComputeStringInt::ComputeStringInt(const char* text)
    : ComputeStringInt(text == nullptr ? std::string_view() : std::string_view(text)) {}

ComputeStringInt::ComputeStringInt(const std::string& text)
    : ComputeStringInt(std::string_view(text)) {}

ComputeStringInt::ComputeStringInt(std::string_view text)
    : ComputeStringInt(FromCanonical(Trim(text))) {}

ComputeStringInt::ComputeStringInt(const engine::ProtectedString& text)
    : ComputeStringInt(std::string_view(text.Get())) {}

// Stores the body without checking it, so callers must pass canonical text. Data is filled while
// still mutable and shared as const from then on; digits and dot_index keep their defaults for
// integers.
ComputeStringInt ComputeStringInt::FromCanonical(std::string body) {
  auto data = std::make_shared<Data>();
  data->body = std::move(body);
  return ComputeStringInt(std::shared_ptr<const Data>(std::move(data)));
}

std::optional<ComputeStringInt> ComputeStringInt::TryParse(std::string_view text) {
  auto body = NormaliseInteger(text);
  if (!body) return std::nullopt;
  return FromCanonical(std::move(*body));
}

// Built on first use and shared by all results that return it, so those are Equals to each other.
// A default-constructed zero has an instance of its own and is not.
const ComputeStringInt& ComputeStringInt::Zero() {
  static const ComputeStringInt zero = FromCanonical("0");
  return zero;
}

std::string ComputeStringInt::Trim(std::string_view text) {
  auto body = NormaliseInteger(text);
  if (!body) ThrowNotNumeral("integer", text);
  return std::move(*body);
}

// Swaps the handle only if the text changes, so an already canonical value keeps its identity and
// hash. Copies sharing the old instance are unaffected.
void ComputeStringInt::Trim() {
  std::string body = Trim(data_->body);
  if (body != data_->body) data_ = FromCanonical(std::move(body)).data_;
}

int32_t ComputeStringInt::Length() const {
  const auto& body = data_->body;
  const bool sign = !body.empty() && (body.front() == '-' || body.front() == '+');
  return static_cast<int32_t>(body.size()) - (sign ? 1 : 0);
}

int32_t ComputeStringInt::operator[](int32_t position) const {
  const auto& body = data_->body;
  const bool sign = !body.empty() && (body.front() == '-' || body.front() == '+');
  if (position < 0 || position >= Length()) {
    throw std::out_of_range("no digit at position " + std::to_string(position));
  }
  const char c = body[static_cast<std::size_t>(position) + (sign ? 1 : 0)];
  // ComputeStringFloat inherits this operator, and its body may hold a point: position 1 of "-1.5"
  // is the point and throws here.
  if (!IsDigit(c)) throw std::out_of_range("no digit at position " + std::to_string(position));
  return c - '0';
}

ComputeStringInt ComputeStringInt::Absolute() const {
  if (IsPositive()) return *this;
  return FromCanonical(data_->body.substr(1));
}

// Goes through the text constructor because the float needs digits and dot_index, which an
// integer's data does not fill in.
ComputeStringFloat ComputeStringInt::ToComputeStringFloat() const {
  return ComputeStringFloat(std::string_view(data_->body));
}

// Negative operands are turned into a subtraction, so only two non-negative values reach
// AddMagnitudes here. -5 + -3 becomes -5 - 3, which operator- finishes as "-8". The mutual calls
// end because operator- comes back here only with two non-negative operands.
ComputeStringInt operator+(const ComputeStringInt& left, const ComputeStringInt& right) {
  if (!left.IsPositive() && right.IsPositive()) return right - left.Absolute();
  if (!right.IsPositive()) return left - right.Absolute();
  return ComputeStringInt::FromCanonical(AddMagnitudes(left.Body(), right.Body()));
}

ComputeStringInt operator-(const ComputeStringInt& left, const ComputeStringInt& right) {
  if (left == right) return ComputeStringInt::FromCanonical("0");
  // Hands back the left operand's own instance, so the result is Equals to it.
  if (right.Body() == "0") return left;
  if (left.Body() == "0") {
    if (!right.IsPositive()) return right.Absolute();
    return ComputeStringInt::FromCanonical("-" + right.Body());
  }
  const Signed l = SplitInteger(left.Body());
  const Signed r = SplitInteger(right.Body());
  if (!l.negative && !r.negative) {
    // Equal values have returned above, so anything not larger is smaller. SubtractMagnitudes
    // needs the larger value first: 5 - 8 is computed as 8 - 5 and given a minus.
    if (CompareMagnitudes(l.magnitude, r.magnitude) > 0) {
      return ComputeStringInt::FromCanonical(SubtractMagnitudes(l.magnitude, r.magnitude));
    }
    return ComputeStringInt::FromCanonical(
        SignedText(true, SubtractMagnitudes(r.magnitude, l.magnitude)));
  }
  // -5 - (-3) becomes 3 - 5, which is -2.
  if (l.negative && r.negative) return right.Absolute() - left.Absolute();
  if (!l.negative) return left + right.Absolute();
  // Only a negative left and a positive right remain, and their magnitudes add up: -5 - 3 is -(5 +
  // 3).
  return ComputeStringInt::FromCanonical(SignedText(true, AddMagnitudes(l.magnitude, r.magnitude)));
}

ComputeStringInt operator*(const ComputeStringInt& left, const ComputeStringInt& right) {
  if (left.Body() == "0" || right.Body() == "0") return ComputeStringInt::Zero();
  const Signed l = SplitInteger(left.Body());
  const Signed r = SplitInteger(right.Body());
  return ComputeStringInt::FromCanonical(
      SignedText(l.negative != r.negative, MultiplyMagnitudes(l.magnitude, r.magnitude)));
}

ComputeStringInt operator/(const ComputeStringInt& left, const ComputeStringInt& right) {
  // Tested before the zero dividend, so 0 / 0 throws too.
  if (right.Body() == "0") ThrowDivideByZero();
  if (left.Body() == "0") return ComputeStringInt::Zero();
  if (right.Body() == "1") return left;
  const Signed l = SplitInteger(left.Body());
  const Signed r = SplitInteger(right.Body());
  if (!l.negative && !r.negative) {
    if (CompareMagnitudes(l.magnitude, r.magnitude) < 0) return ComputeStringInt::Zero();
    return ComputeStringInt::FromCanonical(DivideMagnitudes(l.magnitude, r.magnitude));
  }
  // Recurses once with both signs removed, which makes the quotient truncate toward zero.
  // SignedText keeps -1 / 2 at "0" instead of "-0".
  ComputeStringInt quotient = left.Absolute() / right.Absolute();
  if (l.negative == r.negative) return quotient;
  return ComputeStringInt::FromCanonical(SignedText(true, quotient.Body()));
}

// Built on the truncating quotient: for 7 % -2 the quotient is -3, the product 6 and the remainder
// 1. A zero divisor throws from the division.
ComputeStringInt operator%(const ComputeStringInt& left, const ComputeStringInt& right) {
  return left - (left / right) * right;
}

// The other integer comparisons in the header are all derived from this one, so a change here
// changes them too.
bool operator>(const ComputeStringInt& left, const ComputeStringInt& right) {
  const Signed l = SplitInteger(left.Body());
  const Signed r = SplitInteger(right.Body());
  return CompareSigned(l.negative, l.magnitude, r.negative, r.magnitude) > 0;
}

// ---------------------------------------------------------------------------------------------
// ComputeStringFloat

ComputeStringFloat::ComputeStringFloat() : ComputeStringFloat(FromNormalised("0")) {}

ComputeStringFloat::ComputeStringFloat(const char* text)
    : ComputeStringFloat(text == nullptr ? std::string_view() : std::string_view(text)) {}

ComputeStringFloat::ComputeStringFloat(const std::string& text)
    : ComputeStringFloat(std::string_view(text)) {}

ComputeStringFloat::ComputeStringFloat(std::string_view text)
    : ComputeStringFloat(FromNormalised(Trim(text))) {}

ComputeStringFloat::ComputeStringFloat(const engine::ProtectedString& text)
    : ComputeStringFloat(std::string_view(text.Get())) {}

// Derives digits and dot_index from a body that must already be normalised. "-12.5" gives "125"
// and 2; "0.05" gives "5" and -1, since 0.5 * 10^-1 is 0.05.
ComputeStringFloat ComputeStringFloat::FromNormalised(std::string body) {
  auto data = std::make_shared<Data>();
  // The place p of the first significant digit and the place d of the point (counted as if
  // the point sat after p when it stands before it).
  const auto first = body.find_first_of("123456789");
  // Zero has no significant digit; p = 0 then gives digits "0" and dot_index 1.
  const std::size_t p = first == std::string::npos ? 0 : first;
  std::size_t d = body.find('.');
  if (d == std::string::npos) {
    d = body.size();
  } else if (d <= p) {
    // The point itself takes up one character between its place and p, which must not count as a
    // decimal place. For "0.5", d goes from 1 to 2 and equals p, giving dot_index 0.
    d += 1;
  }
  data->dot_index = static_cast<int64_t>(d) - static_cast<int64_t>(p);
  std::string digits = body.substr(p);
  std::erase(digits, '.');
  data->digits = StripLeadingZeros(digits);
  // The body is moved last because the lines above still read it.
  data->body = std::move(body);
  return ComputeStringFloat(std::shared_ptr<const Data>(std::move(data)));
}

std::optional<ComputeStringFloat> ComputeStringFloat::TryParse(std::string_view text) {
  auto body = NormaliseFraction(text);
  if (!body) return std::nullopt;
  return FromNormalised(std::move(*body));
}

std::string ComputeStringFloat::Trim(std::string_view text) {
  auto body = NormaliseFraction(text);
  if (!body) ThrowNotNumeral("number", text);
  return std::move(*body);
}

void ComputeStringFloat::Trim() {
  std::string body = Trim(data_->body);
  if (body != data_->body) data_ = FromNormalised(std::move(body)).data_;
}

// Unsigned, so -2.7 gives "2". A dot_index of 0 or less means that no significant digit stands
// before the point.
std::string ComputeStringFloat::IntPart() const {
  if (data_->dot_index <= 0) return "0";
  return data_->digits.substr(0, static_cast<std::size_t>(data_->dot_index));
}

std::string ComputeStringFloat::FloatPart() const {
  const auto& digits = data_->digits;
  const int64_t dot = data_->dot_index;
  if (dot == static_cast<int64_t>(digits.size())) return "0";
  if (dot == 0) return digits;
  if (dot > 0) {
    if (dot > static_cast<int64_t>(digits.size())) return "0";
    return digits.substr(static_cast<std::size_t>(dot));
  }
  // A negative dot_index counts the zeros between the point and the first significant digit: 0.05
  // has -1 and gives "05".
  return std::string(static_cast<std::size_t>(-dot), '0') + digits;
}

int64_t ComputeStringFloat::FloatPartLength() const {
  const std::string part = FloatPart();
  // "0" can only mean that there is no fraction, because a normalised fraction does not end in a
  // zero.
  return part == "0" ? 0 : static_cast<int64_t>(part.size());
}

ComputeStringFloat ComputeStringFloat::Absolute() const {
  const auto& body = data_->body;
  if (body.empty() || (body.front() != '-' && body.front() != '+')) return *this;
  return FromNormalised(body.substr(1));
}

// Zero is returned as it is, because FromNormalised would store "-0" unchanged.
ComputeStringFloat ComputeStringFloat::Negated() const {
  if (Body() == "0") return *this;
  if (!IsPositive()) return FromNormalised(Body().substr(1));
  return FromNormalised("-" + Body());
}

ComputeStringInt ComputeStringFloat::ToComputeStringInt() const {
  const std::string whole = IntPart();
  // IntPart has no sign, so it is put back here. -0.5 yields "-0", which the constructor
  // normalises to "0".
  return ComputeStringInt(std::string_view(IsPositive() ? whole : "-" + whole));
}

// Pads both sides to the same count of fraction digits and works on integers: 1.5 + -0.25 is 150 -
// 25 = 125 with 2 places, so "1.25". A zero operand returns the other operand's own instance.
ComputeStringFloat operator+(const ComputeStringFloat& left, const ComputeStringFloat& right) {
  if (left.Body() == "0") return right;
  if (right.Body() == "0") return left;
  const Scaled l = SplitFraction(left.Body());
  const Scaled r = SplitFraction(right.Body());
  const std::size_t f = std::max(l.fraction_digits, r.fraction_digits);
  const std::string a = PadFraction(l, f);
  const std::string b = PadFraction(r, f);
  bool negative = false;
  std::string sum;
  if (l.negative == r.negative) {
    negative = l.negative;
    sum = AddMagnitudes(a, b);
  } else if (CompareMagnitudes(a, b) >= 0) {
    negative = l.negative;
    sum = SubtractMagnitudes(a, b);
  } else {
    negative = r.negative;
    sum = SubtractMagnitudes(b, a);
  }
  return ComputeStringFloat(std::string_view(PlacePoint(negative, sum, f)));
}

ComputeStringFloat operator-(const ComputeStringFloat& left, const ComputeStringFloat& right) {
  if (right.Body() == "0") return left;
  return left + right.Negated();
}

// Each factor is padded to n fraction digits, so the product has 2 * n: 1.5 * 0.25 is 150 * 25 =
// 3750 with 4 places, "0.3750", normalised to "0.375".
ComputeStringFloat operator*(const ComputeStringFloat& left, const ComputeStringFloat& right) {
  const Scaled l = SplitFraction(left.Body());
  const Scaled r = SplitFraction(right.Body());
  const std::size_t n = std::max(l.fraction_digits, r.fraction_digits);
  const std::string product = MultiplyMagnitudes(PadFraction(l, n), PadFraction(r, n));
  return ComputeStringFloat(std::string_view(PlacePoint(l.negative != r.negative, product, 2 * n)));
}

ComputeStringFloat ComputeStringFloat::Divide(const ComputeStringFloat& dividend,
                                              const ComputeStringFloat& divisor,
                                              int32_t precision) {
  if (precision < 0) {
    throw std::invalid_argument("negative division precision " + std::to_string(precision));
  }
  if (divisor.Body() == "0") ThrowDivideByZero();
  const Scaled l = SplitFraction(dividend.Body());
  const Scaled r = SplitFraction(divisor.Body());
  // Equal scaling of both sides cancels out in the quotient, so only the appended precision zeros
  // shift the point. 1.5 / 0.4 with precision 1: "15" gets a zero, 150 / 4 is 37, and one place
  // gives "3.7".
  const std::size_t f = std::max(l.fraction_digits, r.fraction_digits);
  std::string a = PadFraction(l, f);
  // A zero dividend gets no zeros, since "000" has a leading zero and would mislead
  // CompareMagnitudes.
  if (a != "0") a += std::string(static_cast<std::size_t>(precision), '0');
  const std::string quotient = DivideMagnitudes(a, PadFraction(r, f));
  return ComputeStringFloat(std::string_view(
      PlacePoint(l.negative != r.negative, quotient, static_cast<std::size_t>(precision))));
}

bool operator>(const ComputeStringFloat& left, const ComputeStringFloat& right) {
  const Scaled l = SplitFraction(left.Body());
  const Scaled r = SplitFraction(right.Body());
  const std::size_t f = std::max(l.fraction_digits, r.fraction_digits);
  // Padding to the same scale makes the digit texts comparable: 1.5 against 1.25 compares "150"
  // with "125". The sign of a zero magnitude is masked so that both zeros rank equal.
  return CompareSigned(l.negative && l.magnitude != "0", PadFraction(l, f),
                       r.negative && r.magnitude != "0", PadFraction(r, f)) > 0;
}

}  // namespace game::Sqrt
