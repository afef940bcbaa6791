// Exact signed decimal numbers of unbounded size, held as their canonical decimal text and
// computed on digit by digit: `ComputeStringInt` (integers) and `ComputeStringFloat` (decimal
// fractions). Coin amounts use engine::BigNum; these types serve decimal fractions that outgrow
// the built-in types.
//
// Both types are handles to an immutable value: copying shares the instance, an operation never
// changes its operands and returns either a new instance or, in a few defined cases, one of its
// operands or the shared `Zero()`. `Equals` compares instances; the comparison operators compare
// values.
//
// Texts: surrounding white space and one leading "+" are ignored. A text that is empty or blank,
// or that holds only a sign (and, for fractions, a point), is zero. Any other text that is not a
// plain decimal numeral (digits with an optional "-", for fractions an optional "." and fraction
// digits; no exponent) is rejected with std::invalid_argument. Division and remainder by zero
// throw std::domain_error with the message "除零错误！" and change nothing.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "engine/protected.h"

namespace game::Sqrt {

class ComputeStringInt;
class ComputeStringFloat;

namespace detail {

// Integral and floating values that take part in mixed-operand arithmetic (no bool, no chars).
template <typename T>
concept PlainNumber =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

template <typename T>
concept TextValue = std::is_convertible_v<const T&, std::string_view>;

// The own text form of a mixed operand: integers exactly, floating values in their shortest
// round-trip form (which may carry an exponent and is then rejected by the number types).
template <typename T>
std::string OperandText(const T& value) {
  if constexpr (TextValue<T>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  }
}

template <typename T>
concept IntOperand = !std::derived_from<std::remove_cvref_t<T>, ComputeStringInt> &&
                     (PlainNumber<T> || TextValue<T>);

template <typename T>
concept FloatOperand = !std::derived_from<std::remove_cvref_t<T>, ComputeStringFloat> &&
                       (PlainNumber<T> || TextValue<T> || std::same_as<T, ComputeStringInt>);

}  // namespace detail

// Mixed-operand forms: the other value is turned into its own text form and converted to the
// operator's type; the operation then runs with the operands in the same order.
#define VX_COMPUTE_STRING_INT_MIXED(RESULT, OP)                                    \
  template <detail::IntOperand T>                                                  \
  friend RESULT operator OP(const ComputeStringInt& left, const T& right) {        \
    return left OP ComputeStringInt(std::string_view(detail::OperandText(right))); \
  }                                                                                \
  template <detail::IntOperand T>                                                  \
  friend RESULT operator OP(const T& left, const ComputeStringInt& right) {        \
    return ComputeStringInt(std::string_view(detail::OperandText(left))) OP right; \
  }

#define VX_COMPUTE_STRING_FLOAT_MIXED(RESULT, OP)                             \
  template <detail::FloatOperand T>                                           \
  friend RESULT operator OP(const ComputeStringFloat& left, const T& right) { \
    return left OP ToOperand(right);                                          \
  }                                                                           \
  template <detail::FloatOperand T>                                           \
  friend RESULT operator OP(const T& left, const ComputeStringFloat& right) { \
    return ToOperand(left) OP right;                                          \
  }

class ComputeStringInt {
 public:
  // "0".
  ComputeStringInt();
  // A null or empty text gives "0"; otherwise the text is normalised by Trim(text).
  ComputeStringInt(const char* text);  // NOLINT: implicit by design
  ComputeStringInt(const std::string& text);
  ComputeStringInt(std::string_view text);
  ComputeStringInt(const engine::ProtectedString& text);
  template <std::integral T>
  requires detail::PlainNumber<T> ComputeStringInt(T value)
      : ComputeStringInt(std::string_view(std::to_string(value))) {}

  // The value of a text, or nothing when the text is not a decimal integer.
  static std::optional<ComputeStringInt> TryParse(std::string_view text);

  // The shared instance whose body is "0".
  static const ComputeStringInt& Zero();

  // Canonical text: optional "-", digits without leading zeros; zero is "0".
  const std::string& Body() const { return data_->body; }
  const std::string& ToString() const { return data_->body; }
  operator std::string() const { return data_->body; }

  // Number of characters of the body after the sign (the digit count of an integer).
  int32_t Length() const;
  // The digit at `position`, counted from the most significant one (the sign is skipped).
  // Throws std::out_of_range when there is no digit at that position.
  int32_t operator[](int32_t position) const;
  // False only for a negative value; zero counts as positive.
  bool IsPositive() const { return data_->body.empty() || data_->body.front() != '-'; }

