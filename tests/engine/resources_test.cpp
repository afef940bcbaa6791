/*
 * Checks how a resource path is resolved: first against exact registrations, then through a
 * generator chosen by prefix, with the made result kept for later loads. The fixture supplies one
 * generator for car sprites, one registered sound and a log that the miss reports are written to.
 * Its made counter shows whether the generator ran, and logged shows what was reported, so the
 * tests can tell a kept result from a new one.
 */
#include "engine/resources.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

struct ResourcesTest : ::testing::Test {
  Resources res{[this](std::string_view m) { logged.emplace_back(m); }};
  std::vector<std::string> logged;
  int made = 0;

  void SetUp() override {
    // Cars 1..88 exist; anything else under the prefix is not a car.
    res.RegisterGenerator(
        "CarTextures/",
        [this](std::string_view rest) -> std::optional<Resource> {
          ++made;
          int n = 0;
          for (char c : rest) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
            // Stopping inside the loop also keeps n from overflowing on a long run of digits: "89"
            // gives 8, then 89, and is refused.
            if (n > 88) return std::nullopt;
          }
          // The leading zero test refuses "07" as well as "0", so each car has one spelling.
          if (rest.empty() || rest.front() == '0' || n < 1) return std::nullopt;
          Sprite s;
          s.name = std::string(rest);
          s.size = {200, 120};
          return s;
        },
        [] {
          std::vector<std::string> names;
          for (int i = 1; i <= 88; ++i) names.push_back(std::to_string(i));
          return names;
        });
    Sound bg;
    bg.name = "Bg";
    // 88200 samples over 2 channels are 44100 per channel, which the first test expects to last
    // one second.
    bg.samples = std::make_shared<const std::vector<std::int16_t>>(88200, 0);
    bg.channels = 2;
    res.Register("Sounds/Bg", bg);
  }
};

TEST_F(ResourcesTest, RegisteredAndGeneratedPathsResolve) {
  auto bg = res.LoadSound("Sounds/Bg");
  ASSERT_NE(bg, nullptr);
  EXPECT_DOUBLE_EQ(bg->duration(), 1.0);

  auto car = res.LoadSprite("CarTextures/12");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->name, "12");
  EXPECT_EQ(car->size, Vec2(200, 120));
  // Made once, then kept.
  EXPECT_EQ(res.LoadSprite("CarTextures/12"), car);
  EXPECT_EQ(made, 1);

  // An exact registration wins over the generator.
  Sprite special;
  special.name = "special";
  res.Register("CarTextures/5", special);
  EXPECT_EQ(res.LoadSprite("CarTextures/5")->name, "special");
  EXPECT_TRUE(logged.empty());
}

TEST_F(ResourcesTest, MissesAreClearAndReportedOnce) {
  // These fail for different reasons: out of range, zero, nothing after the prefix, not a digit,
  // no such sound, wrong letter case, and an empty path.
  for (const char* path : {"CarTextures/89", "CarTextures/0", "CarTextures/", "CarTextures/x",
                           "Sounds/Nope", "carTextures/1", ""}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(res.LoadSprite(path), nullptr);
    EXPECT_EQ(res.Find(path), nullptr);
    EXPECT_FALSE(res.Contains(path));
  }
  // Three lookups were made for each path, yet each path added one line.
  EXPECT_EQ(logged.size(), 7u);
  EXPECT_EQ(res.LoadSprite("CarTextures/89"), nullptr);
  EXPECT_EQ(logged.size(), 7u);  // once per path
  EXPECT_NE(logged[0].find("no sprite at \"CarTextures/89\""), std::string::npos) << logged[0];

  // The wrong kind is a miss too, naming what is there.
  EXPECT_EQ(res.LoadSprite("Sounds/Bg"), nullptr);
  EXPECT_NE(logged.back().find("is a sound, not a sprite"), std::string::npos) << logged.back();
  EXPECT_EQ(res.LoadModel("CarTextures/3"), nullptr);
}

TEST_F(ResourcesTest, ListingAndLongestPrefix) {
  res.Register("Sounds/Click", Sound{});
  EXPECT_EQ(res.List("Sounds/"), (std::vector<std::string>{"Sounds/Bg", "Sounds/Click"}));
  const auto cars = res.List("CarTextures/");
  ASSERT_EQ(cars.size(), 88u);
  EXPECT_EQ(cars.front(), "CarTextures/1");
  EXPECT_EQ(res.List("CarTextures/8").size(), 10u);  // 8, 80..88

  // With the shorter prefix, "Gold7" would reach the car generator, which refuses it at the G.
  res.RegisterGenerator("CarTextures/Gold", [](std::string_view rest) -> std::optional<Resource> {
    Sprite s;
    s.name = "gold" + std::string(rest);
    return s;
  });
  EXPECT_EQ(res.LoadSprite("CarTextures/Gold7")->name, "gold7");
  EXPECT_EQ(res.LoadSprite("CarTextures/7")->name, "7");

  Model m;
  m.sprite = res.LoadSprite("CarTextures/7");
  res.Register("CarModel/7", m);
  EXPECT_EQ(res.LoadModel("CarModel/7")->sprite->name, "7");
  res.Unregister("CarModel/7");
  EXPECT_EQ(res.LoadModel("CarModel/7"), nullptr);
}

}  // namespace
}  // namespace engine
