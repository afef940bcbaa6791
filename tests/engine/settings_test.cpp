#include "engine/settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) / ("vx_settings_" + std::string(info->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "sub" / "settings.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  Settings::Options Opts(bool autoSave = true) {
    return {file_, autoSave, [this](std::string_view m) { logged_.emplace_back(m); }};
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  fs::path dir_;
  fs::path file_;
  std::vector<std::string> logged_;
};

TEST_F(SettingsTest, ValuesSurviveAReopen) {
  {
    Settings s(Opts());
    s.SetInt("SoundOn", 1);
    s.SetInt("Negative", -2147483647 - 1);
    s.SetFloat("Volume", 0.3f);
    s.SetString("DeviceId", "a\"b\\c\n\xe4\xb8\xad");
    s.SetString("Gone", "x");
    s.DeleteKey("Gone");
  }
  Settings s(Opts());
  EXPECT_EQ(s.GetInt("SoundOn"), 1);
  EXPECT_EQ(s.GetInt("Negative"), -2147483647 - 1);
  EXPECT_EQ(s.GetFloat("Volume"), 0.3f);
  EXPECT_NE(Read(file_).find("\"Volume\": 0.3\n"), std::string::npos) << Read(file_);
  EXPECT_EQ(s.GetString("DeviceId"), "a\"b\\c\n\xe4\xb8\xad");
  EXPECT_FALSE(s.HasKey("Gone"));
  EXPECT_TRUE(logged_.empty());

  // Missing keys and other types give the fallback; an int reads as a float.
  EXPECT_EQ(s.GetInt("Missing", 7), 7);
  EXPECT_EQ(s.GetInt("DeviceId", 7), 7);
  EXPECT_EQ(s.GetString("SoundOn", "fb"), "fb");
  EXPECT_EQ(s.GetFloat("SoundOn"), 1.0f);

  s.DeleteAll();
  Settings empty(Opts());
  EXPECT_FALSE(empty.HasKey("SoundOn"));
}

TEST_F(SettingsTest, SaveReplacesTheFileAtomically) {
  Settings s(Opts(/*autoSave=*/false));
  s.SetInt("a", 1);
  EXPECT_FALSE(fs::exists(file_));  // nothing written before Save without autoSave
  ASSERT_TRUE(s.Save());
  const std::string first = Read(file_);
  // A reader that opened the old file keeps reading the old, whole text: the new file is
  // renamed into place, not written over the old one.
  std::ifstream reader(file_, std::ios::binary);
  // A temporary file left by a crash is simply overwritten.
  Write(fs::path(file_) += ".tmp", "half-written");
  s.SetInt("a", 2);
  ASSERT_TRUE(s.Save());
  std::ostringstream old_text;
  old_text << reader.rdbuf();
  EXPECT_EQ(old_text.str(), first);
  EXPECT_NE(Read(file_), first);
  EXPECT_FALSE(fs::exists(fs::path(file_) += ".tmp"));
  EXPECT_EQ(Settings(Opts()).GetInt("a"), 2);
  EXPECT_TRUE(logged_.empty());
}

TEST_F(SettingsTest, CorruptFileIsReportedOnceAndReplaced) {
  for (const char* bad : {"{\"a\": 1", "[1, 2]", "\x01\x02garbage", "42"}) {
    SCOPED_TRACE(bad);
    logged_.clear();
    fs::remove(fs::path(file_) += ".corrupt");
    Write(file_, bad);
    {
      Settings s(Opts());
      EXPECT_FALSE(s.HasKey("a"));
      ASSERT_EQ(logged_.size(), 1u);
      EXPECT_NE(logged_[0].find("replaced"), std::string::npos) << logged_[0];
      EXPECT_EQ(s.warnings(), logged_);
      s.SetInt("a", 5);
    }
    // The bad text is kept aside, the new file is good and opens silently.
    EXPECT_EQ(Read(fs::path(file_) += ".corrupt"), bad);
    Settings again(Opts());
    EXPECT_EQ(again.GetInt("a"), 5);
    EXPECT_EQ(logged_.size(), 1u);
  }
}

TEST_F(SettingsTest, EntriesOfOtherTypesAreSkippedAndTheRestKept) {
  Write(file_, R"({"ok": 3, "list": [1], "flag": true, "huge": 99999999999, "name": "n"})");
  Settings s(Opts());
  EXPECT_EQ(s.GetInt("ok"), 3);
  EXPECT_EQ(s.GetString("name"), "n");
  EXPECT_FALSE(s.HasKey("list"));
  EXPECT_FALSE(s.HasKey("huge"));
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_NE(logged_[0].find("ignored 3 entries"), std::string::npos) << logged_[0];
}

TEST_F(SettingsTest, UnwritableLocationKeepsValuesAndReportsOnce) {
  // A regular file where the directory should be: no directory can be made under it.
  Write(dir_ / "blocker", "x");
  file_ = dir_ / "blocker" / "settings.json";
  Settings s(Opts());
  s.SetInt("a", 1);
  s.SetInt("b", 2);
  EXPECT_FALSE(s.Save());
  EXPECT_EQ(s.GetInt("a"), 1);
  EXPECT_EQ(s.GetInt("b"), 2);
  EXPECT_EQ(logged_.size(), 1u);
  EXPECT_NE(logged_[0].find("cannot save"), std::string::npos);

  // A directory in the place of the file.
  logged_.clear();
  file_ = dir_ / "isdir";
  fs::create_directories(file_);
  Settings d(Opts());
  d.SetString("k", "v");
  EXPECT_EQ(d.GetString("k"), "v");
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_EQ(logged_.size(), 2u);  // the load and the first failed save
}

TEST_F(SettingsTest, NonFiniteFloatIsRefused) {
  Settings s(Opts());
  s.SetFloat("v", 1.5f);
  s.SetFloat("v", std::numeric_limits<float>::infinity());
  EXPECT_EQ(s.GetFloat("v"), 1.5f);
  EXPECT_EQ(logged_.size(), 1u);
}

TEST(SettingsDefaults, DirectoryFollowsTheDataHome) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const std::string saved = old_xdg ? old_xdg : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(Settings::DefaultFile(), fs::path("/tmp/xdg-data/velotrix/settings.json"));
  unsetenv("XDG_DATA_HOME");
  if (const char* home = std::getenv("HOME")) {
    EXPECT_EQ(Settings::DefaultDirectory(), fs::path(home) / ".local/share/velotrix");
  }
  if (old_xdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace engine
