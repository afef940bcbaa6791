/*
 * Tests the immutable-style decimal numbers ComputeStringInt and ComputeStringFloat, which keep a
 * value as normalised text of any length. Texts are first checked through parsing and Body(), and
 * the arithmetic and comparison tests then rely on that canonical text to compare results. Small
 * values are checked against int64_t, larger ones against algebraic identities. Two kinds of
 * sameness are kept apart throughout: == compares values, while Equals asks whether two objects
 * share one instance.
 */
#include "game/numbers/compute_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/protected.h"

namespace {

using game::Sqrt::ComputeStringFloat;
using game::Sqrt::ComputeStringInt;

TEST(ComputeStringIntTest, NormalisesTexts) {
  // One leading plus is dropped before the sign is read, so "+-5" is -5. Blank text or a lone sign
  // counts as zero, and zero never carries a minus.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"+0012", "12"},  {"-000", "0"}, {"-", "0"},     {"  -7 \t", "-7"}, {"", "0"},
      {"   ", "0"},     {"+", "0"},    {"0", "0"},     {"-0", "0"},       {"007", "7"},
      {"-120", "-120"}, {"+-5", "-5"}, {"100", "100"},
  };
  for (const auto& [text, body] : cases) {
    EXPECT_EQ(ComputeStringInt(text).Body(), body) << '"' << text << '"';
    EXPECT_EQ(ComputeStringInt::Trim(text), body) << '"' << text << '"';
  }
  EXPECT_EQ(ComputeStringInt(static_cast<const char*>(nullptr)).Body(), "0");
  EXPECT_EQ(ComputeStringInt().Body(), "0");
}

TEST(ComputeStringIntTest, RejectsTextsThatAreNotIntegers) {
  for (const char* text : {"12a", "1 2", "--5", "1.5", "0x10", "1e5", "-+5", "5-", "abc", "١٢"}) {
    // The braces matter: with parentheses the statement would declare a new variable named text
    // instead of converting the loop's one.
    EXPECT_THROW(ComputeStringInt{text}, std::invalid_argument) << text;
    EXPECT_FALSE(ComputeStringInt::TryParse(text).has_value()) << text;
  }
  ASSERT_TRUE(ComputeStringInt::TryParse(" 42 ").has_value());
  EXPECT_EQ(ComputeStringInt::TryParse(" 42 ")->Body(), "42");
}

TEST(ComputeStringIntTest, DigitsSignAndAbsolute) {
  const ComputeStringInt value("-9081");
  // Length counts digits without the sign, and index 0 is the most significant digit, so the valid
  // indexes here are 0 to 3.
  EXPECT_EQ(value.Length(), 4);
  EXPECT_EQ(value[0], 9);
  EXPECT_EQ(value[1], 0);
  EXPECT_EQ(value[3], 1);
  EXPECT_THROW(value[4], std::out_of_range);
  EXPECT_THROW(value[-1], std::out_of_range);
  EXPECT_FALSE(value.IsPositive());
  EXPECT_TRUE(ComputeStringInt("0").IsPositive());
  EXPECT_EQ(value.Absolute().Body(), "9081");
  const ComputeStringInt positive("12");
  // A value that is already non-negative returns its own instance from Absolute, which Equals can
  // see.
  EXPECT_TRUE(positive.Absolute().Equals(positive));
}

// Every sign combination of every operator against the built-in integers.
TEST(ComputeStringIntTest, ArithmeticAgreesWithBuiltInIntegers) {
  // The values mix signs, zero and digit counts, and remain small enough for the built-in
  // products: 987654321 squared is about 9.8 * 10^17, below the int64_t limit.
  const std::vector<int64_t> values = {-100001, -1001, -999, -10, -7, -2, -1,   0,
                                       1,       2,     7,    9,   10, 99, 1000, 987654321};
  for (const int64_t a : values) {
    for (const int64_t b : values) {
      const ComputeStringInt x(a);
      const ComputeStringInt y(b);
      SCOPED_TRACE(std::to_string(a) + " and " + std::to_string(b));
      EXPECT_EQ((x + y).Body(), std::to_string(a + b));
      EXPECT_EQ((x - y).Body(), std::to_string(a - b));
      EXPECT_EQ((x * y).Body(), std::to_string(a * b));
      // Built-in division by zero is undefined behaviour, so the zero divisor is left to its own
      // test.
      if (b != 0) {
        EXPECT_EQ((x / y).Body(), std::to_string(a / b));
        // The remainder takes the sign of the dividend, as in C++: -7 % 2 is -1, matching a
        // quotient truncated to -3.
        EXPECT_EQ((x % y).Body(), std::to_string(a % b));
      }
      EXPECT_EQ(x > y, a > b);
      EXPECT_EQ(x < y, a < b);
      EXPECT_EQ(x >= y, a >= b);
      EXPECT_EQ(x <= y, a <= b);
      EXPECT_EQ(x == y, a == b);
      EXPECT_EQ(x != y, a != b);
    }
  }
}

