/*
 * Tests the shortening of numbers to at most three whole digits, two cut decimals and a suffix,
 * such as 1234 to 1.23K. Text is covered first, then the suffix table and the power-of-ten form
 * used past its end, then integers, floating values and BigNum amounts. The final test compares
 * the masked number types with the same expected texts. Input that cannot be shown as a number
 * gives "0" and a log line, so no test expects an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bignum.h"
#include "engine/protected.h"
#include "game/numbers/number_extension.h"
#include "game/numbers/number_extension_obscured.h"

namespace {

using game::NumberExtension;

// The character comes first and the count second, the reverse of the std::string constructor.
std::string Repeat(char c, std::size_t n) {
  return std::string(n, c);
}

TEST(NumberExtensionTest, ShortensTexts) {
  // Decimals are cut, not rounded, so 999999 shows 999.99K and cannot reach 1000.00K. The sign and
  // leading zeros do not count as digits: "0001234" is treated as 1234.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "0"},
      {"7", "7"},
      {"999", "999"},
      {"1000", "1.00K"},
      {"1009", "1.00K"},
      {"1234", "1.23K"},
      {"1999", "1.99K"},
      {"12345", "12.34K"},
      {"99999", "99.99K"},
      {"123456", "123.45K"},
      {"999999", "999.99K"},
      {"1000000", "1.00M"},
      {"1234567", "1.23M"},
      {"1" + Repeat('0', 15), "1.00AA"},
      {"9223372036854775807", "9.22AB"},
      {"-1234", "-1.23K"},
      {"-12", "-12"},
      {"-999999", "-999.99K"},
      {"-0", "0"},
      {"0001234", "1.23K"},
      {"-000", "0"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(NumberExtension::ToLargeNum(text), shown) << text;
    EXPECT_EQ(NumberExtension::GetToLargeNum(text), shown) << text;
  }
}

TEST(NumberExtensionTest, SuffixTableIsCompleteDistinctAndOrdered) {
  const auto& table = NumberExtension::toLargeNumSign;
  EXPECT_EQ(table[0], "K");
  EXPECT_EQ(table[1], "M");
  EXPECT_EQ(table[2], "B");
  EXPECT_EQ(table[3], "T");
  // The two-letter suffixes start at index 4 and run through 26 second letters for each first
  // letter: AA at 4, BA at 30, CA at 56, DA at 82, and DZ at 107 as the last.
  EXPECT_EQ(table[4], "AA");
  EXPECT_EQ(table[29], "AZ");
  EXPECT_EQ(table[30], "BA");
  EXPECT_EQ(table[56], "CA");
  EXPECT_EQ(table[57], "CB");
  EXPECT_EQ(table[58], "CC");
  EXPECT_EQ(table[82], "DA");
  EXPECT_EQ(table[83], "DB");
  EXPECT_EQ(table[84], "DC");
  EXPECT_EQ(table[107], "DZ");
  // A set drops duplicates, so equal sizes mean that no suffix occurs twice.
  EXPECT_EQ(std::set<std::string_view>(table.begin(), table.end()).size(), table.size());
  // The loop starts at 5 because K, M, B and T are single letters out of alphabetical order; the
  // first pair compared is AA and AB.
  for (std::size_t i = 5; i < table.size(); ++i) {
    EXPECT_LT(table[i - 1], table[i]) << i;
    EXPECT_EQ(table[i].size(), 2u) << i;
  }
}

// Every suffix covers exactly three digit counts: its first count shows 1.00, its last 999.99.
TEST(NumberExtensionTest, EverySuffixBoundary) {
  const auto& table = NumberExtension::toLargeNumSign;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // For index 0 the digit counts are 4 to 6, and for index 107 they are 325 to 327.
    const std::size_t first = 3 * i + 4;
    const std::size_t last = 3 * i + 6;
    const std::string suffix(table[i]);
    SCOPED_TRACE(suffix);
    EXPECT_EQ(NumberExtension::ToLargeNum("1" + Repeat('0', first - 1)), "1.00" + suffix);
    EXPECT_EQ(NumberExtension::ToLargeNum(Repeat('9', last)), "999.99" + suffix);
    EXPECT_EQ(NumberExtension::ToLargeNum("-" + Repeat('9', last)), "-999.99" + suffix);
    // One digit fewer belongs to the previous suffix. K has no previous one, so the condition also
    // keeps table[i - 1] from being read at index 0.
    EXPECT_EQ(NumberExtension::ToLargeNum(Repeat('9', first - 1)),
              first == 4 ? "999" : "999.99" + std::string(table[i - 1]));
  }
}

TEST(NumberExtensionTest, BeyondTheTableShowsThePowerOfTen) {
  // Past 327 digits the exponent replaces the suffix but still moves in steps of three: 330 nines
  // show 999.99e327, and one digit more starts e330.
  EXPECT_EQ(NumberExtension::ToLargeNum(Repeat('9', 327)), "999.99DZ");
  EXPECT_EQ(NumberExtension::ToLargeNum("1" + Repeat('0', 327)), "1.00e327");
  EXPECT_EQ(NumberExtension::ToLargeNum("12" + Repeat('3', 327)), "12.33e327");
  EXPECT_EQ(NumberExtension::ToLargeNum(Repeat('9', 330)), "999.99e327");
  EXPECT_EQ(NumberExtension::ToLargeNum("1" + Repeat('0', 330)), "1.00e330");
  EXPECT_EQ(NumberExtension::ToLargeNum("-4" + Repeat('5', 1000)), "-45.55e999");
}

TEST(NumberExtensionTest, TextsThatAreNotIntegersShowZeroAndAreLogged) {
  // Unlike ComputeStringInt, this parser trims nothing: surrounding spaces and a leading plus make
  // the text invalid.
  for (const char* text : {"", "-", "+5", " 5", "5 ", "12a", "1.5", "--5", "1e9", "0x10"}) {
    std::vector<std::string> logged;
    const auto log = [&](std::string_view line) { logged.emplace_back(line); };
    EXPECT_EQ(NumberExtension::ToLargeNum(text, log), "0") << '"' << text << '"';
    ASSERT_EQ(logged.size(), 1u) << '"' << text << '"';
    EXPECT_NE(logged[0].find("not a decimal integer"), std::string::npos) << logged[0];
  }
  // Without a log the text still shows as 0 (reported on the error stream).
  EXPECT_EQ(NumberExtension::ToLargeNum(std::string(5000, 'x')), "0");
  EXPECT_EQ(NumberExtension::ToLargeNum(static_cast<const char*>(nullptr)), "0");
}

TEST(NumberExtensionTest, ShortensIntegers) {
  EXPECT_EQ(NumberExtension::ToLargeNum(int32_t{999}), "999");
  EXPECT_EQ(NumberExtension::ToLargeNum(int32_t{-999}), "-999");
  EXPECT_EQ(NumberExtension::ToLargeNum(int32_t{-1000}), "-1.00K");
  // The smallest integers have no positive counterpart in their own type, so they show whether the
  // sign is handled without overflow.
  EXPECT_EQ(NumberExtension::ToLargeNum(std::numeric_limits<int32_t>::min()), "-2.14B");
  EXPECT_EQ(NumberExtension::ToLargeNum(int64_t{1000}), "1.00K");
  EXPECT_EQ(NumberExtension::ToLargeNum(std::numeric_limits<int64_t>::max()), "9.22AB");
  EXPECT_EQ(NumberExtension::ToLargeNum(std::numeric_limits<int64_t>::min()), "-9.22AB");
}

TEST(NumberExtensionTest, ShortensFloatingValues) {
  // Below 1000 a value keeps its own decimals, as 999.999 does. From 1000 on it is rounded to a
  // whole number before the digits are cut: 1999.5 becomes 2000 and shows 2.00K, while -1999.4
  // becomes -1999 and shows -1.99K.
  const std::vector<std::pair<double, std::string>> doubles = {
      {999.5, "999.5"},   {12.5, "12.5"},      {-999.5, "-999.5"},   {0.1, "0.1"},
      {0.0, "0"},         {-0.0, "0"},         {1000.0, "1.00K"},    {1234.4, "1.23K"},
      {1234.5, "1.23K"},  {1999.5, "2.00K"},   {-1000.0, "-1.00K"},  {-1999.4, "-1.99K"},
      {1e20, "100.00AB"}, {1e308, "100.00DT"}, {999.999, "999.999"},
  };
  for (const auto& [value, shown] : doubles) {
    EXPECT_EQ(NumberExtension::ToLargeNum(value), shown) << value;
  }
  EXPECT_EQ(NumberExtension::ToLargeNum(12.5f), "12.5");
  // The float must be written at float precision; widened to double first, it would show as
  // 0.10000000149...
  EXPECT_EQ(NumberExtension::ToLargeNum(0.1f), "0.1");
  EXPECT_EQ(NumberExtension::ToLargeNum(1234.5f), "1.23K");
  EXPECT_EQ(NumberExtension::ToLargeNum(-1e10f), "-10.00B");
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    int logged = 0;
    const auto log = [&](std::string_view) { ++logged; };
    EXPECT_EQ(NumberExtension::ToLargeNum(bad, log), "0");
    EXPECT_EQ(NumberExtension::ToLargeNum(static_cast<float>(bad), log), "0");
    // The double and the float call each report once.
    EXPECT_EQ(logged, 2);
  }
}

TEST(NumberExtensionTest, CoinAmounts) {
  using engine::BigNum;
  EXPECT_EQ(NumberExtension::ToLargeNum(BigNum(0)), "0");
  EXPECT_EQ(NumberExtension::ToLargeNum(BigNum(999)), "999");
  EXPECT_EQ(NumberExtension::ToLargeNum(BigNum::Pow(10, 15)), "1.00AA");
  // The minus binds before the addition, so this is -(10^15 - 1), fifteen nines, one step short of
  // AA.
  EXPECT_EQ(NumberExtension::ToLargeNum(-BigNum::Pow(10, 15) + 1), "-999.99T");
  // 10^400 has 401 digits; the largest multiple of three not above 400 is 399, which leaves 10 in
  // front.
  EXPECT_EQ(NumberExtension::ToLargeNum(BigNum::Pow(10, 400)), "10.00e399");
}

TEST(NumberExtensionObscuredTest, MaskedValuesMatchThePlainForms) {
  using game::NumberExtensionObscured;
  EXPECT_EQ(NumberExtensionObscured::ToLargeNum(engine::ProtectedInt(999)), "999");
  EXPECT_EQ(NumberExtensionObscured::ToLargeNum(engine::ProtectedInt(-1000)), "-1.00K");
  EXPECT_EQ(NumberExtensionObscured::ToLargeNum(engine::ProtectedFloat(12.5f)), "12.5");
  EXPECT_EQ(NumberExtensionObscured::ToLargeNum(engine::ProtectedDouble(1234.5)), "1.23K");
  EXPECT_EQ(NumberExtensionObscured::GetToLargeNum("123456"), "123.45K");

  std::vector<std::string> lines;
  const engine::ProtectedLong largest(std::numeric_limits<int64_t>::max());
  // The ProtectedLong form sends the full unmasked number to the log even though the value is
  // valid, so the log here is not a sign of an error.
  EXPECT_EQ(NumberExtensionObscured::ToLargeNum(
                largest, [&](std::string_view line) { lines.emplace_back(line); }),
            "9.22AB");
  EXPECT_EQ(lines, std::vector<std::string>{"Str:9223372036854775807"});
  EXPECT_EQ(NumberExtensionObscured::ToLargeNum(engine::ProtectedLong(-12)), "-12");
}

}  // namespace
