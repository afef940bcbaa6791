// Music and sounds, the settings panel with its two switches and the language choice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/localization.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "game/ui/localized_text.h"
#include "game/ui/music_manager.h"
#include "game/ui/set_panel.h"
#include "support/ui_world.h"

namespace game {
namespace {

using testing::TempDir;
using testing::UiWorld;

// Looks up the manager through the world's engine and runs one frame, because the background music
// begins in the manager's start code and not in Instance(). The reference belongs to that world,
// so a caller must not use it once the world is gone.
MusicManager& StartedMusic(UiWorld& world) {
  MusicManager& music = MusicManager::Instance(*world.eng);
  world.Frame();  // Start: the background music
  return music;
}

// Whether the last sound started on ring player `slot` loops.
bool LoopsOn(const engine::HeadlessAudio& audio, int slot) {
  bool loop = false;
  // Slots are reused, so the scan goes through the whole event list and lets the last Sound event
  // on the slot win. A rain loop followed by a click on the same slot gives false, and so does a
  // slot on which nothing was started.
  for (const auto& e : audio.events()) {
    if (e.kind == engine::HeadlessAudio::Event::Kind::Sound && e.player == slot) loop = e.loop;
  }
  return loop;
}

TEST(MusicManagerTest, FirstStartHasMusicAndSoundsOnAndPlaysTheBackgroundLoop) {
  UiWorld world;
  MusicManager& music = StartedMusic(world);
  EXPECT_FALSE(music.musicMuted);
  EXPECT_FALSE(music.soundMuted());
  EXPECT_EQ(world.sound().music(), "Sounds/Bg");
  EXPECT_TRUE(world.sound().musicPlaying());
  EXPECT_FLOAT_EQ(world.audio->musicVolume(), 1.0f);
  // Comparing the whole list, not just the current clip, also catches a loop that was started
  // twice during the first frame.
  EXPECT_EQ(world.audio->musicPlayed(), (std::vector<std::string>{"Sounds/Bg"}));

  music.playUpSpeedBg();
  EXPECT_EQ(world.sound().music(), "Sounds/UpSpeed");
  music.stop_music();
  EXPECT_FALSE(world.sound().musicPlaying());
  EXPECT_TRUE(world.sound().music().empty());
}

TEST(MusicManagerTest, SwitchesAreStoredAndTheNextStartBeginsMutedWithNothingHeard) {
  TempDir dir;
  // The path is shared by the three blocks below. Each block destroys its world or settings object
  // before the next opens the same file, so the later blocks see only what was stored on disk.
  const auto file = dir.path() / "settings.json";
  {
    UiWorld world(file);
    MusicManager& music = StartedMusic(world);
    music.set_music_mute(true);
    music.set_sound_mute(true);
    EXPECT_TRUE(music.musicMuted);
    EXPECT_TRUE(music.soundMuted);
    // Muted music keeps running silently.
    EXPECT_TRUE(world.sound().musicPlaying());
    // Muting works through the volume: the music still counts as playing, but at 0.
    EXPECT_FLOAT_EQ(world.audio->musicVolume(), 0.0f);
  }
  {
    // Reads the file without any game around it. The default of -1 is neither 0 nor 1, so a key
    // that was not written fails the check instead of passing as a switch position.
    engine::Settings stored(engine::Settings::Options{file, true, [](std::string_view) {}});
    EXPECT_EQ(stored.GetInt("music_muted", -1), 1);
    EXPECT_EQ(stored.GetInt("sound_muted", -1), 1);
  }
  {
    UiWorld world(file);
    MusicManager& music = StartedMusic(world);
    EXPECT_TRUE(music.musicMuted);
    EXPECT_TRUE(music.soundMuted);
    // Every sound the game plays while the switches are off is silent.
    music.playClickSound();
    music.playRainSound();
    music.play_sound("Sounds/Merage", false, 1.0f);
    // The events are not cleared after the start, so this loop also covers the background music
    // begun in the first frame. A moment of sound before the stored switch was applied would show
    // up here as a volume above 0.
    for (const auto& e : world.audio->events()) {
      if (e.kind == engine::HeadlessAudio::Event::Kind::Sound ||
          e.kind == engine::HeadlessAudio::Event::Kind::Music) {
        EXPECT_FLOAT_EQ(e.volume, 0.0f) << e.path;
      }
    }
    music.set_sound_mute(false);
    EXPECT_EQ(world.eng->Service<engine::Settings>().GetInt("sound_muted", -1), 0);
    // The click took slot 0 and the rain slot 1. Turning the sounds on must raise the volume of a
    // sound that is already playing, not only of those started later.
    EXPECT_FLOAT_EQ(world.audio->soundVolume(music.RainSound), 1.0f);  // the rain is heard again
    // The two switches are independent: the music stays silent when only the sounds come back.
    EXPECT_FLOAT_EQ(world.audio->musicVolume(), 0.0f);
  }
}

TEST(MusicManagerTest, TheRingUsesItsEightSlotsInTurn) {
  UiWorld world;
  MusicManager& music = StartedMusic(world);
  // play_sound returns the slot it used. The first sound gets 0 although the background music is
  // already running, so music takes no slot of the ring.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(music.play_sound("Sounds/Click", false, 1.0f), i);
  // The ninth sound cuts off the oldest.
  EXPECT_EQ(music.play_sound("Sounds/Merage", false, 0.5f), 0);
  EXPECT_EQ(world.sound().soundOn(0), "Sounds/Merage");
  EXPECT_FLOAT_EQ(world.audio->soundVolume(0), 0.5f);
  // now_soundid is the slot the next sound will take. Eight sounds bring it round from 7 to 0, and
  // the ninth, played on 0, moves it to 1.
  EXPECT_EQ(music.now_soundid, 1);

  // -1 and 8 lie just outside the valid slots 0 to 7. Both calls must be ignored, which the next
  // loop shows by finding all eight sounds still playing.
  music.stop_sound(-1);
  music.stop_sound(8);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(world.sound().playing(i));
  music.stop_sound(3);
  EXPECT_FALSE(world.sound().playing(3));
  // Stopping a slot also clears its clip name, so soundOn() does not go on reporting a sound that
  // has ended.
  EXPECT_TRUE(world.sound().soundOn(3).empty());
  music.stop_all_sounds();
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(world.sound().playing(i));
}

TEST(MusicManagerTest, RainLoopsOnItsSlotUntilEightOtherSoundsReplaceIt) {
  UiWorld world;
  MusicManager& music = StartedMusic(world);
  // -1 means that no rain has been started. It is also a slot number that stop_sound ignores.
  EXPECT_EQ(music.RainSound, -1);
  music.StopRainSound();  // no rain yet: nothing to stop
  // The click fills slot 0 first, so the rain lands on 1 and its recorded slot cannot be mistaken
  // for a plain zero.
  music.playClickSound();
  music.playRainSound();
  ASSERT_EQ(music.RainSound, 1);
  EXPECT_EQ(world.sound().soundOn(1), "Sounds/Rain");
  EXPECT_TRUE(LoopsOn(*world.audio, 1));
  // After the rain the next slot is 2, so the eight sounds take 2, 3, 4, 5, 6, 7, 0 and finally 1.
  // Only the eighth one replaces the rain.
  for (int i = 0; i < 8; ++i) music.playBuyCarSound();
  EXPECT_EQ(world.sound().soundOn(1), "Sounds/BuyCar");
  EXPECT_FALSE(LoopsOn(*world.audio, 1));
  // A later stop of the rain's slot stops whatever plays there now.
  music.StopRainSound();
  EXPECT_FALSE(world.sound().playing(1));
  // Slot 2 holds the first of the eight sounds. It must survive, since the stop goes to the one
  // remembered slot and not to every sound with the same clip.
  EXPECT_TRUE(world.sound().playing(2));
}

TEST(MusicManagerTest, NamedSoundsPlayTheirClips) {
  UiWorld world;
  MusicManager& music = StartedMusic(world);
  // A row pairs a pointer to a play method with the clip and the volume expected from it, so a new
  // named sound needs one more row and no new code.
  struct Case {
    void (MusicManager::*play)();
    const char* path;
    float volume;
  };
  const Case cases[] = {
      {&MusicManager::playClickSound, "Sounds/Click", 1},
      {&MusicManager::playBuyCarSound, "Sounds/BuyCar", 1},
      {&MusicManager::playGetRewardSound, "Sounds/GetReward", 1},
      {&MusicManager::playGetRewardLuckBoxSound, "Sounds/GetRewardLuckBox", 1},
      {&MusicManager::playLuckDrawTurningSound, "Sounds/LuckDrawTurning", 1},
      {&MusicManager::playMerageNewCarSound, "Sounds/MerageNewCar", 1},
      {&MusicManager::playMerageSound, "Sounds/Merage", 1},
      {&MusicManager::playOfflineRevenueSound, "Sounds/OfflineRevenue", 1},
      {&MusicManager::playDeleteSound, "Sounds/Delete", 1},
      {&MusicManager::playEarnCoinSound, "Sounds/EarnCoin", 0.3f},
      {&MusicManager::playReceiveCoins_GoldsSound, "Sounds/ReceiveCoins_Golds", 1},
      {&MusicManager::playLuckBoxInsCarAniSound, "Sounds/LuckBoxInsCarAni", 1},
      {&MusicManager::playAllCarUpLevelSound, "Sounds/AllCarUpLevel", 1},
      {&MusicManager::playOpenBoxSound, "Sounds/OpenBox", 1},
      {&MusicManager::playInsGiftBoxSound, "Sounds/InsGiftBox", 1},
  };
  for (const Case& c : cases) {
    // The slot has to be read before the call, because playing moves now_soundid on. There are
    // fifteen rows and eight slots, so the ninth row is back on slot 0 and replaces the first
    // row's sound.
    const int slot = music.now_soundid;
    (music.*c.play)();
    EXPECT_EQ(world.sound().soundOn(slot), c.path);
    EXPECT_FALSE(LoopsOn(*world.audio, slot)) << c.path;
    EXPECT_FLOAT_EQ(world.audio->soundVolume(slot), c.volume) << c.path;
  }
  EXPECT_FALSE(world.Logged("Sounds/"));  // every clip exists
}

// ---- the settings panel ----

class SetPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(); }