TEST(ComputeStringIntTest, ArithmeticBeyondSixtyFourBits) {
  const ComputeStringInt ten40("1" + std::string(40, '0'));
  const ComputeStringInt a = ten40 + 1;
  const ComputeStringInt b = ten40 - 1;
  // (10^40 + 1) * (10^40 - 1) is 10^80 - 1, which is eighty nines.
  EXPECT_EQ((a * b).Body(), std::string(80, '9'));
  EXPECT_EQ((a * b / b).Body(), a.Body());
  EXPECT_EQ((a * b % b).Body(), "0");
  // 12345 is smaller than b and a * b is a multiple of b, so the added amount comes back as the
  // remainder.
  EXPECT_EQ(((a * b + 12345) % b).Body(), "12345");
  EXPECT_EQ(((0 - a * b) / a).Body(), "-" + b.Body());

  // Over a thousand digits: (10^1500 - 1)^2 == 10^3000 - 2 * 10^1500 + 1.
  const ComputeStringInt nines(std::string(1500, '9'));
  const ComputeStringInt square = nines * nines;
  // The pattern is the one seen in 99 * 99 = 9801 and 999 * 999 = 998001: one nine fewer than the
  // factor has, an 8, as many zeros, then a 1.
  EXPECT_EQ(square.Body(), std::string(1499, '9') + "8" + std::string(1499, '0') + "1");
  EXPECT_EQ((square / nines).Body(), nines.Body());
  EXPECT_EQ(((square + 5) % nines).Body(), "5");

  ComputeStringInt power = 1;
  for (int i = 0; i < 128; ++i) power = power * 2;
  EXPECT_EQ(power.Body(), "340282366920938463463374607431768211456");
  EXPECT_EQ((power - 1).Body(), "340282366920938463463374607431768211455");
  // The divisor is 2^64 as text, converted to a ComputeStringInt by the operator, so 2^128 divided
  // by it gives 2^64 again.
  EXPECT_EQ((power / "18446744073709551616").Body(), "18446744073709551616");
  EXPECT_TRUE(power > "340282366920938463463374607431768211455");
  EXPECT_TRUE(0 - power < "-340282366920938463463374607431768211455");
}

TEST(ComputeStringIntTest, SharesInstancesWhereDefined) {
  const ComputeStringInt five("5");
  // A product with zero, or a quotient whose dividend is zero or smaller than the divisor, returns
  // the shared Zero instance. Dividing by 1 or subtracting 0 returns the left operand itself.
  EXPECT_TRUE((five * 0).Equals(ComputeStringInt::Zero()));
  EXPECT_TRUE((ComputeStringInt("0") * five).Equals(ComputeStringInt::Zero()));
  EXPECT_TRUE((five / 1).Equals(five));
  EXPECT_TRUE((ComputeStringInt("0") / five).Equals(ComputeStringInt::Zero()));
  EXPECT_TRUE((ComputeStringInt("3") / five).Equals(ComputeStringInt::Zero()));
  EXPECT_TRUE((five - 0).Equals(five));
  // Subtracting equal values builds a new object, so it equals zero in value but is not the shared
  // instance.
  EXPECT_FALSE((five - 5).Equals(ComputeStringInt::Zero()));
  EXPECT_EQ((five - 5).Body(), "0");

  const ComputeStringInt other("5");
  EXPECT_FALSE(five.Equals(other));
  EXPECT_TRUE(five == other);
  // Copying shares the instance, unlike parsing the same text twice.
  const ComputeStringInt copy = five;
  EXPECT_TRUE(copy.Equals(five));
}

