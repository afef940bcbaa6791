/*
 * Pins down the arithmetic, text form and conversions of an integer type without a fixed size.
 * Values are built from text or built-in integers, worked on, and compared as numbers or as
 * decimal text where they outgrow 64 bits. Failures have to show as an empty optional or an
 * exception, and not as a wrong number.
 */
#include "engine/bignum.h"

#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(BigNum, ParseAndFormatRoundTrip) {
  // The two 19 and 20 digit values lie one below the smallest signed and one above the largest
  // unsigned 64-bit integer, where a built-in type would overflow.
  for (const char* text :
       {"0", "7", "-7", "1234567890", "-9223372036854775809", "18446744073709551616",
        "123456789012345678901234567890123456789012345678901234567890"}) {
    auto parsed = BigNum::Parse(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(parsed->ToString(), text);
    EXPECT_EQ(BigNum(std::string_view(text)).ToString(), text);
  }
  // Non-canonical but well-formed texts are read and written canonically.
  EXPECT_EQ(BigNum::FromString("007").ToString(), "7");
  EXPECT_EQ(BigNum::FromString("-0").ToString(), "0");
  EXPECT_EQ(BigNum::FromString("-000").Sign(), 0);
}

TEST(BigNum, MalformedTextIsAnErrorNotZero) {
  for (const char* text :
       {"", "-", "12a", " 1", "1 ", "+-1", "+1", "--1", "1-", "1.5", "1e3", "0x10", "\n", "１"}) {
    // Parse and FromString must refuse the same texts, one with an empty optional and the other by
    // throwing. The last text is a full-width digit, which looks like a 1 but is not ASCII.
    EXPECT_FALSE(BigNum::Parse(text).has_value()) << '"' << text << '"';
    EXPECT_THROW(BigNum::FromString(text), std::invalid_argument) << '"' << text << '"';
  }
  try {
    BigNum::FromString("12a");
    FAIL();
  } catch (const std::invalid_argument& e) {
    // The message has to quote the refused text, so that a bad value can be found from the error
    // alone.
    EXPECT_NE(std::string(e.what()).find("\"12a\""), std::string::npos) << e.what();
  }
  // An embedded NUL must not end the number early.
  EXPECT_FALSE(BigNum::Parse(std::string_view("12\0"
                                              "3",
                                              4))
                   .has_value());
}

