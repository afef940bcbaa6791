// Every text the main scene and its panels show has an English and a Chinese form.
#include <gtest/gtest.h>

#include <string>

#include "engine/localization.h"
#include "game/ui/localized_text.h"
#include "support/main_world.h"

namespace game {
namespace {

TEST(MainSceneTexts, EveryLabelAndMessageHasBothLanguages) {
  testing::MainWorld world;
  world.Start();
  std::vector<std::string> keys;
  for (auto* label : world.eng->FindObjectsOfType<LocalizedText>(true)) {
    if (!label->key.empty()) keys.push_back(label->key);
  }
  EXPECT_GT(keys.size(), 30u);
  // The texts the code looks up when it shows them.
  for (const char* key : {"NotEnoughCoins!", "NoMoreParkingSpace",
                          "NotEnoughTimes",  "Level10ToUnlock",
                          "duration",        "Outskirts",
                          "Area1",           "Area2",
                          "Area3",           "Area4",
                          "Area5",           "Area6",
                          "GoldBricks",      "ExtraReward",
                          "Congratulations", "FreeGet",
                          "FreeGoldBricks",  "income",
                          "Coins",           "NoAds"}) {
    keys.emplace_back(key);
  }
  for (const char* language : {"English", "Chinese"}) {
    engine::Localization table([](std::string_view) {});
    ASSERT_GT(table.LoadTree(std::filesystem::path(VX_SOURCE_DIR) / "assets/localization"), 0);
    table.SetLanguage(language);
    for (const std::string& key : keys) EXPECT_TRUE(table.Has(key)) << language << ": " << key;
  }
}

}  // namespace
}  // namespace game
