// What the main scene and the message box look like with the game's pictures: each gauge in
// the colour it stands for, the message box dressed like the other panels.
#include <gtest/gtest.h>

#include <string>

#include "engine/resources.h"
#include "engine/ui.h"
#include "game/board/merge_upgrade_panel.h"
#include "game/net/net_scene.h"
#include "game/net/reminder.h"
#include "support/main_world.h"

namespace game {
namespace {

// A stand-in picture per path, told apart by its name.
void RegisterPictures(engine::Engine& eng, std::initializer_list<const char*> paths) {
  auto& resources = eng.Service<engine::Resources>();
  for (const char* path : paths) {
    engine::Sprite sprite;
    sprite.name = path;
    sprite.size = {100, 20};
    resources.Register(path, sprite);
  }
}

std::string PictureOf(const engine::Image* image) {
  return image != nullptr && image->sprite() ? image->sprite()->name : "";
}

std::string FillOf(const engine::WeakRef<engine::Slider>& slider) {
  return slider ? PictureOf(slider.get()->fillImage.get()) : "no gauge";
}

TEST(MainSceneLook, GaugesShowTheBarOfTheirColourAndTheMessageBoxTheGamesPictures) {
  testing::MainWorld world;
  RegisterPictures(*world.eng,
                   {"UI/SliderBarFill", "UI/SliderBarFillOrange", "UI/SliderBarFillYellow",
                    "UI/Panel", "UI/ButtonGreen", "UI/CloseBtnRed"});
  world.Start();
  MergeUpgradePanel* levelUp = world.hub().mergeUpgradePanel.get();
  ASSERT_NE(levelUp, nullptr);
  EXPECT_EQ(FillOf(levelUp->EarnSlider), "UI/SliderBarFillOrange");
  EXPECT_EQ(FillOf(levelUp->SpeedSlider), "UI/SliderBarFill");
  EXPECT_EQ(FillOf(world.hub().TitleSlider), "UI/SliderBarFillYellow");

  Reminder* reminder = ReminderProxy::Instance(*world.eng).reminder.get();
  ASSERT_NE(reminder, nullptr);
  engine::GameObject& box = *reminder->gameObject().Find("Box");
  EXPECT_EQ(PictureOf(box.GetComponent<engine::Image>()), "UI/Panel");
  EXPECT_EQ(PictureOf(reminder->OKButton->GetComponent<engine::Image>()), "UI/ButtonGreen");
  EXPECT_EQ(PictureOf(reminder->closeButton->GetComponent<engine::Image>()), "UI/CloseBtnRed");
}

}  // namespace
}  // namespace game