  // Starts the game afresh on the same settings file. SetUp() calls it for the first start, and a
  // test calls it again to act out a restart. The new world is constructed before the assignment
  // destroys the old one, whose objects are gone afterwards, so every pointer below is set again.
  void Build() {
    world = std::make_unique<UiWorld>(dir.path() / "settings.json");
    auto& table = world->eng->Service<engine::Localization>();
    table.SetTable("English", {{"Settings", "Settings"}, {"Music", "Music"}});
    table.SetTable("Chinese", {{"Settings", "设置"}, {"Music", "音乐"}});
    music = &MusicManager::Instance(*world->eng);
    panelObject = world->eng->CreateObject("SetPanel");
    panelObject->SetSize({800, 1000});
    // The panel is switched off before Set is added, so its buttons, images and colours can be
    // filled in first. Open() activates it only when they are in place.
    panelObject->SetActive(false);
    panel = panelObject->AddComponent<Set>();
    // The Image on each button is what ColorOf() reads. The buttons are 100 high and placed 200
    // apart, so they do not overlap and a click on one cannot land on its neighbour.
    auto button = [this](const char* name, float y) {
      engine::GameObject* o = panelObject->CreateChild(name);
      o->SetSize({200, 100});
      o->SetLocalPosition({0, y, 0});
      o->AddComponent<engine::Image>();
      return o->AddComponent<engine::Button>();
    };
    panel->MusicBtn = button("MusicBtn", 300);
    panel->SoundBtn = button("SoundBtn", 100);
    panel->CHBtn = button("CHBtn", -100);
    panel->ENBtn = button("ENBtn", -300);
    panel->OpenMusicImage = panel->MusicBtn->gameObject().CreateChild("Open");
    panel->CloseMusicImage = panel->MusicBtn->gameObject().CreateChild("Close");
    panel->OpenSoundImage = panel->SoundBtn->gameObject().CreateChild("Open");
    panel->CloseSoundImage = panel->SoundBtn->gameObject().CreateChild("Close");
    panel->OriginColor = {1, 1, 1, 1};
    panel->CloseColor = {0.5f, 0.5f, 0.5f, 1};
    title = panelObject->CreateChild("Title")->AddComponent<engine::Text>();
    LocalizedText::Bind(*title, "Settings");
    // A label outside the panel, on the main screen.
    mainLabel = world->eng->CreateObject("MusicLabel")->AddComponent<engine::Text>();
    // This label is bound through a function instead of a key. Its text contains the language
    // name, so it shows whether the function is run again after a change of language.
    LocalizedText::Bind(*mainLabel, [](const engine::Localization& t) {
      return t.Get("Music") + ": " + t.currentLanguage();
    });
    world->Frame();
  }

