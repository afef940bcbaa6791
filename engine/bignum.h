#pragma once

// An arbitrary-precision signed integer for coin amounts, prices and earnings.
//
// A small value type over GMP. Text is plain decimal: an optional leading "-" followed by one
// or more digits, nothing else (no blanks, no "+", no exponent). Malformed text is an error
// for the caller, never a silent zero: Parse returns an empty optional, FromString and the
// text constructor throw std::invalid_argument naming the text.
//
// Division and remainder truncate toward zero like C++ integers: -7 / 2 == -3, -7 % 2 == -1,
// and (a / b) * b + a % b == a. Division by zero throws std::domain_error.

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <gmpxx.h>

namespace engine {

class BigNum {
 public:
  BigNum() = default;  // zero

  // From any built-in integer (implicit, so `amount + 1` and `amount > 0` read naturally).
  template <std::integral I>
  requires(!std::same_as<I, bool>) BigNum(I value) {  // NOLINT: implicit like an integer
    if constexpr (std::is_signed_v<I>) {
      SetSigned(static_cast<long long>(value));
    } else {
      SetUnsigned(static_cast<unsigned long long>(value));
    }
  }
  explicit BigNum(const mpz_class& value) : v_(value) {}
  explicit BigNum(mpz_class&& value) : v_(std::move(value)) {}
  // Parses decimal text; throws std::invalid_argument when it is malformed.
  explicit BigNum(std::string_view text);

  // Decimal text, or nothing when it is malformed.
  static std::optional<BigNum> Parse(std::string_view text);
  // Decimal text; throws std::invalid_argument when it is malformed.
  static BigNum FromString(std::string_view text);
  // The integer part of a double, truncated toward zero (2.9 -> 2, -2.9 -> -2). NaN and
  // infinities throw std::domain_error.
  static BigNum FromDouble(double value);

  // Decimal text with a leading "-" when negative ("0" for zero).
  std::string ToString() const { return v_.get_str(10); }

  bool FitsInt64() const;
  // The value as an int64; throws std::out_of_range when it does not fit.
  std::int64_t ToInt64() const;
  // The nearest double (approximate for large values; huge values become infinity).
  double ToDouble() const;

  const mpz_class& mpz() const { return v_; }

  // -1, 0 or 1.
  int Sign() const { return mpz_sgn(v_.get_mpz_t()); }
  bool IsZero() const { return Sign() == 0; }
  bool IsNegative() const { return Sign() < 0; }
  // The number of decimal digits of the magnitude; 1 for zero.
  std::size_t DigitCount() const;

  static BigNum Abs(const BigNum& x) { return BigNum(mpz_class(abs(x.v_))); }
  BigNum Abs() const { return Abs(*this); }
  static BigNum Pow(const BigNum& base, unsigned long exponent);

  BigNum operator-() const { return BigNum(mpz_class(-v_)); }
  BigNum operator+() const { return *this; }

  BigNum& operator+=(const BigNum& o) {
    v_ += o.v_;
    return *this;
  }
  BigNum& operator-=(const BigNum& o) {
    v_ -= o.v_;
    return *this;
  }
  BigNum& operator*=(const BigNum& o) {
    v_ *= o.v_;
    return *this;
  }
  // Truncates toward zero; throws std::domain_error when `o` is zero.
  BigNum& operator/=(const BigNum& o);
  // Takes the sign of the dividend; throws std::domain_error when `o` is zero.
  BigNum& operator%=(const BigNum& o);
  BigNum& operator++() { return *this += 1; }
  BigNum& operator--() { return *this -= 1; }

  friend BigNum operator+(BigNum a, const BigNum& b) { return a += b; }
  friend BigNum operator-(BigNum a, const BigNum& b) { return a -= b; }
  friend BigNum operator*(BigNum a, const BigNum& b) { return a *= b; }
  friend BigNum operator/(BigNum a, const BigNum& b) { return a /= b; }
  friend BigNum operator%(BigNum a, const BigNum& b) { return a %= b; }

  friend bool operator==(const BigNum& a, const BigNum& b) { return cmp(a.v_, b.v_) == 0; }
  friend std::strong_ordering operator<=>(const BigNum& a, const BigNum& b) {
    const int c = cmp(a.v_, b.v_);
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  }

  friend std::ostream& operator<<(std::ostream& os, const BigNum& x);

 private:
  void SetSigned(long long value);
  void SetUnsigned(unsigned long long value);

  mpz_class v_;
};

}  // namespace engine

template <>
struct std::hash<engine::BigNum> {
  std::size_t operator()(const engine::BigNum& x) const {
    return std::hash<std::string>{}(x.ToString());
  }
};
