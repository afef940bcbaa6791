/*
 * Connects the settings panel's buttons to the music manager and the localisation service, and
 * keeps no copy of their state. Start wires the buttons and OnDestroy clears them; in between,
 * each click changes the service first and then redraws from it. ShowState redraws everything and
 * runs both on Start and on each enable, so changes made while the panel was hidden show up.
 */
#include "game/ui/set_panel.h"

#include "engine/engine.h"
#include "game/ui/music_manager.h"
#include "game/ui/ui_manager.h"

namespace game {

namespace {

void Paint(engine::Button& button, engine::Color color) {
  for (engine::Image* image : button.gameObject().GetComponents<engine::Image>()) {
    image->SetColor(color);
  }
}

}  // namespace

void Set::Start() {
  // Without this guard a second Start would add a second listener to each button, and one click
  // would then toggle a switch twice and leave it as it was.
  if (!wired_) {
    wired_ = true;
    if (auto* b = MusicBtn.get()) b->onClick.AddListener([this] { ToggleMusic(); });
    if (auto* b = SoundBtn.get()) b->onClick.AddListener([this] { ToggleSound(); });
    if (auto* b = CHBtn.get()) {
      b->onClick.AddListener([this] { ChooseLanguage(engine::Localization::kChinese); });
    }
    if (auto* b = ENBtn.get()) {
      b->onClick.AddListener([this] { ChooseLanguage(engine::Localization::kEnglish); });
    }
  }
  ShowState();
}

void Set::OnEnable() {
  ShowState();
}

void Set::OnDestroy() {
  // The buttons may outlive the panel's behaviour; their listeners would call into it.
  for (auto* b : {MusicBtn.get(), SoundBtn.get(), CHBtn.get(), ENBtn.get()}) {
    if (b != nullptr) b->onClick.RemoveAllListeners();
  }
}

void Set::ShowState() {
  const engine::Localization& table = engine().Service<engine::Localization>();
  ShowLanguage(table.currentLanguage() == engine::Localization::kChinese);
  const MusicManager& music = MusicManager::Instance(engine());
  ShowSwitch(OpenMusicImage, CloseMusicImage, !music.musicMuted);
  ShowSwitch(OpenSoundImage, CloseSoundImage, !music.soundMuted);
}

void Set::ShowSwitch(const engine::WeakRef<engine::GameObject>& on,
                     const engine::WeakRef<engine::GameObject>& off, bool isOn) {
  if (auto* o = on.get()) o->SetActive(isOn);
  if (auto* o = off.get()) o->SetActive(!isOn);
}

void Set::ShowLanguage(bool chinese) {
  // One flag picks both buttons, so exactly one is greyed and locked while the other is open.
  // Either may be missing.
  engine::Button* current = chinese ? CHBtn.get() : ENBtn.get();
  engine::Button* other = chinese ? ENBtn.get() : CHBtn.get();
  if (current != nullptr) {
    current->SetInteractable(false);
    Paint(*current, CloseColor);
  }
  if (other != nullptr) {
    other->SetInteractable(true);
    Paint(*other, OriginColor);
  }
}

void Set::ToggleMusic() {
  MusicManager& music = MusicManager::Instance(engine());
  // The click is requested before the flag flips, so it falls under the old setting. The switch is
  // then drawn from the manager's flag, not from an assumed result.
  music.playClickSound();
  music.set_music_mute(!music.musicMuted);
  ShowSwitch(OpenMusicImage, CloseMusicImage, !music.musicMuted);
}

void Set::ToggleSound() {
  MusicManager& music = MusicManager::Instance(engine());
  music.playClickSound();
  music.set_sound_mute(!music.soundMuted);
  ShowSwitch(OpenSoundImage, CloseSoundImage, !music.soundMuted);
}

void Set::ChooseLanguage(std::string_view language) {
  MusicManager::Instance(engine()).playClickSound();
  engine::Localization& table = engine().Service<engine::Localization>();
  table.SetLanguage(language);
  ShowLanguage(language == engine::Localization::kChinese);
  // Labels follow the language by themselves; the area title is written by the hub.
  if (UIManager* hub = UIManager::Existing(engine())) hub->SetMovebg_TitleSlider();
}

}  // namespace game