  // Build() leaves the panel hidden. The frame after the activation lets its components bring the
  // switches and language buttons up to date before a test looks at them.
  void Open() {
    panelObject->SetActive(true);
    world->Frame();
  }

  engine::Color ColorOf(engine::Button* b) {
    return b->gameObject().GetComponent<engine::Image>()->color();
  }

  // Declared before the world, the directory is destroyed after it, so the settings file's folder
  // exists for as long as a world uses it.
  TempDir dir;
  std::unique_ptr<UiWorld> world;
  MusicManager* music = nullptr;
  engine::GameObject* panelObject = nullptr;
  Set* panel = nullptr;
  engine::Text* title = nullptr;
  engine::Text* mainLabel = nullptr;
};

TEST_F(SetPanelTest, SwitchingMusicOffShowsTheOffLookAndIsRememberedOnTheNextStart) {
  Open();
  EXPECT_TRUE(panel->OpenMusicImage->activeSelf());
  EXPECT_FALSE(panel->CloseMusicImage->activeSelf());
  EXPECT_TRUE(panel->OpenSoundImage->activeSelf());

  world->Click(panel->MusicBtn->gameObject());
  EXPECT_TRUE(music->musicMuted);
  EXPECT_FALSE(panel->OpenMusicImage->activeSelf());
  EXPECT_TRUE(panel->CloseMusicImage->activeSelf());
  // The click is the first sound of this world and takes slot 0. Its full volume shows that the
  // music switch leaves the sounds alone.
  EXPECT_EQ(world->sound().soundOn(0), "Sounds/Click");
  EXPECT_FLOAT_EQ(world->audio->soundVolume(0), 1.0f);

  // The sound switch plays its click (heard) before it turns the sounds off.
  world->Click(panel->SoundBtn->gameObject());
  EXPECT_TRUE(music->soundMuted);
  EXPECT_TRUE(panel->CloseSoundImage->activeSelf());
  EXPECT_EQ(world->sound().soundOn(1), "Sounds/Click");
  EXPECT_FLOAT_EQ(world->audio->events().back().volume, 0.0f);

  Build();  // the game is closed and started again
  Open();
  EXPECT_TRUE(music->musicMuted);
  EXPECT_TRUE(music->soundMuted);
  EXPECT_TRUE(panel->CloseMusicImage->activeSelf());
  EXPECT_FALSE(panel->OpenMusicImage->activeSelf());
  EXPECT_TRUE(panel->CloseSoundImage->activeSelf());
  // While sounds are off, no sound is heard: the click plays silently.
  world->audio->ClearEvents();
  world->Click(panel->MusicBtn->gameObject());
  EXPECT_FALSE(music->musicMuted);
  // Needed before the loop below: slots on which nothing was played might read 0 as well, so the
  // silence proves something only if a click was really started.
  ASSERT_FALSE(world->audio->soundsPlayed().empty());
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(world->audio->soundVolume(i), 0.0f);
}