  // Instance identity: two instances with the same text are not Equals.
  bool Equals(const ComputeStringInt& other) const { return data_ == other.data_; }
  std::size_t GetHashCode() const { return std::hash<const void*>{}(data_.get()); }

  // The same instance for a non-negative value, else a new instance without the sign.
  ComputeStringInt Absolute() const;

  // Integer normalisation of a text; throws std::invalid_argument for a non-numeral.
  static std::string Trim(std::string_view text);
  // Re-normalises this instance's body (bodies are kept canonical, so the value never changes).
  void Trim();

  ComputeStringFloat ToComputeStringFloat() const;

  friend ComputeStringInt operator+(const ComputeStringInt& left, const ComputeStringInt& right);
  friend ComputeStringInt operator-(const ComputeStringInt& left, const ComputeStringInt& right);
  friend ComputeStringInt operator*(const ComputeStringInt& left, const ComputeStringInt& right);
  // Truncates toward zero: -7 / 2 == -3.
  friend ComputeStringInt operator/(const ComputeStringInt& left, const ComputeStringInt& right);
  // Takes the sign of the left operand: -7 % 2 == -1, 7 % -2 == 1.
  friend ComputeStringInt operator%(const ComputeStringInt& left, const ComputeStringInt& right);

  friend bool operator>(const ComputeStringInt& left, const ComputeStringInt& right);
  friend bool operator<(const ComputeStringInt& left, const ComputeStringInt& right) {
    return right > left;
  }
  friend bool operator==(const ComputeStringInt& left, const ComputeStringInt& right) {
    return !(left > right) && !(left < right);
  }
  friend bool operator!=(const ComputeStringInt& left, const ComputeStringInt& right) {
    return left > right || left < right;
  }
  friend bool operator>=(const ComputeStringInt& left, const ComputeStringInt& right) {
    return left > right || left == right;
  }
  friend bool operator<=(const ComputeStringInt& left, const ComputeStringInt& right) {
    return left < right || left == right;
  }

  friend std::ostream& operator<<(std::ostream& out, const ComputeStringInt& value) {
    return out << value.Body();
  }

  VX_COMPUTE_STRING_INT_MIXED(ComputeStringInt, +)
  VX_COMPUTE_STRING_INT_MIXED(ComputeStringInt, -)
  VX_COMPUTE_STRING_INT_MIXED(ComputeStringInt, *)
  VX_COMPUTE_STRING_INT_MIXED(ComputeStringInt, /)
  VX_COMPUTE_STRING_INT_MIXED(ComputeStringInt, %)
  VX_COMPUTE_STRING_INT_MIXED(bool, >)
  VX_COMPUTE_STRING_INT_MIXED(bool, <)
  VX_COMPUTE_STRING_INT_MIXED(bool, >=)
  VX_COMPUTE_STRING_INT_MIXED(bool, <=)
  VX_COMPUTE_STRING_INT_MIXED(bool, ==)
  VX_COMPUTE_STRING_INT_MIXED(bool, !=)

 protected:
  struct Data {
    std::string body;
    // Fractions only: the significant digits and the place of the point relative to them.
    std::string digits;
    int64_t dot_index = 1;
  };

  explicit ComputeStringInt(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  static ComputeStringInt FromCanonical(std::string body);

  std::shared_ptr<const Data> data_;
};

class ComputeStringFloat : public ComputeStringInt {
 public:
  // Default number of fractional digits to which a quotient is computed (truncated).
  static constexpr int32_t DividResaultPrecision = 50;

  // "0".
  ComputeStringFloat();
  // A null or empty text gives "0"; otherwise the text is normalised by Trim(text).
  ComputeStringFloat(const char* text);  // NOLINT: implicit by design
  ComputeStringFloat(const std::string& text);
  ComputeStringFloat(std::string_view text);
  ComputeStringFloat(const engine::ProtectedString& text);
  template <std::integral T>
  requires detail::PlainNumber<T> ComputeStringFloat(T value)
      : ComputeStringFloat(std::string_view(std::to_string(value))) {}

  static std::optional<ComputeStringFloat> TryParse(std::string_view text);

  // Canonical text: optional "-", integer digits without leading zeros, then "." and the
  // fraction digits without trailing zeros when there is a fraction. A text written with a
  // bare point (".5") keeps that form; its value is one half.
  const std::string& Body() const { return data_->body; }
  const std::string& ToString() const { return data_->body; }

