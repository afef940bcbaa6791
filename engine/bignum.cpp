/*
 * Converts between decimal text, built-in numbers and GMP integers, and does the arithmetic that
 * needs a check before GMP is called. Text goes through one digit check first, and both throwing
 * text routes lead through Parse. Built-in integers are assigned directly when they fit in long,
 * with a slower route where long is narrower. Zero divisors and non-finite doubles become
 * exceptions before GMP sees them.
 */
#include "engine/bignum.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace engine {

namespace {

bool IsDecimalText(std::string_view text) {
  // Only one minus is dropped: "-" then fails as empty, and "--5" fails on its second minus.
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Shows a malformed text in an error message, shortened and with control bytes escaped.
std::string Quote(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
    // Unsigned, so that bytes from 0x80 up do not compare as negative and get escaped. They pass
    // unchanged, while a newline becomes \x0a.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kMax) out += "...";
  out += "\"";
  return out;
}

}  // namespace

BigNum::BigNum(std::string_view text) : BigNum(FromString(text)) {}

std::optional<BigNum> BigNum::Parse(std::string_view text) {
  if (!IsDecimalText(text)) return std::nullopt;
  BigNum out;
  // The text was checked, so GMP cannot reject it.
  out.v_.set_str(std::string(text), 10);
  return out;
}

BigNum BigNum::FromString(std::string_view text) {
  if (auto parsed = Parse(text)) return std::move(*parsed);
  throw std::invalid_argument("not a decimal integer: " + Quote(text));
}

BigNum BigNum::FromDouble(double value) {
  if (!std::isfinite(value)) throw std::domain_error("not a finite number");
  BigNum out;
  mpz_set_d(out.v_.get_mpz_t(), std::trunc(value));
  return out;
}

void BigNum::SetSigned(long long value) {
  if (value >= std::numeric_limits<long>::min() && value <= std::numeric_limits<long>::max()) {
    v_ = static_cast<long>(value);
    return;
  }
  // Only where long is narrower than long long: build from the magnitude.
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  // The unsigned subtraction wraps, so even the lowest long long, whose positive counterpart does
  // not fit its type, gives the right magnitude, 2^63.
  SetUnsigned(magnitude);
  if (value < 0) v_ = -v_;
}

void BigNum::SetUnsigned(unsigned long long value) {
  if (value <= std::numeric_limits<unsigned long>::max()) {
    v_ = static_cast<unsigned long>(value);
    return;
  }
  // Reads one word of sizeof(value) bytes in the machine's own byte order, with no unused bits.
  mpz_import(v_.get_mpz_t(), 1, 1, sizeof(value), 0, 0, &value);
}

bool BigNum::FitsInt64() const {
  // Built from text because long may be too narrow for these limits; static, so the parsing
  // happens once.
  static const mpz_class kMin(std::to_string(std::numeric_limits<std::int64_t>::min()), 10);
  static const mpz_class kMax(std::to_string(std::numeric_limits<std::int64_t>::max()), 10);
  return v_ >= kMin && v_ <= kMax;
}

std::int64_t BigNum::ToInt64() const {
  if (!FitsInt64()) throw std::out_of_range("integer does not fit in 64 bits: " + ToString());
  if (v_.fits_slong_p()) return static_cast<std::int64_t>(v_.get_si());
  // Only where long is narrower than 64 bits.
  return static_cast<std::int64_t>(std::stoll(ToString()));
}

double BigNum::ToDouble() const {
  return v_.get_d();
}

std::size_t BigNum::DigitCount() const {
  // mpz_sizeinbase may overstate by one; the text is exact.
  std::size_t n = v_.get_str(10).size();
  // The minus is part of the text: "-120" has 4 characters but 3 digits.
  return IsNegative() ? n - 1 : n;
}

BigNum BigNum::Pow(const BigNum& base, unsigned long exponent) {
  BigNum out;
  mpz_pow_ui(out.v_.get_mpz_t(), base.v_.get_mpz_t(), exponent);
  return out;
}

BigNum& BigNum::operator/=(const BigNum& o) {
  if (o.IsZero()) throw std::domain_error("division by zero");
  mpz_tdiv_q(v_.get_mpz_t(), v_.get_mpz_t(), o.v_.get_mpz_t());
  return *this;
}

BigNum& BigNum::operator%=(const BigNum& o) {
  if (o.IsZero()) throw std::domain_error("division by zero");
  mpz_tdiv_r(v_.get_mpz_t(), v_.get_mpz_t(), o.v_.get_mpz_t());
  return *this;
}

std::ostream& operator<<(std::ostream& os, const BigNum& x) {
  return os << x.ToString();
}

}  // namespace engine
