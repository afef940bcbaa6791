// The UI shell in the main scene: a reward's gold burst and the balance it lands on, the
// settings panel opened from the main screen switching the language of every visible text,
// and the tutorial's first highlight on the hub's own quick-buy button.
#include <gtest/gtest.h>

#include <string>

#include "engine/localization.h"
#include "engine/ui.h"
#include "game/ui/golds_ani.h"
#include "game/ui/guide.h"
#include "game/ui/guide_manager.h"
#include "game/ui/set_panel.h"
#include "game/ui/ui_manager.h"
#include "support/main_world.h"

namespace game {
namespace {

using testing::MainWorld;

TEST(ShellInMainScene, GoldFliesToTheBalanceWhichChangesAsTheFirstIconArrives) {
  MainWorld world;
  world.Start();
  UIManager& hub = world.hub();
  GoldsAni* golds = GoldsAni::Existing(*world.eng);
  ASSERT_NE(golds, nullptr);
  engine::Text* label = hub.UI_GoldsText.get();
  ASSERT_NE(label, nullptr);
  const int before = world.controller().Golds;
  // How a reward panel pays: the balance 1.2 s later, while the burst flies there.
  hub.UpdateGoldsText(1.2f, 50);
  hub.startGoldsAni(&label->gameObject(), false);
  const std::size_t icons = golds->gameObject().childCount();
  EXPECT_GE(icons, 5u);
  EXPECT_LE(icons, 8u);
  world.Run(1.15, 0.01);
  EXPECT_EQ(world.controller().Golds, before);
  EXPECT_EQ(golds->gameObject().childCount(), icons);
  // Every icon is on its way to the gold label.
  for (engine::GameObject* icon : golds->gameObject().children()) {
    EXPECT_LT(engine::Vec3::Distance(icon->position(), label->gameObject().position()), 150.0f);
  }
  world.Run(0.07, 0.01);
  EXPECT_EQ(world.controller().Golds, before + 50);
  EXPECT_EQ(label->text(), std::to_string(before + 50));
  EXPECT_LT(golds->gameObject().childCount(), icons);
  world.Run(0.1, 0.01);
  EXPECT_EQ(golds->gameObject().childCount(), 0u);
}

TEST(ShellInMainScene, TheSettingsPanelSwitchesTheLanguageOfEveryVisibleText) {
  MainWorld world;
  auto& table = world.eng->Service<engine::Localization>();
  table.SetTable("English", {{"Outskirts", "Outskirts"}, {"Music", "Music"}, {"Buy", "Buy"}});
  table.SetTable("Chinese", {{"Outskirts", "郊外"}, {"Music", "音乐"}, {"Buy", "购买"}});
  world.Start();
  UIManager& hub = world.hub();
  EXPECT_EQ(hub.TitleText->text(), "Outskirts");
  world.Tap(hub.SetButton.get());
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
  world.data().isNewUser = 1;
  world.Start();
  GuideManager* guide = GuideManager::Existing(*world.eng);
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(world.controller().isGuide);
  engine::GameObject& buy = world.hub().BuyBtn->gameObject();
  EXPECT_EQ(buy.parent(), &guide->guide1->gameObject());
  EXPECT_EQ(guide->guide1->target.get(), &buy);
  // A press on the shop button lands on the darkening.
  world.Tap(world.hub()._4sStoreBtn.get());
  EXPECT_FALSE(world.hub()._4sStorePanel->activeSelf());
  world.Tap(world.hub().BuyBtn.get());
  EXPECT_EQ(world.IndexOn(0), 0);
}

}  // namespace
}  // namespace game