TEST(ComputeStringIntTest, DivisionByZeroThrowsAndKeepsOperands) {
  const ComputeStringInt seven("7");
  const ComputeStringInt zero("0");
  // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
  // types, and a braced list in a range-for needs elements of one type.
  for (const auto& operation :
       {+[](const ComputeStringInt&a, const ComputeStringInt&b) { return a / b; },
        +[](const ComputeStringInt&a, const ComputeStringInt&b) { return a % b; }}) {
    // The exception is caught by hand because its message is compared as well as its type.
    try {
      operation(seven, zero);
      ADD_FAILURE() << "no error";
    } catch (const std::domain_error& error) {
      EXPECT_STREQ(error.what(), "除零错误！");
    }
  }
  EXPECT_EQ(seven.Body(), "7");
  EXPECT_EQ(zero.Body(), "0");
}

TEST(ComputeStringIntTest, MixedOperands) {
  const ComputeStringInt x("-12");
  EXPECT_EQ((5 + x).Body(), "-7");
  EXPECT_EQ((x * "3").Body(), "-36");
  EXPECT_EQ((x - std::string("-20")).Body(), "8");
  // The quotient is cut towards zero: 100 / -12 is -8.33..., which becomes -8 and not -9.
  EXPECT_EQ(("100" / x).Body(), "-8");
  EXPECT_TRUE(x < 0);
  EXPECT_TRUE(x == "-0012");
  EXPECT_TRUE(int64_t{-12} == x);
  // A floating operand is accepted when its value is whole; 2.5 on the next line is refused
  // instead of being rounded.
  EXPECT_EQ((x + 2.0).Body(), "-10");
  EXPECT_THROW(x + 2.5, std::invalid_argument);
  // This value has no positive counterpart in int64_t, so negating it before the conversion to
  // text would overflow.
  EXPECT_EQ(ComputeStringInt(std::numeric_limits<int64_t>::min()).Body(), "-9223372036854775808");
  EXPECT_EQ(static_cast<std::string>(x), "-12");
  EXPECT_EQ(ComputeStringInt(engine::ProtectedString(" +0042")).Body(), "42");
  EXPECT_EQ(ComputeStringFloat(engine::ProtectedString("-000.50")).Body(), "-0.5");
}

TEST(ComputeStringFloatTest, NormalisesTexts) {
  // Surplus zeros go from both ends, and a point with nothing after it goes too, but the zeros of
  // "100" stay. A missing whole part is not filled in: ".5" keeps its form, while "00.5" becomes
  // "0.5".
  const std::vector<std::pair<const char*, const char*>> cases = {
      {" +007.50 ", "7.5"},
      {"-000.0100", "-0.01"},
      {"00.5", "0.5"},
      {"1.000", "1"},
      {"-0.0", "0"},
      {"100", "100"},
      {".5", ".5"},
      {"-.5", "-.5"},
      {"5.", "5"},
      {"-0", "0"},
      {"", "0"},
      {"  ", "0"},
      {".", "0"},
      {"-.0", "0"},
      {"-", "0"},
      {"0.0012", "0.0012"},
      {"-120", "-120"},
      {"10.010", "10.01"},
  };
  for (const auto& [text, body] : cases) {
    EXPECT_EQ(ComputeStringFloat(text).Body(), body) << '"' << text << '"';
  }
  for (const char* text : {"1.2.3", "1e5", "abc", "-1-", "1,5", "--1", "1. 5", "0x1p3"}) {
    EXPECT_THROW(ComputeStringFloat{text}, std::invalid_argument) << text;
    EXPECT_FALSE(ComputeStringFloat::TryParse(text).has_value()) << text;
  }
}

