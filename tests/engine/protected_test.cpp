/*
 * Drives the protected number, bool and string wrappers through ordinary use and checks that they
 * behave like the plain types they stand for. Values go in through construction, assignment,
 * compound operators or JSON, and come back out through implicit conversion, casts or Get. Only
 * the masking test looks at the stored form, through maskedBits and maskedBytes. Each test builds
 * its own values, so there is no shared state and no order between tests.
 */
#include "engine/protected.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

TEST(Protected, NumbersKeepTheirValuesThroughWrites) {
  // The running value is 100, 150, 130, 390, 195 and then 95 after the remainder. The
  // post-increment below must yield the old 95, which is why the pre-increment gives 97.
  ProtectedInt gold = 100;
  gold += 50;
  gold -= 20;
  gold *= 3;
  gold /= 2;
  gold %= 100;
  EXPECT_EQ(gold, 95);
  EXPECT_EQ(gold++, 95);
  EXPECT_EQ(++gold, 97);
  EXPECT_EQ(--gold, 96);
  EXPECT_TRUE(gold > 90 && gold < 100);
  EXPECT_EQ(gold + 4, 100);

  // Both 64-bit extremes must come back exactly, so no bit may be lost in masking.
  ProtectedLong big = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(static_cast<std::int64_t>(big), std::numeric_limits<std::int64_t>::max());
  big = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(static_cast<std::int64_t>(big), std::numeric_limits<std::int64_t>::min());

  ProtectedFloat ratio = 1.5f;
  ratio *= 2;
  EXPECT_FLOAT_EQ(ratio, 3.0f);
  ProtectedDouble d = -0.125;
  d += 0.5;
  EXPECT_DOUBLE_EQ(d, 0.375);
  // NaN never equals itself, so the round trip is tested with isnan.
  d = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(static_cast<double>(d)));

  ProtectedBool on;
  EXPECT_FALSE(on);
  on = true;
  EXPECT_TRUE(on);
  on = false;
  EXPECT_FALSE(on);
}

TEST(Protected, CopiesAreIndependentAndCompareByValue) {
  ProtectedInt a = 7;
  ProtectedInt b = a;
  b += 1;
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  a = b;
  EXPECT_TRUE(a == b);
  std::vector<ProtectedInt> many(3, ProtectedInt(5));
  many[1] = 6;
  EXPECT_EQ(many[0] + many[1] + many[2], 16);
}

TEST(Protected, MemoryDoesNotHoldThePlainValue) {
  const std::int32_t plain = 123456789;
  ProtectedInt v = plain;
  // Over several writes of the same value, the stored pattern differs from the plain one and
  // changes between writes (a fresh key each time).
  int same_as_plain = 0;
  int repeats = 0;
  std::uint64_t previous = v.maskedBits();
  for (int i = 0; i < 16; ++i) {
    v = plain;
    // The plain value has 32 bits, so only the low half of the stored pattern is compared with it.
    if (static_cast<std::uint32_t>(v.maskedBits()) == static_cast<std::uint32_t>(plain)) {
      ++same_as_plain;
    }
    if (v.maskedBits() == previous) ++repeats;
    previous = v.maskedBits();
  }
  EXPECT_EQ(same_as_plain, 0);
  EXPECT_EQ(repeats, 0);
  EXPECT_EQ(v, plain);

  ProtectedString s = "secret-token";
  EXPECT_EQ(s.maskedBytes().find("secret"), std::string::npos);
  const std::string before = s.maskedBytes();
  s = "secret-token";
  EXPECT_NE(s.maskedBytes(), before);
}

TEST(Protected, StringsKeepTheirValues) {
  ProtectedString empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, "");

  ProtectedString name = "Driver";
  name += " 42";
  EXPECT_EQ(name, "Driver 42");
  EXPECT_EQ(name, std::string("Driver 42"));
  EXPECT_EQ(name.size(), 9u);
  EXPECT_EQ("Car " + name, "Car Driver 42");
  EXPECT_LT(name, "Zed");

  // Bytes of every value survive, including NUL and high bytes, at lengths across a key word.
  std::string binary;
  // The cast wraps after 255, so all 256 byte values occur and the first 44 occur twice.
  for (int i = 0; i < 300; ++i) binary += static_cast<char>(i);
  ProtectedString b = binary;
  EXPECT_EQ(b.Get(), binary);
  ProtectedString copy = b;
  copy = "x";
  EXPECT_EQ(b.Get(), binary);
  EXPECT_EQ(static_cast<std::string>(copy), "x");
}

TEST(Protected, JsonReadsAndWritesThePlainValue) {
  ProtectedInt gold = 42;
  ProtectedString id = "abc";
  ProtectedBool flag = true;
  nlohmann::json j = {{"gold", gold}, {"id", id}, {"flag", flag}};
  // nlohmann::json sorts object keys by default, hence flag before gold.
  EXPECT_EQ(j.dump(), R"({"flag":true,"gold":42,"id":"abc"})");

  auto back = nlohmann::json::parse(R"({"gold":7,"id":"xyz","ratio":0.5})");
  ProtectedInt g;
  ProtectedString s;
  ProtectedDouble r;
  back.at("gold").get_to(g);
  back.at("id").get_to(s);
  back.at("ratio").get_to(r);
  EXPECT_EQ(g, 7);
  EXPECT_EQ(s, "xyz");
  EXPECT_DOUBLE_EQ(r, 0.5);
}

}  // namespace
}  // namespace engine
