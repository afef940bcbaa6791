/*
 * Checks NumberCalculate's arithmetic on decimal text in three ways: against built-in 64-bit
 * results, against hand-written examples with fractions and odd zeros, and at the 100-digit limit.
 * The last tests look at the array of four-digit groups that texts are split into and joined from,
 * and at which error type goes with which bad input. The tests share no state, so each can run
 * alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/numbers/number_calculate.h"

namespace {

using game::NumberCalculate;

TEST(NumberCalculateTest, AgreesWithBuiltInIntegers) {
  // The values sit on both sides of 10^4 and 10^8, where a carry or borrow crosses from one
  // four-digit group to the next.
  const std::vector<int64_t> texts = {
      -123456789012, -100000000, -10000,   -9999,     -5,          -1, 0, 1, 7,
      9999,          10000,      99999999, 100000000, 123456789012};
  // The smallest int32_t is written as a subtraction because 2147483648 does not fit an int, and
  // the minus sign is applied after the literal is typed.
  const std::vector<int32_t> factors = {-2147483647 - 1, -10000,    -3, -1, 1, 2, 9999,
                                        10000,           2147483647};
  for (const int64_t a : texts) {
    for (const int64_t b : texts) {
      const std::string x = std::to_string(a);
      const std::string y = std::to_string(b);
      EXPECT_EQ(NumberCalculate::add(x, y), std::to_string(a + b)) << x << " + " << y;
      EXPECT_EQ(NumberCalculate::sub(x, y), std::to_string(a - b)) << x << " - " << y;
    }
    for (const int32_t i : factors) {
      const std::string x = std::to_string(a);
      EXPECT_EQ(NumberCalculate::div(x, i), std::to_string(a / i)) << x << " / " << i;
      // The bound keeps the expected product inside int64_t: 123456789012 * 2147483647 would
      // overflow the built-in multiplication, which is undefined behaviour.
      if (std::abs(a) < 4000000) {
        EXPECT_EQ(NumberCalculate::mul(x, i), std::to_string(a * i)) << x << " * " << i;
      }
    }
    EXPECT_EQ(NumberCalculate::mul(std::to_string(a), 0), "0");
  }
}

TEST(NumberCalculateTest, ExamplesAndFractions) {
  EXPECT_EQ(NumberCalculate::add("-5", "-7"), "-12");
  EXPECT_EQ(NumberCalculate::sub("3", "5"), "-2");
  EXPECT_EQ(NumberCalculate::mul("5000", 3), "15000");
  EXPECT_EQ(NumberCalculate::div("10001", 2), "5000");
  EXPECT_EQ(NumberCalculate::DelPoint("12.99"), "12");
  // DelPoint only cuts the text at the point, so the sign of "-0" stays; the arithmetic below
  // returns a plain "0".
  EXPECT_EQ(NumberCalculate::DelPoint("-0.5"), "-0");
  EXPECT_EQ(NumberCalculate::DelPoint("1234"), "1234");
  // Fractions are dropped from each operand before the sum: 12 + 0 gives 12, where adding first
  // would give 13.98 and then 13.
  EXPECT_EQ(NumberCalculate::add("12.99", "0.99"), "12");
  EXPECT_EQ(NumberCalculate::sub("-0.5", "3"), "-3");
  EXPECT_EQ(NumberCalculate::mul("-0.9", 5), "0");
  EXPECT_EQ(NumberCalculate::div(".75", 1), "0");
  EXPECT_EQ(NumberCalculate::div("-1", 2), "0");
  EXPECT_EQ(NumberCalculate::add("0007", "-0007"), "0");
}

TEST(NumberCalculateTest, HundredDigits) {
  const std::string nines(100, '9');
  const std::string top = "1" + std::string(99, '0');
  EXPECT_EQ(NumberCalculate::sub(nines, "1"), std::string(99, '9') + "8");
  EXPECT_EQ(NumberCalculate::add(std::string(99, '9'), "1"), top);
  EXPECT_EQ(NumberCalculate::sub("0", nines), "-" + nines);
  EXPECT_EQ(NumberCalculate::mul(std::string(99, '9'), 10), std::string(99, '9') + "0");
  EXPECT_EQ(NumberCalculate::div(nines, 9), std::string(100, '1'));
  // Leading zeros do not count towards the limit: this text has 103 characters but 100 significant
  // digits.
  EXPECT_EQ(NumberCalculate::add("000" + nines, "0"), nines);

  // Nothing is cut silently: results and inputs beyond 100 digits are errors.
  EXPECT_THROW(NumberCalculate::add(nines, "1"), std::out_of_range);
  // The limit applies to the digits of a negative result too: -(10^100 - 1) - 1 is -10^100, which
  // has 101.
  EXPECT_THROW(NumberCalculate::sub("-" + nines, "1"), std::out_of_range);
  EXPECT_THROW(NumberCalculate::mul(top, 10), std::out_of_range);
  EXPECT_THROW(NumberCalculate::add("1" + nines, "0"), std::out_of_range);
  EXPECT_THROW(NumberCalculate::div("1" + nines, 2), std::out_of_range);
}

TEST(NumberCalculateTest, Groups) {
  // Groups are filled from the right, with index 24 the least significant: 123456789 splits into
  // 1, 2345 and 6789. The flag says whether a leading minus is accepted; if so, the sign is left
  // out of the groups.
  const auto groups = NumberCalculate::_subString("123456789", false);
  NumberCalculate::Groups expected{};
  expected[22] = 1;
  expected[23] = 2345;
  expected[24] = 6789;
  EXPECT_EQ(groups, expected);
  EXPECT_EQ(NumberCalculate::_subString("-12", true)[24], 12);
  EXPECT_THROW(NumberCalculate::_subString("-12", false), std::invalid_argument);

  NumberCalculate::Groups padded{};
  padded[21] = 1;
  padded[22] = 23;
  padded[24] = 4;
  // The first non-zero group is printed bare and later ones are padded to four digits: 1, 0023,
  // 0000, 0004. Without the padding the empty group 23 would vanish from the number.
  EXPECT_EQ(NumberCalculate::stringFormat(padded), "1002300000004");
  EXPECT_EQ(NumberCalculate::stringFormat(NumberCalculate::Groups{}), "0");
}

TEST(NumberCalculateTest, BadInputs) {
  for (const char* text : {"", "-", ".", "abc", "1e5", "+5", "1.2.3", "12a", " 1", "--1"}) {
    EXPECT_THROW(NumberCalculate::add(text, "1"), std::invalid_argument) << '"' << text << '"';
    EXPECT_THROW(NumberCalculate::sub("1", text), std::invalid_argument) << '"' << text << '"';
    EXPECT_THROW(NumberCalculate::mul(text, 2), std::invalid_argument) << '"' << text << '"';
    EXPECT_THROW(NumberCalculate::div(text, 2), std::invalid_argument) << '"' << text << '"';
  }
  EXPECT_THROW(NumberCalculate::div("10", 0), std::domain_error);
}

}  // namespace
