// The loading scene against the real server: the device bridge, then the start-up requests
// in order with the bar's percentages, then the main scene.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/localization.h"
#include "engine/ui.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/net_config.h"
#include "game/net/network_communication.h"
#include "game/platform/android_helper.h"
#include "game/platform/device_bridge.h"
#include "game/platform/platform_services.h"
#include "game/platform/preloading_scene.h"
#include "tests/server/support/harness.h"

namespace {

namespace fs = std::filesystem;

// Drives the game's loading scene against a test server on the loopback address. Loading builds an
// engine on a fake clock, writes the server's address and key into the net configuration,
// registers both scenes and loads the first. Run then ticks frames and collects the texts of the
// loading label in shown until the main scene is active. The first test checks that sequence and
// what the start-up leaves behind; the second puts in a bridge without device information and
// ticks by hand.
struct Loading {
  explicit Loading(const server::testing::TestServer& server, const fs::path& data) {
    engine::EngineOptions o;
    o.clock = &clock;
    o.seed = 9;
    // The callback keeps this, so the object has to stay in place while the engine lives. The
    // collected lines are printed when the main scene is not reached.
    o.log = [this](std::string_view line) { logs += std::string(line) + "\n"; };
    eng = std::make_unique<engine::Engine>(std::move(o));
    auto& config = game::NetConfig::Of(*eng);
    config.protocol.domainName = "http://127.0.0.1:" + std::to_string(server.port());
    config.protocol.aesKey = server.config().server.aes_key;
    game::PlatformServices::Of(*eng).dataFolder = data.string();
    eng->RegisterScene(game::kPreloadingSceneName, game::BuildPreloadingScene);
    // A main scene with a single object is enough here, because the tests end at the change of
    // scene.
    eng->RegisterScene(
        "MainScene", [](engine::Engine& e) { e.CreateObject("MainRoot"); }, 4);
    eng->LoadScene(game::kPreloadingSceneName);
  }
  // Runs frames until the main scene is in, recording each new percentage shown, for at most a
  // minute of real time. Game time stands still while a request is on its way, so that a slow
  // answer on a loaded machine never runs into the requests' 20-second time-out.
  void Run() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (eng->activeScene() != "MainScene" && std::chrono::steady_clock::now() < deadline) {
      const bool answering = game::NetworkCommunication::Client(*eng).active() > 0;
      eng->Tick(answering ? 0.0 : 1.0 / 60);
      if (engine::GameObject* label = eng->Find("Canvas/LoadingText")) {
        const std::string t = label->GetComponent<engine::Text>()->text();
        // Only changes are recorded: thirty frames showing 10% add one entry.
        if (shown.empty() || shown.back() != t) shown.push_back(t);
        if (t == "40%" && claw_at_40 < 0) claw_at_40 = 0;
      }
      if (auto* c = game::CommunicationCenter::Existing(*eng)) {
        // Checked after the label was read, so a frame that already shows 50% no longer counts as
        // the claw machine's step.
        if (!shown.empty() && shown.back() == "40%" &&
            c->GetClawMachineInfoEventToServerState == game::CommunicateState::Passed) {
          claw_at_40 = 1;
        }
      }
      // Real time has to pass for the server to answer, even in frames that add no game time.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Declared before eng, and so destroyed after the engine that was given its address.
  engine::FakeClock clock;
  std::unique_ptr<engine::Engine> eng;
  std::vector<std::string> shown;
  // -1 until 40% is shown, 0 once it is, 1 when the claw machine's request has passed while 40% is
  // still the latest text.
  int claw_at_40 = -1;
  std::string logs;
};

TEST(LoadingScene, ThePercentagesFollowTheStartUpRequestsThenTheMainSceneLoads) {
  server::testing::TestServer server;
  const fs::path data = fs::temp_directory_path() / "vx-loading-scene-test";
  fs::remove_all(data);
  Loading game(server, data);
  game.Run();
  // Run also returns at its deadline, so this is the line that reports a loading that got stuck.
  ASSERT_EQ(game.eng->activeScene(), "MainScene") << game.logs;
  std::string seen;
  for (const auto& s : game.shown) seen += s + " ";
  // Six entries must exist before the range of the first six is taken below.
  ASSERT_GE(game.shown.size(), 6u) << seen;
  const std::vector<std::string> first(game.shown.begin(), game.shown.begin() + 6);
  EXPECT_EQ(first, (std::vector<std::string>{"0%", "10%", "20%", "30%", "40%", "50%"})) << seen;
  EXPECT_EQ(game.claw_at_40, 1) << "the claw machine's step keeps 40%: " << seen;
  int previous = 50;
  for (std::size_t i = 6; i < game.shown.size(); ++i) {
    // stoi stops at the percent sign, so "73%" gives 73. From here on the exact steps are free,
    // but they may not fall or pass 100.
    const int value = std::stoi(game.shown[i]);
    EXPECT_GE(value, previous) << seen;
    EXPECT_LE(value, 100) << seen;
    previous = value;
  }
  EXPECT_EQ(previous, 100) << "the bar fills while the main scene loads: " << seen;
  auto* helper = game::AndroidHelper::Existing(*game.eng);
  ASSERT_NE(helper, nullptr) << "the bridge outlives the loading scene";
  EXPECT_FALSE(helper->AndroidDeviceInfo.empty());
  EXPECT_FALSE(game::NetConfig::Of(*game.eng).Token.empty());
  ASSERT_TRUE(game::UserData::Of(*game.eng).UserInfo());
  fs::remove_all(data);
}

class EmptyBridge : public game::DesktopBridge {
 public:
  using DesktopBridge::DesktopBridge;
  std::string getDeviceInfo() override { return ""; }
};

TEST(LoadingScene, AnEmptyDeviceInformationKeepsTheLoadingAtTenPercent) {
  server::testing::TestServer server;
  const fs::path data = fs::temp_directory_path() / "vx-loading-scene-empty";
  Loading game(server, data);
  auto& helper = game::AndroidHelper::Instance(*game.eng);
  // The constructor of Loading runs no frame, so this bridge is in place before the first tick.
  helper.SetBridge(std::make_unique<EmptyBridge>(*game.eng));
  // 120 frames of 1/60 s make two seconds of game time. Run would wait its whole minute here,
  // since the main scene is not expected.
  for (int i = 0; i < 120; ++i) game.eng->Tick(1.0 / 60);
  engine::GameObject* label = game.eng->Find("Canvas/LoadingText");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "10%");
  EXPECT_EQ(game::CommunicationCenter::Instance(*game.eng).SendAppStartEventToServerState,
            game::CommunicateState::Communicating);
  EXPECT_TRUE(game::NetConfig::Of(*game.eng).Token.empty());
  fs::remove_all(data);
}

}  // namespace
