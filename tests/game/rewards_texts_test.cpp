// The reward panels' texts exist in both languages, and every picture path is distinct.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "game/rewards/reward_art.h"

namespace {

nlohmann::json Table(const std::string& language) {
  std::ifstream in(std::filesystem::path(VX_SOURCE_DIR) / "assets/localization/rewards" /
                   (language + ".json"));
  return nlohmann::json::parse(in, nullptr, false);
}

TEST(RewardsTexts, BothLanguagesHaveEveryKeyTheRewardPanelsShow) {
  const nlohmann::json english = Table("English");
  const nlohmann::json chinese = Table("Chinese");
  ASSERT_TRUE(english.is_object());
  ASSERT_TRUE(chinese.is_object());
  for (const char* key : {"VideoLimit",
                          "Sorry",
                          "GetRewards",
                          "NoAds",
                          "GoldBricks",
                          "watch video",
                          "NotEnoughGolds",
                          "NotEnoughTimes",
                          "NoMoreParkingSpace",
                          "Day",
                          "SignInSuccessfully",
                          "Congratulations",
                          "Accelerating",
                          "Level10ToUnlock",
                          "FlyBoxTime",
                          "LuckyDrawTitle",
                          "Spin",
                          "TapToClaim",
                          "ClawMachineTitle",
                          "TasksTitle",
                          "SignIn",
                          "DailyTasks",
                          "GameTasks",
                          "NoTasks",
                          "Go",
                          "Claim"}) {
    EXPECT_TRUE(english.contains(key)) << key;
    EXPECT_TRUE(chinese.contains(key)) << key;
  }
  for (const auto& [key, text] : english.items()) {
    EXPECT_TRUE(chinese.contains(key)) << key;
    EXPECT_FALSE(text.get<std::string>().empty()) << key;
  }
  for (const auto& [key, text] : chinese.items()) EXPECT_TRUE(english.contains(key)) << key;
  // The formats keep their argument in both languages.
  for (const char* key : {"Day", "FlyBoxTime"}) {
    EXPECT_NE(english[key].get<std::string>().find("{0}"), std::string::npos) << key;
    EXPECT_NE(chinese[key].get<std::string>().find("{0}"), std::string::npos) << key;
  }
}

TEST(RewardsTexts, EveryPicturePathIsDistinct) {
  std::set<std::string_view> paths;
  for (const auto& s : game::reward_art::kSprites) {
    EXPECT_TRUE(paths.insert(s.path).second) << s.path;
    EXPECT_GT(s.width, 0) << s.path;
    EXPECT_GT(s.height, 0) << s.path;
  }
}

}  // namespace
