// The first-run tutorial played by a new player in the main scene against the real server:
// each step's highlighted control, moves outside the step refused, the game closed half-way
// and started again, and every control back home at the end.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/settings.h"
#include "game/board/car.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/board/parking.h"
#include "game/core/controller.h"
#include "game/core/records.h"
#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/platform/ads_manager.h"
#include "game/scenes/main_scene.h"
#include "game/ui/guide.h"
#include "game/ui/guide_manager.h"
#include "game/ui/ui_manager.h"
#include "server/core/players.h"
#include "server/store/store.h"
#include "tests/integration/support/game_client.h"
#include "tests/server/support/harness.h"

namespace {

namespace fs = std::filesystem;
using game::CommunicateState;
using game::Step;
using game::testing::Game;
using server::testing::TestServer;

constexpr const char* kDevice = "5d1e7a2b-9c3f-4e60-8a71-b2c3d4e5f607";

server::core::Player Stored(TestServer& server, std::int64_t uid) {
  return *server::store::TransactValue(
      server.store(), [&](server::store::Tx& tx) { return server::core::Players(tx).Find(uid); });
}

// One run of the game on the device: start-up against the server, then the main scene, with
// the device's stored settings in `settingsFile`.
class GameRun {
 public:
  GameRun(TestServer& server, const fs::path& settingsFile) : g(server, kDevice) {
    engine::Settings::Options options;
    options.file = settingsFile;
    options.log = [](std::string_view) {};
    g.eng->EmplaceService<engine::Settings>(options);
    auto& c = *g.center;
    Pass([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState);
    Pass([&] { c.GetUserGameInfoEventToServer(); }, c.GetUserGameInfoEventToServerState);
    Pass([&] { c.GetUserSpeedInfoEventToServer(); }, c.GetUserSpeedInfoEventToServerState);
    uid = g.store().UserInfo()->uid;
    scene = game::BuildMainScene(*g.eng);
    Frames(2.2);  // the controller starts (and the guide with it); saving is allowed after 2 s
  }

  void Pass(const std::function<void()>& start, const CommunicateState& state) {
    ASSERT_EQ(g.Run(start, state), CommunicateState::Passed) << g.Why();
  }
  void Frames(double seconds, double dt = 0.05) { g.Frames(seconds, dt); }
  bool Until(const std::function<bool()>& done) { return g.Until(done); }

  engine::Vec2 Screen(engine::Vec3 world) const {
    return g.eng->camera().WorldToScreenPoint(world);
  }
  void Tap(engine::GameObject& object) { g.TapAt(object.WorldRect().center()); }
  void Tap(engine::Button* button) { Tap(button->gameObject()); }
  // Drags the car on space `from` to space `to` like a finger.
  void Drag(int from, int to) {
    const engine::Vec3 a = At(from);
    const engine::Vec3 b = At(to);
    g.eng->input().PointerDown(Screen(a));
    g.eng->Tick(0.02);
    for (int i = 1; i <= 4; ++i) {
      g.eng->input().PointerMove(Screen(engine::Vec3::Lerp(a, b, i / 4.0f)));
      g.eng->Tick(0.02);
    }
    g.eng->input().PointerUp(Screen(b));
    g.eng->Tick(0.02);
  }

  game::Controller& controller() { return *scene.controller; }
  game::UIManager& hub() { return *scene.hub; }
  game::GuideManager& guide() { return *game::GuideManager::Existing(*g.eng); }
  game::MergeUpgradePanel& panel() { return *hub().mergeUpgradePanel.get(); }
  engine::GameObject& Buy() { return hub().BuyBtn->gameObject(); }
  engine::GameObject& Receive() { return panel().ReceiveButton->gameObject(); }
  engine::GameObject& Personal() { return hub().PersonalBtn->gameObject(); }
  engine::Vec3 At(int i) { return scene.parking->Getspace(i)->gameObject().position(); }
  int IndexOn(int i) {
    game::Car* car = scene.parking->Getspace(i)->GetCar();
    return car != nullptr ? static_cast<int>(car->index) : -1;
  }
  // The control is lifted above the darkening of the guide's first mask.
  bool Lifted(engine::GameObject& control) {
    game::GuideManager* m = game::GuideManager::Existing(*g.eng);
    return m != nullptr && m->guide1 && control.parent() == &m->guide1->gameObject();
  }
  game::AdsManager& ads() { return game::AdsManager::Instance(*g.eng); }
  bool ShopOpen() { return hub()._4sStorePanel->activeSelf(); }
  int StoredStep() {
    return g.eng->Service<engine::Settings>().GetInt("guide_step_" + std::to_string(uid), -1);
  }

  Game g;
  std::int64_t uid = 0;
  game::MainScene scene;
};

TEST(TutorialOnServer, ANewPlayerIsWalkedThroughToTheEndAcrossARestart) {
  TestServer server;
  const fs::path dir =
      fs::temp_directory_path() / ("velotrix-tutorial-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path settings = dir / "settings.json";
  std::int64_t uid = 0;
  {
    GameRun r(server, settings);
    uid = r.uid;
    ASSERT_EQ(r.g.store().isNewUser, 1);
    ASSERT_TRUE(r.controller().isGuide);
    EXPECT_EQ(r.guide().step, Step::one);
    // Step one: only the quick-buy button takes presses.
    EXPECT_TRUE(r.Lifted(r.Buy()));
    r.Tap(r.hub()._4sStoreBtn.get());
    EXPECT_FALSE(r.ShopOpen());
    r.Tap(r.Buy());
    EXPECT_EQ(r.IndexOn(0), 0);
    EXPECT_EQ(r.guide().step, Step::one);  // the first car does not advance the guide
    r.Tap(r.Buy());
    EXPECT_EQ(r.IndexOn(1), 0);
    ASSERT_EQ(r.guide().step, Step::two);

    // Step two: the first two spaces; the car on space 0 cannot be moved, nor can more be bought.
    r.Drag(0, 1);
    r.Frames(0.4);
    EXPECT_EQ(r.IndexOn(0), 0);
    EXPECT_EQ(r.IndexOn(1), 0);
    EXPECT_FALSE(r.panel().gameObject().activeSelf());
    r.Tap(r.Buy());
    EXPECT_EQ(r.IndexOn(2), -1);
    r.Drag(1, 0);
    r.Frames(0.5);
    EXPECT_EQ(r.IndexOn(0), 1);
    ASSERT_TRUE(r.panel().gameObject().activeSelf());
    EXPECT_EQ(r.guide().step, Step::three);
    // Step three: the claim button of the reward panel, once the panel has come to rest.
    EXPECT_TRUE(r.Lifted(r.Receive()));
    EXPECT_FALSE(r.Lifted(r.Buy()));
    r.Tap(r.panel().DoubleReceiveButton.get());  // under the darkening: nothing happens
    EXPECT_FALSE(r.g.wait->activeSelf());
    EXPECT_EQ(r.guide().step, Step::three);
    r.Tap(r.Receive());
    ASSERT_TRUE(r.Until([&] { return !r.panel().gameObject().activeSelf(); })) << r.g.Why();
    EXPECT_EQ(Stored(server, uid).user_level, 1);
    EXPECT_EQ(r.ads().interstitialsShown, 0);  // none during the tutorial
    EXPECT_EQ(r.guide().step, Step::five);
    EXPECT_FALSE(r.Lifted(r.Receive()));
    EXPECT_TRUE(r.Lifted(r.Buy()));
    // The claim saved the board; saves are not ordered with each other, so the next one waits.
    ASSERT_TRUE(r.Until([&] {
      auto board = game::ReadGameInfo(Stored(server, uid).game_info);
      return board.value && board.value->listCars.size() == 1;
    })) << Stored(server, uid).game_info;

    // Step five: one car of the second pair, then the game is closed.
    r.Tap(r.Buy());
    EXPECT_EQ(r.IndexOn(1), 0);
    EXPECT_EQ(r.guide().step, Step::five);
    EXPECT_EQ(r.StoredStep(), static_cast<int>(Step::five));
    r.g.eng->Quit();
    r.g.eng->Tick(0.02);
    ASSERT_TRUE(r.Until([&] {
      auto board = game::ReadGameInfo(Stored(server, uid).game_info);
      return board.value && board.value->listCars.size() == 2;
    })) << Stored(server, uid).game_info;
  }

  // Started again: the server no longer counts the player as new, the stored progress and the
  // board continue the second half with the one car bought.
  GameRun r(server, settings);
  ASSERT_EQ(r.g.store().isNewUser, 0);
  ASSERT_TRUE(r.controller().isGuide);
  EXPECT_EQ(r.guide().step, Step::five);
  EXPECT_EQ(r.guide().stepOne_SpawnCarNum, 1);
  EXPECT_EQ(r.IndexOn(0), 1);
  EXPECT_EQ(r.IndexOn(1), 0);
  EXPECT_TRUE(r.Lifted(r.Buy()));
  r.Tap(r.Buy());
  EXPECT_EQ(r.IndexOn(2), 0);
  ASSERT_EQ(r.guide().step, Step::six);

  // Step six: only the car on space 2, dropped on space 1.
  r.Drag(1, 2);
  r.Frames(0.4);
  EXPECT_EQ(r.IndexOn(1), 0);
  EXPECT_EQ(r.IndexOn(2), 0);
  r.Drag(2, 1);
  EXPECT_EQ(r.guide().step, Step::seven);
  r.Frames(0.4);
  EXPECT_EQ(r.IndexOn(1), 1);
  EXPECT_EQ(r.IndexOn(2), -1);
  EXPECT_FALSE(r.panel().gameObject().activeSelf());  // level 2 was reached before

  // Step seven: space 1 onto space 0 reaches level 3, and the reward panel opens.
  r.Drag(1, 0);
  r.Frames(0.5);
  EXPECT_EQ(r.IndexOn(0), 2);
  ASSERT_TRUE(r.panel().gameObject().activeSelf());
  EXPECT_EQ(r.guide().step, Step::eight);
  EXPECT_TRUE(r.Lifted(r.Receive()));

  // Step eight: the claim ends the guide (after pointing at the personal centre).
  const int homeSibling = r.Personal().GetSiblingIndex();
  engine::GameObject* personalHome = r.Personal().parent();
  r.Tap(r.Receive());
  ASSERT_TRUE(r.Until([&] { return !r.panel().gameObject().activeSelf(); })) << r.g.Why();
  EXPECT_EQ(Stored(server, uid).user_level, 2);
  EXPECT_FALSE(r.controller().isGuide);
  r.Frames(0.1);
  EXPECT_EQ(r.g.eng->Find("UICanvas/GuideLayer/CanvasGuid"), nullptr);
  EXPECT_EQ(r.StoredStep(), -1);
  // Every control is back home and takes presses again.
  EXPECT_TRUE(r.Buy().IsChildOf(r.g.eng->Find("UICanvas")));
  EXPECT_FALSE(r.Lifted(r.Buy()));
  EXPECT_EQ(r.Personal().parent(), personalHome);
  EXPECT_EQ(r.Personal().GetSiblingIndex(), homeSibling);
  EXPECT_TRUE(r.Receive().IsChildOf(&r.panel().gameObject()));
  r.Tap(r.hub()._4sStoreBtn.get());
  EXPECT_TRUE(r.ShopOpen());
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

void SetLevelOnServer(TestServer& server, std::int64_t uid, int level) {
  server.store().Transact(
      [&](server::store::Tx& tx) { server::core::Players(tx).SetUserLevel(uid, level); });
}

// A claim at the first level-up that the server refuses (here: the level was claimed from
// another device meanwhile) leaves the claim button and offers the panel's close button: a
// refusal that clears lets a later press continue the tutorial, one that does not lets the
// player close the panel, which ends the tutorial with every control back home.
TEST(TutorialOnServer, ARefusedClaimCanBeTriedAgainOrGivenUp) {
  for (const bool clears : {true, false}) {
    SCOPED_TRACE(clears ? "the refusal clears" : "the refusal stays");
    TestServer server;
    const fs::path dir =
        fs::temp_directory_path() / ("velotrix-tutorial-refused-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameRun r(server, dir / "settings.json");
    r.Tap(r.Buy());
    r.Tap(r.Buy());
    r.Drag(1, 0);
    r.Frames(0.5);
    ASSERT_EQ(r.guide().step, Step::three);
    engine::GameObject& close = r.panel().CloseButton->gameObject();
    EXPECT_FALSE(r.Lifted(close));

    SetLevelOnServer(server, r.uid, 1);
    auto& center = *r.g.center;
    r.Tap(r.Receive());
    ASSERT_TRUE(r.Until(
        [&] { return center.UpdateLevelEventToServerState != CommunicateState::Communicating; }));
    ASSERT_EQ(center.UpdateLevelEventToServerState, CommunicateState::NotPassed);
    EXPECT_TRUE(r.g.reminder->shown());
    r.g.reminder->Hide();
    r.Frames(0.1);
    ASSERT_TRUE(r.panel().gameObject().activeSelf());
    EXPECT_EQ(r.guide().step, Step::three);
    EXPECT_TRUE(r.Lifted(r.Receive()));
    EXPECT_TRUE(r.Lifted(close));

    if (clears) {
      SetLevelOnServer(server, r.uid, 0);
      r.Tap(r.Receive());
      ASSERT_TRUE(r.Until([&] { return !r.panel().gameObject().activeSelf(); })) << r.g.Why();
      EXPECT_EQ(Stored(server, r.uid).user_level, 1);
      EXPECT_EQ(r.guide().step, Step::five);
      EXPECT_TRUE(close.IsChildOf(&r.panel().gameObject()));
      EXPECT_TRUE(r.Lifted(r.Buy()));
    } else {
      r.Tap(close);
      r.Frames(0.6);
      EXPECT_FALSE(r.panel().gameObject().activeSelf());
      EXPECT_FALSE(r.controller().isGuide);
      EXPECT_EQ(r.g.eng->Find("UICanvas/GuideLayer/CanvasGuid"), nullptr);
      EXPECT_EQ(r.StoredStep(), -1);
      EXPECT_TRUE(close.IsChildOf(&r.panel().gameObject()));
      EXPECT_TRUE(r.Receive().IsChildOf(&r.panel().gameObject()));
      EXPECT_FALSE(r.Lifted(r.Buy()));
      r.Tap(r.hub()._4sStoreBtn.get());
      EXPECT_TRUE(r.ShopOpen());
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

}  // namespace
