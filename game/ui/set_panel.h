// The settings panel: the music and sound switches and the choice of the interface language
// between Chinese and English.
//
// Each time the panel is shown, every switch shows its on look exactly when it is on, and the
// button of the current language is greyed (CloseColor) and not clickable while the other one
// is clickable in its usual colour (OriginColor). A language switch changes every visible text
// at once (the labels follow the localisation table) and refreshes the hub's area title.
#pragma once

#include <string_view>

#include "engine/component.h"
#include "engine/localization.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace game {

class Set : public engine::Cloneable<Set> {
 public:
  engine::WeakRef<engine::Button> MusicBtn;
  engine::WeakRef<engine::Button> SoundBtn;
  // The on and off looks of each switch.
  engine::WeakRef<engine::GameObject> OpenMusicImage;
  engine::WeakRef<engine::GameObject> CloseMusicImage;
  engine::WeakRef<engine::GameObject> OpenSoundImage;
  engine::WeakRef<engine::GameObject> CloseSoundImage;
  // The language buttons.
  engine::WeakRef<engine::Button> CHBtn;
  engine::WeakRef<engine::Button> ENBtn;
  // The colour of an available language's button and of the current language's button.
  engine::Color OriginColor = engine::Color::White();
  engine::Color CloseColor{0.6f, 0.6f, 0.6f, 1.0f};

  // Refreshes the looks of the switches and the language buttons.
  void ShowState();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void ToggleMusic();
  void ToggleSound();
  void ChooseLanguage(std::string_view language);
  void ShowLanguage(bool chinese);
  void ShowSwitch(const engine::WeakRef<engine::GameObject>& on,
                  const engine::WeakRef<engine::GameObject>& off, bool isOn);

  bool wired_ = false;
};

}  // namespace game
