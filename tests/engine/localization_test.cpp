/*
 * Checks text lookup by language: switching and its listeners, missing keys, refused tables, and
 * loading from a folder or a folder tree. The fixture gives most tests a Localization with two
 * small in-memory tables and collects its reports in a list, so a test can count complaints as
 * well as read texts. The file-based tests build their own instances over a temporary folder that
 * they clear first and remove at the end.
 */
#include "engine/localization.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/settings.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct LocalizationTest : ::testing::Test {
  // The callback captures the fixture and not the list, because logged is declared later and does
  // not exist yet while loc is being built. It must not be called before then.
  Localization loc{[this](std::string_view m) { logged.emplace_back(m); }};
  std::vector<std::string> logged;

  void SetUp() override {
    // English is current without any SetLanguage call. "Sorry" is left out of the Chinese table on
    // purpose, as the key for the missing text test.
    loc.SetTable("English", {{"Retry", "Retry"}, {"Sorry", "Sorry"}});
    loc.SetTable("Chinese", {{"Retry", "重试"}});
  }
};

TEST_F(LocalizationTest, SwitchingChangesTextsAndNotifiesListeners) {
  EXPECT_EQ(loc.currentLanguage(), "English");
  EXPECT_EQ(loc.Get("Retry"), "Retry");

  std::vector<std::string> seen;
  const auto first = loc.AddListener([&](const std::string& l) { seen.push_back("1:" + l); });
  // Reading a text inside the callback shows that the language has already changed when listeners
  // run.
  loc.AddListener([&](const std::string& l) { seen.push_back("2:" + l + ":" + loc.Get("Retry")); });

  EXPECT_TRUE(loc.SetLanguage("Chinese"));
  EXPECT_EQ(loc.currentLanguage(), "Chinese");
  EXPECT_EQ(loc.Get("Retry"), "重试");
  EXPECT_EQ(seen, (std::vector<std::string>{"1:Chinese", "2:Chinese:重试"}));

  seen.clear();
  loc.SetLanguage("Chinese");  // already current: no notification
  EXPECT_TRUE(seen.empty());

  loc.RemoveListener(first);
  loc.RemoveListener(12345);  // unknown: ignored
  loc.SetLanguage("English");
  EXPECT_EQ(seen, (std::vector<std::string>{"2:English:Retry"}));
  EXPECT_EQ(loc.listenerCount(), 1u);

  // An empty name is refused and the current language stays.
  EXPECT_FALSE(loc.SetLanguage(""));
  EXPECT_EQ(loc.currentLanguage(), "English");
}

