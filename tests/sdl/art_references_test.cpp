// The generated art covers every resource path the game refers to: the 88 cars and their road
// models, the named sounds, and every "CarTextures/", "CarModel/", "Sounds/" or "UI/" path
// written in the game's sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "engine/resources.h"
#include "engine/sdl/assets.h"

namespace {

namespace fs = std::filesystem;

// Gathers paths in a set, so one written in many places is tested once. The walk below
// VX_SOURCE_DIR is recursive, so a new subfolder of game/ or engine/ is covered without a change
// here.
std::set<std::string> PathsInSources() {
  std::set<std::string> out;
  // The match starts right after an opening quote and stops at the first character outside the
  // class: a literal "UI/Coin.png" gives UI/Coin. At least one character must follow the folder's
  // slash, so a bare "CarTextures/" prefix gives nothing.
  const std::regex literal(R"re("((?:CarTextures|CarModel|Sounds|UI)/[A-Za-z0-9_/]+)")re");
  for (const char* folder : {"game", "engine"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(VX_SOURCE_DIR) / folder)) {
      const auto ext = e.path().extension();
      if (ext != ".h" && ext != ".cpp") continue;
      std::ifstream in(e.path());
      // The code's lines without their comments, which name paths only as examples.
      std::string text;
      for (std::string line; std::getline(in, line);) {
        const auto comment = line.find("//");
        text += (comment == std::string::npos ? line : line.substr(0, comment)) + "\n";
      }
      // The iterator points into text, which must stay alive and unchanged until the loop ends.
      for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
        const std::string path = (*it)[1];
        // A path ending in a slash is a prefix completed at run time, so no single resource can be
        // looked up for it.
        if (path.back() != '/') out.insert(path);
      }
    }
  }
  return out;
}

TEST(ArtReferences, EveryReferencedPathHasAPictureOrASound) {
  engine::Resources resources([](std::string_view) {});
  const auto scan = engine::sdl::RegisterAssetFolder(resources, VX_ASSET_DIR);
  EXPECT_TRUE(scan.problems.empty());
  // Car paths are put together from a number, which the scan of literals cannot see, so they are
  // tried one by one.
  for (int i = 1; i <= 88; ++i) {
    EXPECT_TRUE(resources.LoadSprite("CarTextures/" + std::to_string(i))) << i;
    EXPECT_TRUE(resources.LoadModel("CarModel/" + std::to_string(i))) << i;
  }
  for (const char* s :
       {"Click", "BuyCar", "GetReward", "GetRewardLuckBox", "LuckDrawTurning", "MerageNewCar",
        "Merage", "OfflineRevenue", "Rain", "Delete", "EarnCoin", "ReceiveCoins_Golds",
        "LuckBoxInsCarAni", "AllCarUpLevel", "OpenBox", "InsGiftBox", "Bg", "UpSpeed"}) {
    EXPECT_TRUE(resources.LoadSound(std::string("Sounds/") + s)) << s;
  }
  const auto referenced = PathsInSources();
  // An empty set would let the loop below pass without checking anything.
  EXPECT_FALSE(referenced.empty());
  for (const std::string& path : referenced) {
    EXPECT_TRUE(resources.Find(path)) << path << " is referenced but not generated";
  }
}

TEST(ArtReferences, AnOverrideFolderReplacesAFileAtTheSamePath) {
  const fs::path over = fs::temp_directory_path() / "vx-art-override-test";
  // Leftovers of an earlier run would make copy_file fail, because it does not overwrite by
  // default.
  fs::remove_all(over);
  fs::create_directories(over / "CarTextures");
  // The coin picture poses as car 3; its width of 96 later shows which file was loaded.
  fs::copy_file(fs::path(VX_ASSET_DIR) / "UI" / "Coin.png", over / "CarTextures" / "3.png");
  engine::Resources resources([](std::string_view) {});
  engine::sdl::RegisterAssetFolder(resources, VX_ASSET_DIR);
  // Order matters: the folder registered last wins for a path both hold, while car 4, absent from
  // it, still comes from the first.
  engine::sdl::RegisterAssetFolder(resources, over);
  auto car = resources.LoadSprite("CarTextures/3");
  ASSERT_TRUE(car);
  EXPECT_EQ(fs::path(car->file), over / "CarTextures" / "3.png");
  EXPECT_EQ(car->size.x, 96.0f);
  EXPECT_NE(resources.LoadSprite("CarTextures/4")->file.find(VX_ASSET_DIR), std::string::npos);
  fs::remove_all(over);
}

}  // namespace