TEST(BigNum, TruncatingDivisionAndModuloSigns) {
  struct Case {
    long long a, b, q, r;
  };
  // Quotients are cut towards zero and the remainder takes the sign of the dividend, so that q * b
  // + r gives a again: -7 / 2 is -3 with remainder -1, and -3 * 2 - 1 is -7.
  const Case cases[] = {
      {7, 2, 3, 1},   {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {6, 3, 2, 0},
      {-6, 3, -2, 0}, {0, -5, 0, 0},   {1, 5, 0, 1},   {-1, 5, 0, -1},  {5, 1, 5, 0},
  };
  for (const Case& c : cases) {
    const BigNum a(c.a), b(c.b);
    EXPECT_EQ(a / b, BigNum(c.q)) << c.a << " / " << c.b;
    EXPECT_EQ(a % b, BigNum(c.r)) << c.a << " % " << c.b;
    // Same as the built-in integers.
    EXPECT_EQ(c.a / c.b, c.q);
    EXPECT_EQ(c.a % c.b, c.r);
  }
  BigNum x(5);
  EXPECT_THROW(x / 0, std::domain_error);
  EXPECT_THROW(x % 0, std::domain_error);
  EXPECT_THROW(x /= BigNum(), std::domain_error);
  EXPECT_EQ(x, 5);  // a failed division leaves the value alone
}

TEST(BigNum, ArithmeticOnBigValues) {
  const BigNum big = BigNum::FromString("99999999999999999999999999999999");
  EXPECT_EQ((big + 1).ToString(), "100000000000000000000000000000000");
  EXPECT_EQ((-big - 1).ToString(), "-100000000000000000000000000000000");
  // big is a power of ten P less one, so its square is P * P - 2 * P + 1: a run of nines, an 8,
  // zeros and a final 1. This makes carries run through the whole number.
  EXPECT_EQ((big * big).ToString(),
            "9999999999999999999999999999999800000000000000000000000000000001");
  EXPECT_EQ((big * big) / big, big);
  // The square divides evenly by big, which leaves just the added 5.
  EXPECT_EQ((big * big + 5) % big, 5);
  EXPECT_EQ(BigNum::Pow(10, 30).ToString(), "1" + std::string(30, '0'));

  BigNum acc;
  acc += 10;
  acc -= 25;
  acc *= -4;
  // 10 - 25 is -15, and -15 * -4 is 60, so the running value passes through both signs.
  EXPECT_EQ(acc, 60);
  EXPECT_EQ(++acc, 61);
  EXPECT_EQ(-acc, -61);
  EXPECT_EQ(BigNum::Abs(BigNum(-61)), 61);
}

TEST(BigNum, ComparisonSignAndDigits) {
  const BigNum neg = BigNum::FromString("-100000000000000000000");
  const BigNum pos = BigNum::FromString("100000000000000000000");
  EXPECT_LT(neg, -1);
  EXPECT_LT(neg, pos);
  EXPECT_GT(pos, std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(BigNum(3) >= 3);
  EXPECT_TRUE(BigNum(3) != 4);
  EXPECT_EQ(neg.Sign(), -1);
  EXPECT_EQ(BigNum().Sign(), 0);
  EXPECT_TRUE(BigNum().IsZero());
  EXPECT_EQ(pos.Sign(), 1);

  struct Case {
    const char* text;
    std::size_t digits;
  };
  // The sign is not counted and zero has one digit. The pairs 9 and 10, and 21 nines and the
  // number after them, sit on either side of a step in length, where an estimate by logarithm
  // could slip.
  for (const Case& c : {Case{"0", 1}, Case{"9", 1}, Case{"10", 2}, Case{"-99", 2},
                        Case{"999999999999999999999", 21}, Case{"1000000000000000000000", 22}}) {
    EXPECT_EQ(BigNum::FromString(c.text).DigitCount(), c.digits) << c.text;
  }
}

TEST(BigNum, Int64AndDoubleConversions) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // The smallest value matters most: its positive counterpart does not fit in 64 bits, so code
  // that negates first would overflow.
  for (std::int64_t v : {kMin, kMin + 1, std::int64_t{-1}, std::int64_t{0}, kMax}) {
    EXPECT_EQ(BigNum(v).ToInt64(), v);
    EXPECT_EQ(BigNum(v).ToString(), std::to_string(v));
  }
  EXPECT_EQ(BigNum(std::numeric_limits<std::uint64_t>::max()).ToString(), "18446744073709551615");
  EXPECT_FALSE((BigNum(kMax) + 1).FitsInt64());
  // One step past either end must throw and not wrap round to the other end.
  EXPECT_THROW((BigNum(kMax) + 1).ToInt64(), std::out_of_range);
  EXPECT_THROW((BigNum(kMin) - 1).ToInt64(), std::out_of_range);

  EXPECT_EQ(BigNum::FromDouble(2.9), 2);
  // The fraction is dropped towards zero; rounding down would give -3 here and -1 for -0.5.
  EXPECT_EQ(BigNum::FromDouble(-2.9), -2);
  EXPECT_EQ(BigNum::FromDouble(-0.5), 0);
  // A double holds 1e20 exactly, so the digits can be compared without a tolerance.
  EXPECT_EQ(BigNum::FromDouble(1e20).ToString(), "100000000000000000000");
  EXPECT_THROW(BigNum::FromDouble(std::numeric_limits<double>::quiet_NaN()), std::domain_error);
  EXPECT_THROW(BigNum::FromDouble(std::numeric_limits<double>::infinity()), std::domain_error);
  EXPECT_DOUBLE_EQ(BigNum(-12345).ToDouble(), -12345.0);

  std::ostringstream os;
  os << BigNum(-42);
  EXPECT_EQ(os.str(), "-42");
}

}  // namespace
}  // namespace engine