TEST_F(LocalizationTest, ListenerRemovedDuringNotificationIsNotCalled) {
  std::vector<int> calls;
  // Captured by reference because the first listener is added before the second one has an id. The
  // id is filled in before the first switch.
  Localization::ListenerId second = 0;
  loc.AddListener([&](const std::string&) {
    calls.push_back(1);
    loc.RemoveListener(second);
    loc.AddListener([&](const std::string&) { calls.push_back(3); });
  });
  second = loc.AddListener([&](const std::string&) { calls.push_back(2); });
  loc.SetLanguage("Chinese");
  EXPECT_EQ(calls, (std::vector<int>{1}));  // the one added meanwhile waits for the next switch
  calls.clear();
  // The first listener runs again and adds another listener, which has to wait as before. Only the
  // one added during the previous switch records a 3.
  loc.SetLanguage("English");
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST_F(LocalizationTest, MissingKeyGivesTheKeyAndIsReportedOnce) {
  loc.SetLanguage("Chinese");
  EXPECT_EQ(loc.Get("Sorry"), "Sorry");
  EXPECT_EQ(loc.Get("Sorry"), "Sorry");
  // Has answers without reporting, so the two Get calls account for the single message.
  EXPECT_FALSE(loc.Has("Sorry"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("\"Sorry\""), std::string::npos);
  EXPECT_NE(logged[0].find("\"Chinese\""), std::string::npos);

  loc.SetLanguage("French");  // no table: every text is its key
  EXPECT_EQ(loc.Get("Retry"), "Retry");
  // One more message in total for the switch to an unknown language and the lookup in it.
  EXPECT_EQ(logged.size(), 2u);
}

TEST_F(LocalizationTest, BadTablesAreRefusedAndTheOldTextsKept) {
  // In order: no text, an array, a value that is no string, an unclosed object and a bare string.
  // Each must give exactly one report.
  for (const char* bad : {"", "[]", "{\"Retry\": 1}", "{\"Retry\": \"x\"", "\"text\""}) {
    SCOPED_TRACE(bad);
    logged.clear();
    EXPECT_FALSE(loc.LoadTableJson("English", bad));
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_EQ(loc.Get("Retry"), "Retry");
  }
  EXPECT_TRUE(loc.LoadTableJson("English", R"({"Retry": "Try again", "Coins": "Coins"})"));
  EXPECT_EQ(loc.Get("Retry"), "Try again");
  EXPECT_FALSE(loc.LoadTableFile("English", "/nonexistent/English.json"));
  EXPECT_EQ(loc.Get("Retry"), "Try again");
}

TEST_F(LocalizationTest, DirectoryOfTablesAndStoredLanguage) {
  const fs::path dir = fs::path(::testing::TempDir()) / "vx_localization_tables";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "English.json") << R"({"OK": "OK"})";
  std::ofstream(dir / "Chinese.json") << R"({"OK": "确定"})";
  std::ofstream(dir / "Broken.json") << "{";
  std::ofstream(dir / "notes.txt") << "ignored";

  Localization fresh([](std::string_view) {});
  // Two tables count as loaded. The unclosed Broken.json is not among them, and notes.txt has the
  // wrong extension. Languages come back sorted, not in order of loading.
  EXPECT_EQ(fresh.LoadDirectory(dir), 2);
  EXPECT_EQ(fresh.languages(), (std::vector<std::string>{"Chinese", "English"}));

  {
    // The scope ends this Settings before another one opens the same file. fresh lives longer, so
    // it has to let go of the pointer first.
    Settings settings({dir / "settings.json", true, [](std::string_view) {}});
    fresh.PersistIn(&settings);
    fresh.SetLanguage("Chinese");
    fresh.PersistIn(nullptr);
  }
  Settings settings({dir / "settings.json", true, [](std::string_view) {}});
  Localization next([](std::string_view) {});
  next.LoadDirectory(dir);
  // No SetLanguage is called on next, so Chinese can only come from the stored setting.
  next.PersistIn(&settings);
  EXPECT_EQ(next.currentLanguage(), "Chinese");
  EXPECT_EQ(next.Get("OK"), "确定");
  next.PersistIn(nullptr);
  fs::remove_all(dir);
}

TEST_F(LocalizationTest, TreeOfAreaTablesMergesPerLanguageAndReportsDuplicatesAndGaps) {
  const fs::path dir = fs::path(::testing::TempDir()) / "vx_localization_tree";
  fs::remove_all(dir);
  fs::create_directories(dir / "board");
  fs::create_directories(dir / "ui" / "panels");
  std::ofstream(dir / "board" / "English.json") << R"({"Merge": "Merge", "OK": "OK"})";
  std::ofstream(dir / "board" / "Chinese.json") << R"({"Merge": "合成", "OK": "确定"})";
  std::ofstream(dir / "ui" / "panels" / "English.json") << R"({"Close": "Close", "OK": "Fine"})";
  std::ofstream(dir / "ui" / "panels" / "Chinese.json") << R"({"OK": "好"})";
  // One value that is not a string rejects the whole file, which is why LoadTree counts four files
  // and not five.
  std::ofstream(dir / "ui" / "Chinese.json") << R"({"Close": 3})";  // not a table of texts

  std::vector<std::string> reports;
  Localization tree([&](std::string_view m) { reports.emplace_back(m); });
  // LoadTree replaces what was there before, so this key must be gone afterwards.
  tree.SetTable("English", {{"Stale", "gone after the load"}});
  EXPECT_EQ(tree.LoadTree(dir), 4);
  EXPECT_EQ(tree.languages(), (std::vector<std::string>{"Chinese", "English"}));
  EXPECT_EQ(tree.Get("Merge"), "Merge");
  EXPECT_EQ(tree.Get("Close"), "Close");
  // The language comes from the file name alone, whatever the folder. board sorts before ui, so
  // "OK" wins over "Fine", and likewise in Chinese.
  EXPECT_EQ(tree.Get("OK"), "OK");  // the first file in path order keeps a doubled key
  EXPECT_FALSE(tree.Has("Stale"));
  tree.SetLanguage("Chinese");
  EXPECT_EQ(tree.Get("Merge"), "合成");
  EXPECT_EQ(tree.Get("OK"), "确定");

  // Looks for a fragment in any report, so neither their order nor the surrounding wording
  // matters.
  auto reported = [&](const std::string& part) {
    return std::any_of(reports.begin(), reports.end(),
                       [&](const std::string& r) { return r.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(
      reported("\"OK\" is defined twice in \"English\": in \"board/English.json\" (kept) "
               "and in \"ui/panels/English.json\""));
  EXPECT_TRUE(reported("\"OK\" is defined twice in \"Chinese\""));
  EXPECT_TRUE(reported("ui/Chinese.json\" is left out"));
  // "Close" exists only in the English tables, because the Chinese file that had it was left out.
  // The gap is reported by the load itself, before anyone asks for the text.
  EXPECT_TRUE(reported("\"Close\" (\"ui/panels/English.json\") has no text in \"Chinese\""));

  // A missing folder loads nothing and is reported.
  reports.clear();
  EXPECT_EQ(tree.LoadTree(dir / "absent"), 0);
  EXPECT_TRUE(reported("cannot list"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