TEST(ComputeStringFloatTest, DerivedParts) {
  // The digits lose the sign, the point and leading zeros, and dot_index places the point relative
  // to what is left, so that the size is 0.digits * 10^dot_index. For "0.0012" the digits are 12
  // and the index is -2: 0.12 * 10^-2. For "123.45" it is 0.12345 * 10^3.
  struct Case {
    const char* body;
    int64_t dot_index;
    const char* digits;
    const char* int_part;
    // Both parts are unsigned, so "-0.05" has the whole part "0". Without a fraction this text is
    // "0", yet float_length is 0.
    const char* float_part;
    int64_t float_length;
  };
  const std::vector<Case> cases = {
      {"123.45", 3, "12345", "123", "45", 2},
      {"0.0012", -2, "12", "0", "0012", 4},
      {"-0.05", -1, "5", "0", "05", 2},
      {"-120", 3, "120", "120", "0", 0},
      {"0", 1, "0", "0", "0", 0},
      {".5", 0, "5", "0", "5", 1},
      {"1200.5", 4, "12005", "1200", "5", 1},
  };
  for (const auto& c : cases) {
    const ComputeStringFloat value(c.body);
    SCOPED_TRACE(c.body);
    EXPECT_EQ(value.DotIndex(), c.dot_index);
    EXPECT_EQ(value.BodyNoDotNoSignal(), c.digits);
    EXPECT_EQ(value.IntPart(), c.int_part);
    EXPECT_EQ(value.FloatPart(), c.float_part);
    EXPECT_EQ(value.FloatPartLength(), c.float_length);
    EXPECT_EQ(value.IntPartLength(), static_cast<int64_t>(std::string(c.int_part).size()));
  }
}

TEST(ComputeStringFloatTest, Arithmetic) {
  struct Case {
    const char* left;
    char op;
    const char* right;
    const char* result;
  };
  // These quotients all end within the precision, so the results are exact. Sums and products that
  // come out whole must lose their fraction, as -1.05 + -2.95 gives "-4" and not "-4.00".
  const std::vector<Case> cases = {
      {"5", '+', "7", "12"},          {"5", '+', "0.5", "5.5"},       {"0.25", '+', "5", "5.25"},
      {"-0.5", '+', "0.5", "0"},      {"-0.75", '+', "0.5", "-0.25"}, {"0.1", '+', "0.9", "1"},
      {"-1.05", '+', "-2.95", "-4"},  {".5", '+', ".5", "1"},         {"5", '-', "7.5", "-2.5"},
      {"-5", '-', "-5", "0"},         {"0", '-', "0.001", "-0.001"},  {"0.5", '*', "0.5", "0.25"},
      {"5", '*', "0.5", "2.5"},       {"-0.5", '*', "0.7", "-0.35"},  {"3", '*', "4", "12"},
      {"-1.5", '*', "-0.02", "0.03"}, {"0", '*', "-2.5", "0"},        {"1", '/', "4", "0.25"},
      {"-7.5", '/', "2.5", "-3"},     {"0.001", '/', "0.1", "0.01"},  {"0", '/', "-3", "0"},
      {"2", '/', "-8", "-0.25"},      {"100", '/', "0.25", "400"},
  };
  for (const auto& c : cases) {
    const ComputeStringFloat a(c.left);
    const ComputeStringFloat b(c.right);
    ComputeStringFloat result;
    switch (c.op) {
      case '+':
        result = a + b;
        break;
      case '-':
        result = a - b;
        break;
      case '*':
        result = a * b;
        break;
      default:
        result = a / b;
        break;
    }
    EXPECT_EQ(result.Body(), c.result) << c.left << ' ' << c.op << ' ' << c.right;
  }
}

TEST(ComputeStringFloatTest, DivisionTruncatesAtThePrecision) {
  EXPECT_EQ((ComputeStringFloat("1") / ComputeStringFloat("3")).Body(),
            "0." + std::string(ComputeStringFloat::DividResaultPrecision, '3'));
  // The last digit is cut, not rounded: 2 / 3 ends in 6, where rounding would end in 7.
  EXPECT_EQ((ComputeStringFloat("2") / ComputeStringFloat("3")).Body(),
            "0." + std::string(ComputeStringFloat::DividResaultPrecision, '6'));
  EXPECT_EQ(ComputeStringFloat::Divide("1", "3", 3).Body(), "0.333");
  EXPECT_EQ(ComputeStringFloat::Divide("-1", "3", 3).Body(), "-0.333");
  EXPECT_EQ(ComputeStringFloat::Divide("2", "3", 3).Body(), "0.666");
  // With no fractional digits -0.666... is cut to zero, and the sign goes with it.
  EXPECT_EQ(ComputeStringFloat::Divide("-2", "3", 0).Body(), "0");
  // 1 / 3000 is 0.000333..., so its first three places are all zero and the result is a plain "0".
  EXPECT_EQ(ComputeStringFloat::Divide("1", "3000", 3).Body(), "0");
  EXPECT_THROW(ComputeStringFloat::Divide("1", "3", -1), std::invalid_argument);
}

