// The desktop device bridge: the device id a guest's progress hangs on survives restarts and
// damage to the stored settings; the bridge's start waits for the permission.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/engine.h"
#include "engine/settings.h"
#include "game/net/net_config.h"
#include "game/platform/android_helper.h"
#include "game/platform/device_bridge.h"
#include "game/platform/equipment_info.h"
#include "game/platform/platform_services.h"

namespace {

namespace fs = std::filesystem;

// Gives a test its own folder under the system's temporary directory, cleared before the test and
// removed after it. The folder's name joins the run's random seed and the test's name, so the
// tests of one run do not share files. Id() plays one start of the program against the folder, and
// Write() damages a file between two starts.
class DeviceFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vx-device-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Builds new Settings on the same settings.json at every call, so the files alone carry the id
  // from one call to the next. The callers pass a different seed each time: a newly drawn id would
  // then differ from the first, and an equal result means a stored id was found.
  std::string Id(std::uint64_t seed) {
    engine::Settings::Options o;
    o.file = dir / "settings.json";
    o.log = [](std::string_view) {};
    engine::Settings settings(o);
    std::mt19937_64 random(seed);
    return game::LoadOrCreateDeviceId(dir, &settings, random, [](const std::string&) {});
  }
  void Write(const fs::path& file, const std::string& text) {
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next Id() reads the file.
    std::ofstream(file, std::ios::trunc) << text;
  }

  fs::path dir;
};

TEST_F(DeviceFolder, TheIdStaysTheSameAcrossRestartsAndDamage) {
  const std::string first = Id(1);
  ASSERT_EQ(first.size(), 36u);
  // A UUID's text has 8 + 1 + 4 + 1 = 14 characters before its version digit, which is 4 for a
  // randomly drawn id.
  EXPECT_EQ(first[14], '4');
  EXPECT_EQ(Id(2), first) << "a restart draws no new id";

  Write(dir / "settings.json", "{\"deviceId\": tr");  // torn settings file
  EXPECT_EQ(Id(3), first) << "damaged settings do not reach the device file";

  Write(dir / "device.json", "garbage");
  // With device.json unreadable the id has to come from settings.json, so this step also needs
  // Id(3) to have put it back there after the damage above.
  EXPECT_EQ(Id(4), first) << "the settings' copy restores a damaged device file";
  // This text is valid JSON with a member of the right name, so parsing alone is not enough: the
  // value has to be checked as an id too.
  Write(dir / "device.json", "{\"deviceId\":\"not-an-id\"}");
  EXPECT_EQ(Id(5), first);
  fs::remove(dir / "device.json");
  EXPECT_EQ(Id(6), first) << "the settings' copy restores a deleted device file";

  std::ifstream in(dir / "device.json");
  const auto j = nlohmann::json::parse(in);
  EXPECT_EQ(j["deviceId"], first) << "the device file was written again";
  EXPECT_FALSE(fs::exists(dir / "device.json.tmp"));

  fs::remove(dir / "device.json");
  fs::remove(dir / "settings.json");
  EXPECT_NE(Id(7), first) << "with both copies gone a new id is drawn";
}

struct BridgeWorld {
  BridgeWorld(const fs::path& dir) {
    engine::EngineOptions o;
    o.clock = &clock;
    o.seed = 5;
    o.log = [](std::string_view) {};
    eng = std::make_unique<engine::Engine>(std::move(o));
    game::PlatformServices::Of(*eng).dataFolder = dir.string();
    game::PlatformServices::Of(*eng).screenWidth = 1080;
    game::PlatformServices::Of(*eng).screenHeight = 2340;
  }
  // The engine is given a pointer to this clock, so the clock stays declared before eng: members
  // are destroyed in reverse order and the engine goes first.
  engine::FakeClock clock;
  std::unique_ptr<engine::Engine> eng;
};

TEST_F(DeviceFolder, TheBridgeAsksAgainEachFrameUntilThePermissionIsGranted) {
  BridgeWorld w(dir);
  auto& helper = game::AndroidHelper::Instance(*w.eng);
  auto bridge = std::make_unique<game::DesktopBridge>(*w.eng);
  // Ownership moves to the helper below; the plain pointer stays behind to switch the permission
  // while the helper holds the bridge.
  game::DesktopBridge* raw = bridge.get();
  raw->permission = false;
  helper.SetBridge(std::move(bridge));
  // Position 0 is the opening brace, so a match at 1 also fixes androidId as the first member of
  // the text.
  EXPECT_EQ(game::EquipmentInfo::Of(*w.eng).ToJson(*w.eng).find("\"androidId\":\"unknown\""), 1u)
      << "before the bridge has started every member is unknown";
  helper.Init();
  for (int i = 0; i < 5; ++i) w.eng->Tick(1.0 / 60);
  EXPECT_TRUE(helper.AndroidDeviceInfo.empty());
  EXPECT_TRUE(game::NetConfig::Of(*w.eng).AndroidDeviceInfo.empty());

  raw->permission = true;
  // The grant is not announced to the helper; the frames that follow have to notice it, fill the
  // helper's text and pass the same text to NetConfig.
  w.eng->Tick(1.0 / 60);
  w.eng->Tick(1.0 / 60);
  ASSERT_FALSE(helper.AndroidDeviceInfo.empty());
  EXPECT_EQ(game::NetConfig::Of(*w.eng).AndroidDeviceInfo, helper.AndroidDeviceInfo);
  const auto info = nlohmann::json::parse(helper.AndroidDeviceInfo);
  EXPECT_EQ(info["deviceId"], raw->deviceId());
  EXPECT_EQ(info["screenHeight"], 2340);
  EXPECT_EQ(game::EquipmentInfo::Of(*w.eng).ToJson(*w.eng), helper.AndroidDeviceInfo);
  EXPECT_EQ(raw->getNotchInScreenResult(), 0);

  game::EquipmentInfo& e = game::EquipmentInfo::Of(*w.eng);
  e.ScreenWidth = 1080;
  e.ScreenHeight = 2340;
  EXPECT_EQ(e.ScreenSize(), "1080 * 2340");
}

TEST_F(DeviceFolder, ShareCopiesTheTextAndShowsANote) {
  BridgeWorld w(dir);
  std::string clip;
  std::string note;
  auto& s = game::PlatformServices::Of(*w.eng);
  s.setClipboard = [&](const std::string& t) {
    clip = t;
    return true;
  };
  s.showToast = [&](const std::string& t) { note = t; };
  game::DesktopBridge bridge(*w.eng);
  // The title and the text are separate arguments, and the clipboard must hold the second one
  // exactly, without the title.
  bridge.shareAction("Invite", "code 1234");
  EXPECT_EQ(clip, "code 1234");
  EXPECT_FALSE(note.empty());
}

}  // namespace
