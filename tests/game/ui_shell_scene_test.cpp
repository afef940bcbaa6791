// The UI shell in the main scene: a reward's gold burst and the balance it lands on, the
// settings panel opened from the main screen switching the language of every visible text,
// and the tutorial's first highlight on the hub's own quick-buy button.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/localization.h"
#include "engine/render.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/economy/offline_revenue.h"
#include "game/platform/ad_mixer.h"
#include "game/ui/golds_ani.h"
#include "game/ui/guide.h"
#include "game/ui/guide_manager.h"
#include "game/ui/set_panel.h"
#include "game/ui/ui_manager.h"
#include "support/main_world.h"
#include "support/ui_world.h"

namespace game {
namespace {

using testing::MainWorld;

TEST(ShellInMainScene, GoldFliesToTheBalanceWhichChangesAsTheFirstIconArrives) {
  MainWorld world;
  world.Start();
  UIManager& hub = world.hub();
  // Existing() can return null, hence the check before the first use.
  GoldsAni* golds = GoldsAni::Existing(*world.eng);
  ASSERT_NE(golds, nullptr);
  engine::Text* label = hub.UI_GoldsText.get();
  ASSERT_NE(label, nullptr);
  const int before = world.controller().Golds;
  // How a reward panel pays: the balance 1.2 s later, while the burst flies there.
  hub.UpdateGoldsText(1.2f, 50);
  // Started with no frame after UpdateGoldsText(), so the delay of the balance and the flight of
  // the icons count from the same moment.
  hub.startGoldsAni(&label->gameObject(), false);
  const std::size_t icons = golds->gameObject().childCount();
  EXPECT_GE(icons, 5u);
  EXPECT_LE(icons, 8u);
  // Stops at 1.15 s, just short of the 1.2 s delay: the balance must be unchanged and no icon may
  // have arrived yet. The small step of 0.01 s keeps the times below accurate.
  world.Run(1.15, 0.01);
  EXPECT_EQ(world.controller().Golds, before);
  EXPECT_EQ(golds->gameObject().childCount(), icons);
  // Every icon is on its way to the gold label.
  for (engine::GameObject* icon : golds->gameObject().children()) {
    EXPECT_LT(engine::Vec3::Distance(icon->position(), label->gameObject().position()), 150.0f);
  }
  // Now at 1.22 s, just past the delay. The gold has been added, and at least one icon has reached
  // the label and been removed.
  world.Run(0.07, 0.01);
  EXPECT_EQ(world.controller().Golds, before + 50);
  EXPECT_EQ(label->text(), std::to_string(before + 50));
  EXPECT_LT(golds->gameObject().childCount(), icons);
  // At 1.32 s the last icons are gone too, so the burst leaves no objects behind.
  world.Run(0.1, 0.01);
  EXPECT_EQ(golds->gameObject().childCount(), 0u);
}

TEST(ShellInMainScene, TheSettingsPanelSwitchesTheLanguageOfEveryVisibleText) {
  MainWorld world;
  auto& table = world.eng->Service<engine::Localization>();
  // Both tables are filled before Start(), so the scene's texts find their entries when they are
  // first shown. The title is checked right after the start and depends on this.
  table.SetTable("English", {{"Outskirts", "Outskirts"}, {"Music", "Music"}, {"Buy", "Buy"}});
  table.SetTable("Chinese", {{"Outskirts", "郊外"}, {"Music", "音乐"}, {"Buy", "购买"}});
  world.Start();
  UIManager& hub = world.hub();
  EXPECT_EQ(hub.TitleText->text(), "Outskirts");
  world.Tap(hub.SetButton.get());
  // Half a second gives the panel time to open before its buttons are tapped.
  world.Run(0.5);
  engine::GameObject* panel = hub.SetPanel.get();
  ASSERT_TRUE(panel->activeSelf());
  Set* set = panel->GetComponent<Set>();
  ASSERT_NE(set, nullptr);
  EXPECT_FALSE(set->ENBtn->interactable());
  engine::Text* musicTitle = panel->Find("Box/MusicBtnTitle")->GetComponent<engine::Text>();
  EXPECT_EQ(musicTitle->text(), "Music");

  world.Tap(set->CHBtn.get());
  EXPECT_EQ(table.currentLanguage(), "Chinese");
  EXPECT_EQ(musicTitle->text(), "音乐");
  EXPECT_EQ(hub.TitleText->text(), "郊外");
  EXPECT_FALSE(set->CHBtn->interactable());
  EXPECT_TRUE(set->ENBtn->interactable());

  // The music switch, from the panel.
  world.Tap(set->MusicBtn.get());
  EXPECT_TRUE(set->CloseMusicImage->activeSelf());
}

TEST(ShellInMainScene, ANewPlayersFirstScreenHighlightsTheQuickBuyButton) {
  MainWorld world;
  // Set before Start(), because whether the tutorial runs is decided while the scene starts.
  world.data().isNewUser = 1;
  world.Start();
  GuideManager* guide = GuideManager::Existing(*world.eng);
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(world.controller().isGuide);
  engine::GameObject& buy = world.hub().BuyBtn->gameObject();
  // The highlight is made by moving the hub's real button under guide1, not by showing a copy.
  // That puts it above the darkening while it keeps its own click handler.
  EXPECT_EQ(buy.parent(), &guide->guide1->gameObject());
  EXPECT_EQ(guide->guide1->target.get(), &buy);
  // A press on the shop button lands on the darkening.
  world.Tap(world.hub()._4sStoreBtn.get());
  EXPECT_FALSE(world.hub()._4sStorePanel->activeSelf());
  world.Tap(world.hub().BuyBtn.get());
  // The moved button still buys: after the tap, place 0 holds the item with index 0. The shop tap
  // before it had opened nothing.
  EXPECT_EQ(world.IndexOn(0), 0);
}

// Closed with a level reached and not claimed: the next start shows the reward panel again.
TEST(ShellInMainScene, AnUnclaimedLevelUpIsOfferedAgainAfterARestart) {
  // In each row the car's index is one above the unlocked level, 1 over 0 and 2 over 1. That is
  // the state of a level reached but not yet claimed.
  struct Case {
    const char* what;
    int isNew, unlocked, carIndex, stored;
    Step want;
  };
  const Case cases[] = {
      {"the first claim", 1, 0, 1, static_cast<int>(Step::three), Step::three},
      {"the second claim", 0, 1, 2, static_cast<int>(Step::eight), Step::eight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainWorld world;
    testing::TempDir dir;
    engine::Settings::Options options;
    options.file = dir.path() / "settings.json";
    // Puts settings backed by a file into the engine before Start(), so the tutorial finds the
    // stored step when it begins.
    auto& stored = world.eng->EmplaceService<engine::Settings>(options);
    stored.SetInt("guide_step_5", c.stored);
    world.data().isNewUser = c.isNew;
    world.SetPlayer(c.unlocked, "1000");
    world.data().SO().listCars = {CarObject{c.carIndex, 0}};
    world.Start();
    GuideManager* guide = GuideManager::Existing(*world.eng);
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(guide->running());
    EXPECT_EQ(guide->step, c.want);
    UIManager& hub = world.hub();
    ASSERT_TRUE(hub.mergeUpgradePanel->gameObject().activeSelf());
    // The claim button has been moved under guide1, as the buy button is on the first screen, so
    // the player can press it through the darkening.
    EXPECT_EQ(hub.mergeUpgradePanel->ReceiveButton->gameObject().parent(),
              &guide->guide1->gameObject());
  }
}

TEST(ShellInMainScene, TheGuideStepsAsideWhileTheOfflineRevenueAtStartIsOpen) {
  MainWorld world;
  world.data().isNewUser = 1;
  // A copy is changed and handed back through SetUserInfo(). The last save lies 600 before the
  // present time and the earning speed is not zero, so there is offline revenue to show at the
  // start.
  UserInfo info = *world.data().UserInfo();
  info.nowTime = 100000;
  info.lastSaveTime = 100000 - 600;
  info.earningsSpeeds = "6";
  world.data().SetUserInfo(info);
  world.Start();
  UIManager& hub = world.hub();
  engine::GameObject* offline = hub.OfflineRevenuePanel.get();
  ASSERT_TRUE(offline->activeSelf());
  GuideManager* guide = GuideManager::Existing(*world.eng);
  ASSERT_TRUE(guide->running());
  // Still running, only out of the way: stepping aside is a state of its own and does not end the
  // tutorial.
  EXPECT_TRUE(guide->steppedAside());
  // Nothing of the guide is drawn, and the panel's button takes the press.
  engine::HeadlessRenderer drawn(true);
  engine::RenderTree(*world.eng, drawn);
  for (const auto& image : drawn.images()) {
    // The guide's images may still be in the drawn list, but each must have an alpha of 0. Finding
    // none of them passes as well.
    if (image.object != nullptr && image.object->IsChildOf(&guide->gameObject())) {
      EXPECT_FLOAT_EQ(image.color.a, 0.0f) << image.object->path();
    }
  }
  world.Tap(offline->GetComponent<OfflineRevenue>()->CloseOfflineRevenueBtn.get());
  EXPECT_FALSE(offline->activeSelf());
  world.Frame();
  EXPECT_FALSE(guide->steppedAside());
  // Waiting behind the panel did not move the tutorial on, so the player gets its first step in
  // full.
  EXPECT_EQ(guide->step, Step::one);
  world.Tap(hub.BuyBtn.get());
  EXPECT_EQ(world.IndexOn(0), 0);
}

// The first object named `name` in the scene, wherever it is.
engine::GameObject* Named(engine::Engine& eng, const std::string& name) {
  // Searches depth first and tests an object before its children. A std::function is used because
  // a plain lambda cannot call itself by name.
  std::function<engine::GameObject*(engine::GameObject*)> walk = [&](engine::GameObject* o) {
    if (o->name() == name) return o;
    for (engine::GameObject* child : o->children()) {
      if (engine::GameObject* found = walk(child)) return found;
    }
    // The cast keeps the lambda's return type the same in every return. A bare nullptr has a type
    // of its own, and the deduction would fail to compile.
    return static_cast<engine::GameObject*>(nullptr);
  };
  for (engine::GameObject* root : eng.roots()) {
    if (engine::GameObject* found = walk(root)) return found;
  }
  return nullptr;
}

TEST(ShellInMainScene, TheBannerIsDarkenedByTheTutorialAndTakesNoPressWhileItMasksTheScreen) {
  testing::TempDir dir;
  MainWorld world;
  engine::Settings::Options stored;
  stored.file = dir.path() / "settings.json";
  stored.log = [](std::string_view) {};
  world.eng->EmplaceService<engine::Settings>(stored);
  world.data().isNewUser = 1;
  world.Start();
  // The networks are installed and the banner shown after the start, so the banner is created
  // while the tutorial is already up and must still end up below it.
  InstallAdNetworks(*world.eng);
  world.ads().ShowBannerAds();
  world.Run(0.2);
  GuideManager* guide = GuideManager::Existing(*world.eng);
  ASSERT_TRUE(guide->running());
  // A tutorial that had stepped aside would not darken the screen, and the order checked below
  // would mean nothing.
  ASSERT_FALSE(guide->steppedAside());
  engine::GameObject* banner = Named(*world.eng, "AdBanner_Facebook");
  ASSERT_NE(banner, nullptr);

  engine::HeadlessRenderer drawn(true);
  engine::RenderTree(*world.eng, drawn);
  // -1 marks an object that was not drawn, and the two assertions after the loop reject it.
  // Otherwise a missing banner would pass as lying below the shade.
  int bannerAt = -1;
  int shadeAt = -1;
  // The images are listed in drawing order, so a larger index lies on top. If an object is drawn
  // more than once, its last image counts.
  const auto images = drawn.images();
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (images[i].object == banner) bannerAt = static_cast<int>(i);
    if (images[i].object != nullptr && images[i].object->name() == "GuideShade") {
      shadeAt = static_cast<int>(i);
    }
  }
  ASSERT_GE(bannerAt, 0);
  ASSERT_GE(shadeAt, 0);
  EXPECT_LT(bannerAt, shadeAt) << "the darkening is drawn over the banner";
  const engine::Vec2 centre = banner->WorldRect().center();
  // Drawing and input are separate paths through the scene, so the press is tested too: at the
  // banner's centre it must reach something inside the guide.
  engine::GameObject* hit = world.eng->input().HitTest(centre);
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit->IsChildOf(&guide->gameObject())) << hit->path();

  // Once the tutorial is over the banner is on top of the main screen again.
  guide->DestoryThis();
  // Gives the removal of the guide time to take effect before the same point is tested again.
  world.Run(0.1);
  EXPECT_EQ(world.eng->input().HitTest(centre), banner);
}

}  // namespace
}  // namespace game
