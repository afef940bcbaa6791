// The desktop program's settings: the config file's lines, its errors, and the environment
// over the file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/platform/app_settings.h"
#include "game/platform/sim_ad_network.h"

namespace {

// Runs a table of texts, then one accepted text through to the ad configuration. The error column
// holds a part of the expected message, so a case can pin down the line number, the wording or
// both.
TEST(AppSettings, ConfigLinesAndTheirErrors) {
  struct Case {
    const char* text;
    const char* error;  // part of the message; "" = accepted
  } cases[] = {
      {"# comment\n\nserver.url = \"http://10.0.0.2:8640\"\n[ads]\nvideo_seconds = 3\n", ""},
      {"[ads.google]\nready = false\n", ""},
      {"server.url = ftp://x\n", "config:1: "},
      {"server.aes_key = short\n", "config:1: "},
      {"\nserver.urll = http://x\n", "config:2: unknown setting \"server.urll\""},
      {"ads.fail_show = yes\n", "must be true or false"},
      {"ads.video_seconds = -2\n", "must be a number"},
      {"just words\n", "expected key = value"},
      {"[ads\n", "a section line is [name]"},
  };
  for (const Case& c : cases) {
    // New settings for every case keep the values of an accepted text from reaching the next one.
    game::AppSettings s;
    std::string error;
    const bool ok = s.LoadText(c.text, "config", error);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(ok) << c.text << error;
    } else {
      EXPECT_FALSE(ok) << c.text;
      // Blank lines count towards the line number: the misspelt key after an empty first line is
      // reported as config:2.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  game::AppSettings s;
  std::string error;
  // A section's name goes before its keys, so ready becomes ads.google.ready. The line [ads]
  // starts a new section and does not nest in the one before.
  ASSERT_TRUE(s.LoadText("[ads.google]\nready = false\n[ads]\nvideo_seconds = 3\n", "c", error));
  game::AdConfig ads;
  game::ConfigureAds(s, ads);
  EXPECT_FALSE(ads.network("google").ready);
  EXPECT_TRUE(ads.network("facebook").ready);
  // The arcade network has no section of its own here and takes the general ads.video_seconds.
  EXPECT_EQ(ads.network("arcade").videoSeconds, 3.0);
  EXPECT_EQ(ads.ids["arcade.video_placement"], "rewardedVideo");
  EXPECT_EQ(s.Describe().find(s.Get("server.aes_key")), std::string::npos)
      << "the key is not printed";
}

TEST(AppSettings, TheEnvironmentWinsOverTheFile) {
  game::AppSettings s;
  std::string error;
  ASSERT_TRUE(s.LoadText("server.url = http://file:1\ndata.folder = /from/file\n", "c", error));
  setenv("VELOTRIX_SERVER_URL", "http://env:2", 1);
  // Removes a value the calling shell may have set, which would otherwise replace the folder from
  // the file.
  unsetenv("VELOTRIX_DATA_DIR");
  // Loaded after the file, the environment replaces the values it has and leaves the others, here
  // data.folder, as they were.
  ASSERT_TRUE(s.LoadEnvironment(error)) << error;
  EXPECT_EQ(s.Get("server.url"), "http://env:2");
  EXPECT_EQ(s.Get("data.folder"), "/from/file");
  setenv("VELOTRIX_SERVER_URL", "not a url", 1);
  EXPECT_FALSE(s.LoadEnvironment(error));
  EXPECT_NE(error.find("VELOTRIX_SERVER_URL"), std::string::npos);
  // The environment belongs to the whole process, so the bad value must not stay for later tests.
  unsetenv("VELOTRIX_SERVER_URL");
}

}  // namespace