  // The significant digits without sign and point; "0" for zero.
  const std::string& BodyNoDotNoSignal() const { return data_->digits; }
  // value == 0.d1d2...dn * 10^DotIndex with the digits of BodyNoDotNoSignal; 1 for zero.
  int64_t DotIndex() const { return data_->dot_index; }
  std::string IntPart() const;
  std::string FloatPart() const;
  int64_t IntPartLength() const { return static_cast<int64_t>(IntPart().size()); }
  // 0 for an integer, else the number of fraction digits.
  int64_t FloatPartLength() const;

  // The same instance when the body has no sign, else a new instance without it.
  ComputeStringFloat Absolute() const;

  // Fraction normalisation of a text; throws std::invalid_argument for a non-numeral.
  static std::string Trim(std::string_view text);
  void Trim();

  // Truncation toward zero: -2.7 gives -2, -0.5 gives 0.
  ComputeStringInt ToComputeStringInt() const;

  // The quotient truncated (never rounded) after `precision` fractional digits.
  static ComputeStringFloat Divide(const ComputeStringFloat& dividend,
                                   const ComputeStringFloat& divisor,
                                   int32_t precision = DividResaultPrecision);

  friend ComputeStringFloat operator+(const ComputeStringFloat& left,
                                      const ComputeStringFloat& right);
  friend ComputeStringFloat operator-(const ComputeStringFloat& left,
                                      const ComputeStringFloat& right);
  friend ComputeStringFloat operator*(const ComputeStringFloat& left,
                                      const ComputeStringFloat& right);
  friend ComputeStringFloat operator/(const ComputeStringFloat& left,
                                      const ComputeStringFloat& right) {
    return Divide(left, right);
  }

  friend bool operator>(const ComputeStringFloat& left, const ComputeStringFloat& right);
  friend bool operator<(const ComputeStringFloat& left, const ComputeStringFloat& right) {
    return right > left;
  }
  friend bool operator==(const ComputeStringFloat& left, const ComputeStringFloat& right) {
    return !(left > right) && !(left < right);
  }
  friend bool operator!=(const ComputeStringFloat& left, const ComputeStringFloat& right) {
    return left > right || left < right;
  }
  friend bool operator>=(const ComputeStringFloat& left, const ComputeStringFloat& right) {
    return left > right || left == right;
  }
  friend bool operator<=(const ComputeStringFloat& left, const ComputeStringFloat& right) {
    return left < right || left == right;
  }

  VX_COMPUTE_STRING_FLOAT_MIXED(ComputeStringFloat, +)
  VX_COMPUTE_STRING_FLOAT_MIXED(ComputeStringFloat, -)
  VX_COMPUTE_STRING_FLOAT_MIXED(ComputeStringFloat, *)
  VX_COMPUTE_STRING_FLOAT_MIXED(ComputeStringFloat, /)
  VX_COMPUTE_STRING_FLOAT_MIXED(bool, >)
  VX_COMPUTE_STRING_FLOAT_MIXED(bool, <)
  VX_COMPUTE_STRING_FLOAT_MIXED(bool, >=)
  VX_COMPUTE_STRING_FLOAT_MIXED(bool, <=)
  VX_COMPUTE_STRING_FLOAT_MIXED(bool, ==)
  VX_COMPUTE_STRING_FLOAT_MIXED(bool, !=)

  // A fraction has no integer remainder.
  template <typename T>
  friend ComputeStringInt operator%(const ComputeStringFloat& left, const T& right) = delete;
  template <typename T>
  requires(!std::derived_from<T, ComputeStringFloat>) friend ComputeStringInt operator%(
      const T& left, const ComputeStringFloat& right) = delete;

 private:
  explicit ComputeStringFloat(std::shared_ptr<const Data> data)
      : ComputeStringInt(std::move(data)) {}
  static ComputeStringFloat FromNormalised(std::string body);
  ComputeStringFloat Negated() const;

  template <typename T>
  static ComputeStringFloat ToOperand(const T& value) {
    if constexpr (std::same_as<T, ComputeStringInt>) {
      return value.ToComputeStringFloat();
    } else {
      return ComputeStringFloat(std::string_view(detail::OperandText(value)));
    }
  }
};

#undef VX_COMPUTE_STRING_INT_MIXED
#undef VX_COMPUTE_STRING_FLOAT_MIXED

}  // namespace game::Sqrt