TEST_F(SetPanelTest, LanguageButtonsShowTheCurrentLanguageAndSwitchEveryVisibleText) {
  Open();
  EXPECT_EQ(title->text(), "Settings");
  EXPECT_EQ(mainLabel->text(), "Music: English");
  EXPECT_FALSE(panel->ENBtn->interactable());
  EXPECT_EQ(ColorOf(panel->ENBtn.get()), panel->CloseColor);
  EXPECT_TRUE(panel->CHBtn->interactable());
  EXPECT_EQ(ColorOf(panel->CHBtn.get()), panel->OriginColor);

  world->Click(panel->ENBtn->gameObject());  // the current language's button takes no click
  // The empty list shows that the button's handler did not run at all, since a handled click plays
  // a sound, as the Chinese button does below.
  EXPECT_TRUE(world->audio->soundsPlayed().empty());

  world->Click(panel->CHBtn->gameObject());
  EXPECT_EQ(world->eng->Service<engine::Localization>().currentLanguage(), "Chinese");
  EXPECT_EQ(title->text(), "设置");
  EXPECT_EQ(mainLabel->text(), "音乐: Chinese");
  EXPECT_FALSE(panel->CHBtn->interactable());
  EXPECT_EQ(ColorOf(panel->CHBtn.get()), panel->CloseColor);
  EXPECT_TRUE(panel->ENBtn->interactable());
  // One click in the whole test so far: the press on the disabled button added none and the
  // language change added no second one.
  EXPECT_EQ(world->audio->soundsPlayed(), (std::vector<std::string>{"Sounds/Click"}));

  // Shown again later, the panel reflects a language changed elsewhere.
  panelObject->SetActive(false);
  world->eng->Service<engine::Localization>().SetLanguage("English");
  // No frame runs between SetLanguage() and this check, so bound texts must change within the call
  // itself, even while the settings panel is hidden.
  EXPECT_EQ(mainLabel->text(), "Music: English");
  Open();
  EXPECT_FALSE(panel->ENBtn->interactable());
  EXPECT_TRUE(panel->CHBtn->interactable());
  EXPECT_EQ(title->text(), "Settings");
}

}  // namespace
}  // namespace game
