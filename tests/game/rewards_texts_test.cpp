// The reward panels' texts exist in both languages, and every picture path is distinct.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/localization.h"
#include "game/rewards/reward_art.h"

namespace {

// Loads the real localization files, collects what the loader reports about them, and then looks
// up the panels' keys in one language after the other.
TEST(RewardsTexts, EveryTextTheRewardPanelsShowExistsInBothLanguages) {
  std::vector<std::string> reports;
  engine::Localization texts([&](std::string_view line) { reports.emplace_back(line); });
  // With nothing loaded there might be no reports either, and the loop below would pass without
  // checking anything.
  ASSERT_GT(texts.LoadTree(std::filesystem::path(VX_SOURCE_DIR) / "assets/localization"), 0);
  for (const std::string& line : reports) {
    // A report that names the rewards folder fails the test; reports about other folders are left
    // alone here.
    EXPECT_EQ(line.find("rewards/"), std::string::npos) << line;
  }
  for (const char* language : {"English", "Chinese"}) {
    // The lookups below are repeated after each switch, since a key can be present in one language
    // and forgotten in the other.
    texts.SetLanguage(language);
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
      EXPECT_TRUE(texts.Has(key)) << language << ": " << key;
    }
    // The formats keep their argument.
    for (const char* key : {"Day", "FlyBoxTime"}) {
      // A translation that drops {0} would still load, but the panel would then show its text
      // without the day or the time.
      EXPECT_NE(texts.Get(key).find("{0}"), std::string::npos) << language << ": " << key;
    }
  }
}

TEST(RewardsTexts, EveryPicturePathIsDistinct) {
  // Holds views and not copies, which works because the paths belong to kSprites and outlive this
  // set.
  std::set<std::string_view> paths;
  for (const auto& s : game::reward_art::kSprites) {
    // insert() reports false in second when the path is already there, so a repeated path fails at
    // its second appearance and is named in the message.
    EXPECT_TRUE(paths.insert(s.path).second) << s.path;
    EXPECT_GT(s.width, 0) << s.path;
    EXPECT_GT(s.height, 0) << s.path;
  }
}

}  // namespace