TEST(ComputeStringFloatTest, ComparesValues) {
  struct Case {
    const char* left;
    const char* right;
    int order;  // -1: left smaller, 0: equal, 1: left greater
  };
  // Several pairs would fail if the texts were compared character by character: "10" against
  // "9.99", or "2.10" and "0.5", which equal "2.1" and ".5" in value but not in spelling.
  const std::vector<Case> cases = {
      {"1.9", "2.1", -1}, {"2.10", "2.1", 0},      {"-1.9", "-2.1", 1}, {"-0.01", "0", -1},
      {"0", "-0.01", 1},  {"0.5", ".5", 0},        {"10", "9.99", 1},   {"0.1", "0.09", 1},
      {"-3", "-3.0", 0},  {"123.45", "123.5", -1},
  };
  for (const auto& c : cases) {
    const ComputeStringFloat a(c.left);
    const ComputeStringFloat b(c.right);
    SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
    EXPECT_EQ(a > b, c.order > 0);
    EXPECT_EQ(a < b, c.order < 0);
    EXPECT_EQ(a == b, c.order == 0);
    EXPECT_EQ(a != b, c.order != 0);
    EXPECT_EQ(a >= b, c.order >= 0);
    EXPECT_EQ(a <= b, c.order <= 0);
  }
}

TEST(ComputeStringFloatTest, SharesInstancesAndConverts) {
  const ComputeStringFloat half("0.5");
  const ComputeStringFloat zero("0");
  // Adding or subtracting zero hands back the other operand's instance, with no new object.
  EXPECT_TRUE((half + zero).Equals(half));
  EXPECT_TRUE((zero + half).Equals(half));
  EXPECT_TRUE((half - zero).Equals(half));
  EXPECT_TRUE(half.Absolute().Equals(half));
  EXPECT_EQ(ComputeStringFloat("-2.5").Absolute().Body(), "2.5");

  // The fraction is cut towards zero: -0.5 becomes 0 and -2.7 becomes -2, where rounding down
  // would give -1 and -3.
  EXPECT_EQ(ComputeStringFloat("-0.5").ToComputeStringInt().Body(), "0");
  EXPECT_EQ(ComputeStringFloat("-2.7").ToComputeStringInt().Body(), "-2");
  EXPECT_EQ(ComputeStringFloat("123.999").ToComputeStringInt().Body(), "123");
  EXPECT_EQ(ComputeStringInt("-42").ToComputeStringFloat().Body(), "-42");
  EXPECT_EQ(ComputeStringFloat(std::numeric_limits<int64_t>::min()).Body(), "-9223372036854775808");
}

TEST(ComputeStringFloatTest, MixedOperands) {
  const ComputeStringFloat x("1.5");
  EXPECT_EQ((x + 0.25).Body(), "1.75");
  EXPECT_EQ((2 * x).Body(), "3");
  EXPECT_EQ((x - "0.5").Body(), "1");
  EXPECT_EQ((x + ComputeStringInt("2")).Body(), "3.5");
  // The integer operand is treated as a decimal when mixed with one, so the division is by 1.5 and
  // not by a truncated 1.
  EXPECT_EQ((ComputeStringInt("3") / x).Body(), "2");
  EXPECT_TRUE(x > 1);
  EXPECT_TRUE(0.1 < x);
  EXPECT_THROW(x + 1e-7, std::invalid_argument);  // exponent form is not a plain numeral
}

TEST(ComputeStringFloatTest, DivisionByZeroThrows) {
  const ComputeStringFloat x("1.5");
  // "0.000" is normalised to zero, so the divisor is recognised by value and not by spelling.
  try {
    (void)(x / ComputeStringFloat("0.000"));
    ADD_FAILURE() << "no error";
  } catch (const std::domain_error& error) {
    EXPECT_STREQ(error.what(), "除零错误！");
  }
  EXPECT_EQ(x.Body(), "1.5");
}

}  // namespace
